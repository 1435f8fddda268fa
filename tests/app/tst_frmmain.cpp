/*
 * Checks the main window as a whole: what it shows at startup, how its layout follows the window
 * size and the View commands, and what happens when a command or the closing fails. Each test acts
 * on a new window through menu items, size setters or simulated keys and clicks, then reads the
 * child controls back. The services behind the window are scripted, so messages are recorded, the
 * time is known and the key service can be told to fail. A new size may reach the layout only when
 * events are processed, so measurements wait or process events first.
 */
#include "MainWindowFixture.h"
#include "app/ImageList.h"
#include "app/StatusBar.h"
#include "textarea/TextBox.h"
#include "app/ToolBar.h"
#include "app/frmMain.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test calls the private slots in the order of their declaration, with init() and cleanup()
// around each test and around each data row. A slot ending in _data supplies the rows for the test
// of the same name.
class tst_frmMain : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAsANewEditableDocument();
    void menuTreeHasEveryItemWithItsCaptionAndShortcut();
    void fileMenuShowsNothingBetweenPrintAndExit();
    void toolbarHasItsButtonsAndLeftPressed();
    void hiddenControlsExistAndNeverShow();
    void statusBarHasItsFourPanels();
    void layoutFollowsTheWindowSize_data();
    void layoutFollowsTheWindowSize();
    void hidingAndShowingTheToolbarRestoresTheLayout();
    void toolbarTwiceIsVisibleAgain();
    void hidingTheStatusBarKeepsItsStripEmpty();
    void minimisingRaisesNoError();
    void textAreaIsDrawnBetweenToolbarAndStatusBar();
    void aFailingCommandStopsAtTheLastGuard_data();
    void aFailingCommandStopsAtTheLastGuard();
    void aCloseThatCannotWriteTheSettingsIsTold();

private:
    // The tests that go through lists of names check the result for null first, so that a missing
    // item fails with its name instead of crashing.
    QAction *item(const char *name) const { return window->menuItem(QString::fromLatin1(name)); }
};

void tst_frmMain::init()
{
    QVERIFY(startWindow());
}

void tst_frmMain::cleanup()
{
    closeWindow();
}

void tst_frmMain::startsAsANewEditableDocument()
{
    QCOMPARE(window->windowTitle(), u"Penwick - New Document"_s);
    QCOMPARE(window->txtNotepad->text(), QString());
    QVERIFY(!window->txtNotepad->isReadOnly());
    QVERIFY(window->CurrentFileName.isEmpty());
    QCOMPARE(window->txtNotepad->alignment(), 0);
    // Check marks are compared here and the controls themselves further down, so a mark that
    // disagrees with what is visible fails.
    QVERIFY(item("mnuViewToolbar")->isChecked());
    QVERIFY(item("mnuViewStatusBar")->isChecked());
    QVERIFY(item("mnuFormatLeft")->isChecked());
    QVERIFY(!item("mnuFormatCentered")->isChecked());
    QVERIFY(!item("mnuFormatRight")->isChecked());
    QVERIFY(!item("mnuEditRead")->isChecked());
    QVERIFY(window->tbToolBar->isVisible());
    QVERIFY(window->sbStatusBar->isVisible());
    QVERIFY(!window->windowIcon().isNull());
}

