#pragma once

namespace platform {
class Clock;
class DialogBackend;
class FileSearch;
class KeyInjector;
class Launcher;
class MessageBox;
class Printer;
class Process;
class Registry;
class SettingsStore;
class Shell;
class SpellingServiceFactory;
class TextFile;
} // namespace platform

// The outside world as frmMain reaches it: main.cpp hands the real services,
// tests hand fakes. Designated initializers name them in this order.
struct Services
{
    platform::MessageBox &messages;
    platform::SettingsStore &settings;
    platform::DialogBackend &dialogs;
    platform::TextFile &files;
    platform::Printer &printer;
    platform::Process &process;
    platform::Shell &shell;
    platform::Registry &registry;
    platform::FileSearch &fileSearch;
    platform::Launcher &launcher;
    platform::SpellingServiceFactory &spelling;
    platform::KeyInjector &keys;
    platform::Clock &clock;
};
