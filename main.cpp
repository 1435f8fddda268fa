#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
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
    Services services{messages, settings, dialogs, files, printer, process};
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    window.Form_Load();
    return app.exec();
}
