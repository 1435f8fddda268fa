#pragma once

#include "FakeLaunching.h"
#include "FakeMessageBox.h"
#include "FakePrinter.h"
#include "FakeProcess.h"
#include "FakeRegistry.h"
#include "FakeSpelling.h"
#include "FixedClock.h"
#include "LinkRecorder.h"
#include "RecordingKeyInjector.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/KeyInjector.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/TextFile.h"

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
    // Real files (tests use a temporary folder), a recording printer, and an exit
    // that only counts.
    platform::QtTextFile files;
    FakePrinter printer;
    FakeProcess process;

    // The real shell, whose links the recorder takes.
    LinkRecorder links;
    platform::QtShell shell;
    FakeRegistry registry;
    FakeFileSearch fileSearch;
    FakeLauncher launcher;

    FakeSpelling spelling;

    // The keys are recorded and really typed.
    platform::QtKeyInjector typist;
    RecordingKeyInjector keys{&typist};
    FixedClock clock;

    Services bundle;
};
