/*
 * Builds and tears down the main window for a test. A first start drops the old window and
 * services and deletes the settings file, while a restart keeps both and replaces only the window.
 */
#include "MainWindowFixture.h"

#include "textarea/TextBox.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

bool MainWindowFixture::startWindow(Wait wait, platform::DialogBackend *realDialogs)
{
    closeWindow();
    QFile::remove(settingsFile());
    services = std::make_unique<TestServices>(realDialogs);
    return restartWindow(wait);
}

bool MainWindowFixture::restartWindow(Wait wait)
{
    // The old window goes before the new one is built, so two never share the services.
    window.reset();
    window = std::make_unique<frmMain>(services->bundle);
    window->Form_Load();
    if (wait == Wait::Active) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    return QTest::qWaitForWindowExposed(window.get());
}

bool MainWindowFixture::focusText()
{
    window->txtNotepad->setFocus();
    // The focus belongs to the box's inner input widget, so that is what the wait looks for.
    return QTest::qWaitFor([this] { return QApplication::focusWidget() == window->txtNotepad->inputWidget(); });
}

void MainWindowFixture::closeWindow()
{
    window.reset();
    services.reset();
}

QString MainWindowFixture::settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Penwick"_s, u"Penwick"_s)
        .fileName();
}
