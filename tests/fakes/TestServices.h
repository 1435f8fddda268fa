#pragma once

#include "FakeMessageBox.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/SettingsStore.h"
// Help and About
#include "FakeLaunching.h"
#include "FakeRegistry.h"
#include "LinkRecorder.h"
#include "platform/Shell.h"

// The services a window test hands to frmMain: fakes for what would need a person,
// the real settings store (tests run with a private XDG config folder).
struct TestServices
{
    FakeMessageBox messages;
    platform::QtSettingsStore settings;
    ScriptedDialogs dialogs;
    // Help and About: the real shell, whose links the recorder takes.
    LinkRecorder links;
    platform::QtShell shell;
    FakeRegistry registry;
    FakeFileSearch fileSearch;
    FakeLauncher launcher;

    Services bundle{messages, settings, dialogs, shell, registry, fileSearch, launcher};
};