void tst_frmMain::menuTreeHasEveryItemWithItsCaptionAndShortcut()
{
    struct Row
    {
        const char *name;
        QString caption;
        QKeySequence shortcut;
    };
    // Captions are compared character by character, including the ampersand of the access key and
    // the space that ends "C&entered " and "&About ". Rows with {} expect an item without any
    // shortcut, so one added by accident fails too.
    const Row rows[] = {
        {"mnuFileNew", u"&New"_s, QKeySequence(u"Ctrl+N"_s)},
        {"mnuFileOpen", u"&Open..."_s, QKeySequence(u"Ctrl+O"_s)},
        {"mnuFileClose", u"&Close"_s, {}},
        {"mnuFileSave", u"&Save"_s, QKeySequence(u"Ctrl+S"_s)},
        {"mnuFileSaveAs", u"Save &As..."_s, {}},
        {"mnuFilePrint", u"&Print..."_s, QKeySequence(u"Ctrl+P"_s)},
        {"mnuFileExit", u"E&xit"_s, {}},
        {"mnuEditUndo", u"&Undo"_s, {}},
        {"mnuEditDelete", u"&Delete"_s, {}},
        {"mnuEditCut", u"Cu&t"_s, QKeySequence(u"Ctrl+X"_s)},
        {"mnuEditCopy", u"&Copy"_s, QKeySequence(u"Ctrl+C"_s)},
        {"mnuEditPaste", u"&Paste"_s, QKeySequence(u"Ctrl+V"_s)},
        {"mnuEditSelect", u"S&elect All"_s, QKeySequence(u"Ctrl+A"_s)},
        {"mnuEditRead", u"&Read Only"_s, {}},
        {"mnuEditDate", u"Insert Date and &Time"_s, {}},
        {"mnuEditSpell", u"C&heck spelling"_s, {}},
        {"mnuViewToolbar", u"&Toolbar"_s, {}},
        {"mnuViewStatusBar", u"Status &Bar"_s, {}},
        {"mnuFontColor", u"Font &Color"_s, {}},
        {"mnuFormatColour", u"&Background Color..."_s, {}},
        {"mnuFormatFont", u"&Font..."_s, {}},
        {"mnuFormatLeft", u"&Left Justified"_s, {}},
        {"mnuFormatCentered", u"C&entered "_s, {}},
        {"mnuFormatRight", u"&Right"_s, {}},
        {"mnuToolsmnuToolsCalculator", u"&Calculator"_s, {}},
        {"mnuToolsCount", u"&Word Count"_s, {}},
        {"mnuToolsToolbar", u"Customize &Toolbar"_s, {}},
        {"mnuHelpContents", u"&Help"_s, {}},
        {"mnuHelpAbout", u"&About "_s, {}},
        {"mnuHelpmnuHelpSite", u"Penwick Website"_s, {}},
    };
    for (const Row &row : rows) {
        QAction *action = item(row.name);
        // Has to come before the lines below, which dereference the action; the message names the
        // row that is missing.
        QVERIFY2(action, row.name);
        QCOMPARE(action->text(), row.caption);
        QCOMPARE(action->shortcut(), row.shortcut);
        QVERIFY2(action->isVisible() && action->isEnabled(), row.name);
    }

    // The titles are collected in the order of the menu bar, so a missing, additional or moved
    // menu makes the lists differ.
    QStringList menus;
    for (QAction *menu : window->menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, QStringList({u"&File"_s, u"&Edit"_s, u"&View"_s, u"F&ormat"_s, u"&Tools"_s, u"&Help"_s}));

    // These items have to exist while they are hidden. Existence is checked first because
    // isVisible() on a null action would crash.
    for (const char *hidden : {"mnuFileMRU(1)", "mnuFileMRU(2)", "mnuFileMRU(3)", "mnuFileBar1"}) {
        QVERIFY2(item(hidden), hidden);
        QVERIFY2(!item(hidden)->isVisible(), hidden);
    }
    // The names are the keys that menuItem looks up, so renaming one of these separators in the
    // window breaks its lookup here.
    for (const char *separator : {"mnuFileBar0", "mnuEditBar0", "dfgdfgdfg", "hgfhfg", "mnuHelpBar0"})
        QVERIFY2(item(separator) && item(separator)->isSeparator(), separator);
}

