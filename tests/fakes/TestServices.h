#pragma once

#include "FakeMessageBox.h"
#include "FixedClock.h"
#include "RecordingKeyInjector.h"
#include "ScriptedDialogs.h"
#include "app/Services.h"
#include "platform/KeyInjector.h"
#include "platform/SettingsStore.h"

// The services a window test hands to frmMain: fakes for what would need a person,
// the real settings store (tests run with a private XDG config folder).
struct TestServices
{
    FakeMessageBox messages;
    platform::QtSettingsStore settings;
    ScriptedDialogs dialogs;
    // Edit commands: the keys are recorded and really typed.
    platform::QtKeyInjector typist;
    RecordingKeyInjector keys{&typist};
    FixedClock clock;

    Services bundle{messages, settings, dialogs, keys, clock};
};
