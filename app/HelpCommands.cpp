// The Help menu: the help window, the website and the About window.
#include "frmMain.h"

#include "Services.h"
#include "help/Form1.h"
#include "help/Module2.h"
#include "help/frmAbout.h"

void frmMain::mnuHelpContents_Click()
{
    // One help window at most: a second Help > Help shows the open one again.
    if (!helpWindow) {
        helpWindow.reset(new Form1(services.shell));
        helpWindow->Form_Load();
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void frmMain::mnuHelpmnuHelpSite_Click()
{
    Module2::OpenWebsite(services.shell);
}

void frmMain::mnuHelpAbout_Click()
{
    // Modal and owned by this window: returns when the About window has closed.
    frmAbout about({services.shell, services.messages, services.registry, services.fileSearch,
                    services.launcher},
                   this);
    about.Form_Load();
    about.exec();
}
