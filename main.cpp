#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    Services services{messages, settings, dialogs};
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    window.Form_Load();
    return app.exec();
}
