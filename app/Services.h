#pragma once

namespace platform {
class DialogBackend;
class MessageBox;
class SettingsStore;
// File commands
class TextFile;
class Printer;
class Process;
} // namespace platform

// The outside world as frmMain reaches it: main.cpp hands the real services,
// tests hand fakes.
struct Services
{
    platform::MessageBox &messages;
    platform::SettingsStore &settings;
    platform::DialogBackend &dialogs;
    // File commands
    platform::TextFile &files;
    platform::Printer &printer;
    platform::Process &process;
};
