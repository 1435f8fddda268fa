#pragma once

#include "FakeMessageBox.h"
#include "FakeSpelling.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/SettingsStore.h"

// The services a window test hands to frmMain: fakes for what would need a person,
// the real settings store (tests run with a private XDG config folder).
struct TestServices
{
    FakeMessageBox messages;
    platform::QtSettingsStore settings;
    ScriptedDialogs dialogs;
    // Spell check
    FakeSpelling spelling;

    Services bundle{messages, settings, dialogs, spelling};
};