void tst_frmMain::fileMenuShowsNothingBetweenPrintAndExit()
{
    // Finds the menu by its object name anywhere below the window, so the menu has to carry that
    // name.
    auto *file = window->findChild<QMenu *>(u"mnuFile"_s);
    QVERIFY(file);
    QStringList shown;
    for (QAction *action : file->actions()) {
        // Only visible actions count. Hidden entries and separators are left out, which is how the
        // list can show that Print is followed directly by Exit.
        if (action->isVisible())
            shown << (action->isSeparator() ? u"-"_s : action->text());
    }
    QCOMPARE(shown, QStringList({u"&New"_s, u"&Open..."_s, u"&Close"_s, u"-"_s, u"&Save"_s, u"Save &As..."_s,
                                 u"&Print..."_s, u"E&xit"_s}));
}

void tst_frmMain::toolbarHasItsButtonsAndLeftPressed()
{
    const QList<ToolBar::Button> buttons = window->tbToolBar->buttons();
    QCOMPARE(buttons.size(), 15);
    QStringList keys, tips;
    for (const ToolBar::Button &button : buttons) {
        // Separators are written as a bar, so the comparison covers the grouping as well as the
        // order of the buttons.
        keys << (button.style == ToolBar::Style::Separator ? u"|"_s : button.key);
        tips << button.toolTip;
    }
    QCOMPARE(keys, QStringList({u"New"_s, u"Open"_s, u"Save"_s, u"|"_s, u"Print"_s, u"|"_s, u"Cut"_s, u"Copy"_s,
                                u"Paste"_s, u"|"_s, u"Spell"_s, u"|"_s, u"Left"_s, u"Center"_s, u"Right"_s}));
    // The indexes count separators too: four of them stand among the 15 entries, which puts Spell
    // at 10, Left at 12 and Right at 14.
    QCOMPARE(buttons[10].toolTip, u"Spell Check"_s);
    QCOMPARE(buttons[12].toolTip, u"Align Left"_s);
    QCOMPARE(buttons[14].toolTip, u"Align Right"_s);
    for (const ToolBar::Button &button : buttons) {
        // Pictures are looked up by imageKey and not by key. The two can differ: the image list
        // has "Align Left" where the button is called "Left".
        if (button.style != ToolBar::Style::Separator)
            QVERIFY2(!window->imlToolbarIcons->image(button.imageKey).isNull(), qPrintable(button.imageKey));
    }
    // Eleven images, one for each of the 15 entries that is not a separator.
    QCOMPARE(window->imlToolbarIcons->keys(),
             QStringList({u"New"_s, u"Spell"_s, u"Open"_s, u"Save"_s, u"Print"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s,
                          u"Align Left"_s, u"Center"_s, u"Align Right"_s}));

    ToolBar &toolbar = *window->tbToolBar;
    QCOMPARE(toolbar.value(u"Left"_s), 1);
    QCOMPARE(toolbar.value(u"Center"_s), 0);
    QCOMPARE(toolbar.value(u"Right"_s), 0);

    // The group is exclusive, however a button comes to be pressed, and a lookup ignores case.
    toolbar.setValue(u"center"_s, 1);
    QCOMPARE(toolbar.value(u"Left"_s), 0);
    QCOMPARE(toolbar.value(u"CENTER"_s), 1);
    // Clicks the widget that the toolbar made for the action, so this goes the way of a user's
    // click and not through setValue().
    QTest::mouseClick(toolbar.widgetForAction(toolbar.button(u"Right"_s)), Qt::LeftButton);
    QCOMPARE(toolbar.value(u"Center"_s), 0);
    QCOMPARE(toolbar.value(u"Right"_s), 1);
    // A second click on the pressed button must not release it, as an exclusive group keeps one
    // button down.
    QTest::mouseClick(toolbar.widgetForAction(toolbar.button(u"Right"_s)), Qt::LeftButton);
    QCOMPARE(toolbar.value(u"Right"_s), 1);
    // Lookup goes by key alone: "Spell Check" is the tooltip of the button whose key is "Spell",
    // so nothing may be found.
    QVERIFY(!toolbar.button(u"Spell Check"_s));
}

