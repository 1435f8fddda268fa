#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/FileSearch.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    // Help and About
    platform::QtShell shell;
    platform::DesktopRegistry registry;
    platform::QtFileSearch fileSearch;
    platform::QtLauncher launcher;
    Services services{messages, settings, dialogs, shell, registry, fileSearch, launcher};
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    window.Form_Load();
    return app.exec();
}
