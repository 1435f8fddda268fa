#pragma once

namespace platform {
class Clock;
class DialogBackend;
class KeyInjector;
class MessageBox;
class SettingsStore;
// File commands
class TextFile;
class Printer;
class Process;
// Help and About
class FileSearch;
class Launcher;
class Registry;
class Shell;
// Spell check
class SpellingServiceFactory;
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
    // Help and About
    platform::Shell &shell;
    platform::Registry &registry;
    platform::FileSearch &fileSearch;
    platform::Launcher &launcher;
    // Spell check
    platform::SpellingServiceFactory &spelling;
    // Edit commands
    platform::KeyInjector &keys;
    platform::Clock &clock;
};