void tst_frmMain::hiddenControlsExistAndNeverShow()
{
    QCOMPARE(window->Command1->objectName(), u"Command1"_s);
    QCOMPARE(window->Command1->text(), u"colour"_s);
    QVERIFY(!window->Command1->isVisible());
    QCOMPARE(window->ImageList1->count(), 1);
    QCOMPARE(window->ImageList1->imageSize(), QSize(16, 15));
    QCOMPARE(window->cd1.DialogTitle, u"Penwick"_s);
    QCOMPARE(window->dlgCommonDialog.DialogTitle, u"Penwick"_s);
    // Finding each control by name proves that its object name is set. The hidden button is
    // included, so it needs an accessible name as well.
    for (const char *name : {"txtNotepad", "tbToolBar", "sbStatusBar", "Command1"}) {
        auto *widget = window->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        // Named where assistive technology meets it: the control or its focus proxy.
        QWidget *exposed = widget->focusProxy() ? widget->focusProxy() : widget;
        QVERIFY2(!QAccessible::queryAccessibleInterface(exposed)->text(QAccessible::Name).isEmpty(), name);
    }
}

void tst_frmMain::statusBarHasItsFourPanels()
{
    StatusBar &bar = *window->sbStatusBar;
    QCOMPARE(bar.panel(1)->text(), u"Penwick Version 2.00"_s);
    QCOMPARE(bar.panel(2)->text(), u"Insert"_s);
    QCOMPARE(bar.panel(2)->toolTip(), u"Shows wether insert is enabled or disabled"_s);
    // The date and the time are the clock service's, in the system's short forms.
    const QDateTime now = services->clock.time;
    QCOMPARE(bar.panel(3)->text(), QLocale::system().toString(now.date(), QLocale::ShortFormat));
    QCOMPARE(bar.panel(4)->text(), QLocale::system().toString(now.time(), QLocale::ShortFormat));
    QVERIFY(bar.panel(1)->width() >= bar.panel(2)->width());

    // The Insert key switches the text area to overwriting, and the panel follows.
    QVERIFY(bar.panel(2)->isEnabled());
    window->txtNotepad->setFocus();
    // Keys go to the input widget, the one inside the text area that takes the typing.
    QTest::keyClick(window->txtNotepad->inputWidget(), Qt::Key_Insert);
    // The panel reports overwriting by being disabled; an enabled panel means that typing inserts.
    QVERIFY(!bar.panel(2)->isEnabled());
    // While overwriting, "ab", Home and "X" give "Xb", as X replaces the a. Inserting would have
    // given "Xab".
    QTest::keyClicks(window->txtNotepad->inputWidget(), u"ab"_s);
    QTest::keyClick(window->txtNotepad->inputWidget(), Qt::Key_Home);
    QTest::keyClicks(window->txtNotepad->inputWidget(), u"X"_s);
    QCOMPARE(window->txtNotepad->text(), u"Xb"_s);
    QTest::keyClick(window->txtNotepad->inputWidget(), Qt::Key_Insert);
    QVERIFY(bar.panel(2)->isEnabled());
}

void tst_frmMain::layoutFollowsTheWindowSize_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<QRectF>("expected");
    // The rectangle is left, top, width and height in the window's own units. The width is the
    // window's less 225, so 6500 gives 6275. With the toolbar the top is 480 and the height is the
    // window's less 1500, so 6500 gives 5000.
    QTest::newRow("first-run size") << 6500.0 << 6500.0 << true << QRectF(0, 480, 6275, 5000);
    // Without the toolbar the text area starts at 0 and its height is the window's less 1080, so
    // 6500 gives 5420.
    QTest::newRow("first-run size, no toolbar") << 6500.0 << 6500.0 << false << QRectF(0, 0, 6275, 5420);
    QTest::newRow("wide") << 12000.0 << 7500.0 << true << QRectF(0, 480, 11775, 6000);
}

