#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/FileSearch.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    // File commands
    platform::QtTextFile files;
    platform::QtPrinter printer;
    platform::QtProcess process;
    // Help and About
    platform::QtShell shell;
    platform::DesktopRegistry registry;
    platform::QtFileSearch fileSearch;
    platform::QtLauncher launcher;

    Services services{
        .messages = messages,
        .settings = settings,
        .dialogs = dialogs,
        .files = files,
        .printer = printer,
        .process = process,
        .shell = shell,
        .registry = registry,
        .fileSearch = fileSearch,
        .launcher = launcher,
    };
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    window.Form_Load();
    return app.exec();
}
