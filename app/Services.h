#pragma once

namespace platform {
class Clock;
class DialogBackend;
class KeyInjector;
class MessageBox;
class SettingsStore;
} // namespace platform

// The outside world as frmMain reaches it: main.cpp hands the real services,
// tests hand fakes.
struct Services
{
    platform::MessageBox &messages;
    platform::SettingsStore &settings;
    platform::DialogBackend &dialogs;

    // Edit commands
    platform::KeyInjector &keys;
    platform::Clock &clock;
};