void tst_frmMain::layoutFollowsTheWindowSize()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, toolbar);
    QFETCH(QRectF, expected);
    // The toolbar is visible at startup, so a single trigger hides it.
    if (!toolbar)
        item("mnuViewToolbar")->trigger();
    window->setWidth(width);
    window->setHeight(height);
    // Confirms that the window took the requested size; otherwise a size limited by the desktop
    // would look like a mistake in the layout.
    QCOMPARE(window->Width(), width);
    QCOMPARE(window->Height(), height);
    // Retries until the layout has caught up, since the resize may be delivered after the setters
    // return.
    QTRY_COMPARE(QRectF(window->txtNotepad->Left(), window->txtNotepad->Top(), window->txtNotepad->Width(),
                        window->txtNotepad->Height()),
                 expected);
}

void tst_frmMain::hidingAndShowingTheToolbarRestoresTheLayout()
{
    window->setWidth(6500);
    window->setHeight(6500);
    TextBox &text = *window->txtNotepad;
    // Waits for the first layout before anything is toggled. The checks after each trigger do not
    // wait, so the command has to lay out the window before it returns.
    QTRY_COMPARE(text.Height(), 5000.0);
    item("mnuViewToolbar")->trigger();
    QCOMPARE(text.Top(), 0.0);
    // Hiding the toolbar moves the top up by 480 but adds only 420 to the height, from 5000 to
    // 5420. The way back must restore exactly the earlier numbers, or repeated toggling would make
    // the text area drift.
    QCOMPARE(text.Height(), 5420.0);
    QVERIFY(!window->tbToolBar->isVisible());
    item("mnuViewToolbar")->trigger();
    QCOMPARE(text.Top(), 480.0);
    QCOMPARE(text.Height(), 5000.0);
    QCOMPARE(text.Width(), 6275.0);
}

void tst_frmMain::toolbarTwiceIsVisibleAgain()
{
    item("mnuViewToolbar")->trigger();
    QVERIFY(!item("mnuViewToolbar")->isChecked());
    item("mnuViewToolbar")->trigger();
    QVERIFY(item("mnuViewToolbar")->isChecked());
    QVERIFY(window->tbToolBar->isVisible());
}

void tst_frmMain::hidingTheStatusBarKeepsItsStripEmpty()
{
    window->setWidth(6500);
    window->setHeight(6500);
    TextBox &text = *window->txtNotepad;
    QTRY_COMPARE(text.Height(), 5000.0);
    // Kept in pixels, so the second comparison shows that the drawn area stayed put and not just
    // the reported height.
    const QRect drawn = text.geometry();
    item("mnuViewStatusBar")->trigger();
    QVERIFY(!item("mnuViewStatusBar")->isChecked());
    QVERIFY(!window->sbStatusBar->isVisible());
    QCOMPARE(text.Height(), 5000.0);
    QCOMPARE(text.geometry(), drawn);

    window->setHeight(9000);
    // Resizing with the status bar hidden still leaves its room free: 9000 less 1500 is 7500, the
    // same rule as with the bar visible.
    QTRY_COMPARE(text.Height(), 7500.0);
    const int strip = window->sbStatusBar->height();
    // The hidden bar keeps its height, so it can still measure the strip. The text area has to end
    // above it, or the bar would cover text when it comes back.
    QVERIFY(text.geometry().bottom() < window->centralWidget()->height() - strip);
    item("mnuViewStatusBar")->trigger();
    QVERIFY(window->sbStatusBar->isVisible());
}

void tst_frmMain::minimisingRaisesNoError()
{
    window->showMinimized();
    // Delivers the pending resize now, so that an error raised by the layout is recorded before
    // the messages are counted.
    QCoreApplication::processEvents();
    window->setHeight(900); // lower than the toolbar and status bar need: the step is skipped
    QCoreApplication::processEvents();
    QCOMPARE(services->messages.shown.size(), 0);
    window->showNormal();
    window->setWidth(7000);
    window->setHeight(6000);
    // The layout has to recover after a skipped step: 6000 less 1500 gives 4500, and the width of
    // 7000 less 225 gives 6775.
    QTRY_COMPARE(window->txtNotepad->Height(), 4500.0);
    QCOMPARE(window->txtNotepad->Width(), 6775.0);
}

