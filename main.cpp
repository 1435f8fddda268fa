#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SpellingService.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    platform::QtSpellingServiceFactory spelling;
    Services services{messages, settings, dialogs, spelling};
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    spelling.setParent(&window);
    window.Form_Load();
    return app.exec();
}
