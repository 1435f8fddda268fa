#pragma once

#include "TestServices.h"
#include "app/frmMain.h"

#include <memory>

// The main window as a window test meets it: frmMain on the test services, loaded and
// shown offscreen. A test class takes it as a second base beside QObject, starts a
// window in init() and closes it in cleanup(); its tests reach `services` and `window`.
class MainWindowFixture
{
public:
    enum class Wait {
        Exposed, // shown on the (offscreen) screen
        Active,  // the active window, so that the keyboard focus can move within it
    };

protected:
    /// A first run: no settings file, new services (showing `realDialogs` in place of
    /// the scripted ones when given) and a new window. False when the window did not
    /// get as far as `wait`.
    [[nodiscard]] bool startWindow(Wait wait = Wait::Exposed, platform::DialogBackend *realDialogs = nullptr);
    /// A new window on the same services and settings, as the next run of the program.
    [[nodiscard]] bool restartWindow(Wait wait = Wait::Exposed);
    /// Gives the text area the keyboard focus; false when its input widget did not get it.
    [[nodiscard]] bool focusText();
    /// The window first, then the services it uses.
    void closeWindow();

    static QString settingsFile();

    std::unique_ptr<TestServices> services;
    std::unique_ptr<frmMain> window;
};
