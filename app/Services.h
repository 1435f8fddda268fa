#pragma once

namespace platform {
class DialogBackend;
class MessageBox;
class SettingsStore;
class SpellingServiceFactory;
} // namespace platform

// The outside world as frmMain reaches it: main.cpp hands the real services,
// tests hand fakes.
struct Services
{
    platform::MessageBox &messages;
    platform::SettingsStore &settings;
    platform::DialogBackend &dialogs;
    // Spell check
    platform::SpellingServiceFactory &spelling;
};
