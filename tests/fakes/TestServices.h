#pragma once

#include "FakeMessageBox.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/SettingsStore.h"
// File commands
#include "FakePrinter.h"
#include "FakeProcess.h"
#include "platform/TextFile.h"

// The services a window test hands to frmMain: fakes for what would need a person,
// the real settings store (tests run with a private XDG config folder).
struct TestServices
{
    TestServices() : TestServices(nullptr) {}
    /// With `realDialogs`, the window shows those dialogs instead of the scripted ones.
    explicit TestServices(platform::DialogBackend *realDialogs)
        : bundle{messages, settings, realDialogs ? *realDialogs : dialogs, files, printer, process}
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

    Services bundle;
};