void tst_frmMain::textAreaIsDrawnBetweenToolbarAndStatusBar()
{
    // The heights go down and then up, so both shrinking and growing from an earlier layout are
    // covered.
    for (const double height : {6500.0, 3000.0, 12000.0}) {
        window->setHeight(height);
        QCoreApplication::processEvents();
        const QRect text = window->txtNotepad->geometry();
        const QRect toolbar = window->tbToolBar->geometry();
        const QRect status = window->sbStatusBar->geometry();
        QVERIFY(!text.intersects(toolbar));
        QVERIFY(!text.intersects(status));
        // Not overlapping would also be true of a text area above the toolbar, so the order is
        // checked as well.
        QVERIFY(text.top() >= toolbar.bottom());
    }
}

// An error that a command without a guard of its own lets out is shown where Qt called
// the command, and no exception leaves Qt's call: here none reaches the test.
void tst_frmMain::aFailingCommandStopsAtTheLastGuard_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Edit > Undo triggered") << u"trigger"_s;
    QTest::newRow("Ctrl+V, the shortcut of Edit > Paste") << u"shortcut"_s;
}

void tst_frmMain::aFailingCommandStopsAtTheLastGuard()
{
    QFETCH(QString, way);
    // Both rows end in the key service, as Undo and Paste work by sending keys. Its failure is
    // what the commands let out.
    services->keys.failWith(u"The keys cannot be typed."_s);
    // Records an exception that gets through, so that it fails as an ordinary check and the test
    // can still be cleaned up.
    bool escaped = false;
    try {
        if (way == u"trigger"_s) {
            item("mnuEditUndo")->trigger();
        } else {
            window->activateWindow();
            // A shortcut is matched only in the active window, and activation can take a moment,
            // so the key has to wait for it.
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        }
    } catch (...) {
        escaped = true;
    }
    QVERIFY(!escaped);
    // Exactly one message: the guard must neither swallow the error nor report it twice.
    QCOMPARE(services->messages.shown.size(), 1);
    QCOMPARE(services->messages.shown[0].text, u"The keys cannot be typed."_s);
    QCOMPARE(services->messages.shown[0].title, u"Penwick"_s);
    QVERIFY(services->keys.sent.isEmpty());
    // A failed command leaves the window open for further work.
    QVERIFY(window->isVisible());
}

void tst_frmMain::aCloseThatCannotWriteTheSettingsIsTold()
{
    // A file where the settings' folder belongs: no user, root included, can write there.
    const QString folder = QFileInfo(QSettings(QSettings::IniFormat, QSettings::UserScope, u"Penwick"_s,
                                               u"Penwick"_s).fileName()).absolutePath();
    // The folder has to go first, because a file cannot take its name while it exists.
    QVERIFY(QDir(folder).removeRecursively());
    // The parent folder may be missing, and the blocking file could not be created without it.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Removes the blocking file however the test ends, including an early return from a failed
    // check, so that later tests can write settings again. It runs before cleanup() closes the
    // window.
    const auto restore = qScopeGuard([&] { QFile::remove(folder); });

    bool escaped = false;
    try {
        window->close();
    } catch (...) {
        escaped = true;
    }
    QVERIFY(!escaped);
    QCOMPARE(services->messages.shown.size(), 1);
    // Only the beginning is compared, because the rest of the message depends on the machine.
    QVERIFY(services->messages.shown[0].text.startsWith(u"The settings could not be written to "_s));
    // Failing to save the settings is reported but does not keep the window open.
    QVERIFY(!window->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
