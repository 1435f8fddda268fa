#include "app/Application.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "platform/Clock.h"
#include "platform/CommonDialog.h"
#include "platform/KeyInjector.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    // Edit commands
    platform::QtKeyInjector keys;
    platform::QtClock clock;
    Services services{messages, settings, dialogs, keys, clock};
    app.setMessageBox(&messages);

    frmMain window(services);
    dialogs.setParent(&window);
    window.Form_Load();
    return app.exec();
}
