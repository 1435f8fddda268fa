/*
 * Builds the application, one object for each platform service, and the main window, then runs the
 * event loop. The service objects are locals of main, gathered in one Services value that the
 * window receives. Being declared before the window, they are destroyed after it.
 */
#include "app/Application.h"
#include "app/Services.h"
#include "app/Translations.h"
#include "app/frmMain.h"
#include "platform/Clock.h"
#include "platform/CommonDialog.h"
#include "platform/FileSearch.h"
#include "platform/KeyInjector.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/SpellingService.h"
#include "platform/TextFile.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // Before the first window, so that every text is made translated.
    installTranslations(app);

    platform::QtMessageBox messages;
    platform::QtSettingsStore settings;
    platform::QtDialogBackend dialogs;
    platform::QtTextFile files;
    platform::QtPrinter printer;
    platform::QtProcess process;
    platform::QtShell shell;
    platform::DesktopRegistry registry;
    platform::QtFileSearch fileSearch;
    platform::QtLauncher launcher;
    platform::QtSpellingServiceFactory spelling;
    platform::QtKeyInjector keys;
    platform::QtClock clock;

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
        .spelling = spelling,
        .keys = keys,
        .clock = clock,
    };
    // Done before the window is built, so the message box is already set when window code runs.
    app.setMessageBox(&messages);

    frmMain window(services);
    // The window needs the services first, so these two start without a parent and get it here,
    // before Form_Load runs.
    dialogs.setParent(&window);
    spelling.setParent(&window);
    window.Form_Load();
    return app.exec();
}
