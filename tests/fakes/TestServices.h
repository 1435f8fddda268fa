#pragma once

#include "FakeMessageBox.h"
#include "FakeSpelling.h"
#include "FixedClock.h"
#include "RecordingKeyInjector.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/KeyInjector.h"
#include "platform/SettingsStore.h"
// File commands
#include "FakePrinter.h"
#include "FakeProcess.h"
#include "platform/TextFile.h"
// Help and About
#include "FakeLaunching.h"
#include "FakeRegistry.h"
#include "LinkRecorder.h"
#include "platform/Shell.h"

// The services a window test hands to frmMain: fakes for what would need a person,
// the real settings store (tests run with a private XDG config folder).
struct TestServices
{
    TestServices() : TestServices(nullptr) {}
    /// With `realDialogs`, the window shows those dialogs instead of the scripted ones.
    explicit TestServices(platform::DialogBackend *realDialogs)
        : bundle{
              .messages = messages,
              .settings = settings,
              .dialogs = realDialogs ? *realDialogs : dialogs,
              .files = files,
              .printer = printer,
              .process = process,
              .shell = shell,
              .registry = registry,
              .fileSearch = fileSearch,
              .launcher = launcher,
              .spelling = spelling,
              .keys = keys,
              .clock = clock,
          }
    {
    }

    FakeMessageBox messages;
    platform::QtSettingsStore settings;
    ScriptedDialogs dialogs;
    // File commands: real files (tests use a temporary folder), a recording printer,
    // and an exit that only counts.
    platform::QtTextFile files;
    FakePrinter printer;
    FakeProcess process;

    // Help and About: the real shell, whose links the recorder takes.
    LinkRecorder links;
    platform::QtShell shell;
    FakeRegistry registry;
    FakeFileSearch fileSearch;
    FakeLauncher launcher;

    // Spell check
    FakeSpelling spelling;

    // Edit commands: the keys are recorded and really typed.
    platform::QtKeyInjector typist;
    RecordingKeyInjector keys{&typist};
    FixedClock clock;

    Services bundle;
};
