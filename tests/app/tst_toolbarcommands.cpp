/*
 * Drives the main window's toolbar and its customise dialog and checks what each does to the text
 * box, the Format menu's check marks, the keys sent and the messages shown. Each test works on a
 * `window` that init() starts and cleanup() closes, and reads the effects from the recording
 * services behind `services`. Some tests emit ButtonClick directly, which reaches the command
 * without a mouse event; others click the real button, which also exercises its pressed state and
 * the focus. The dialog is reached in two ways: through the window, where it is modal and a timer
 * must answer it, or built directly on the toolbar by Customise, where the test steps through it
 * in plain sequence.
 */
#include "MainWindowFixture.h"
#include "app/CustomizeToolbarDialog.h"
#include "textarea/TextBox.h"
#include "app/ToolBar.h"
#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// QObject has to be the first base, as moc requires. Qt Test runs each private slot as a test,
// takes a slot ending in `_data` as the source of its rows, and calls init() and cleanup() around
// every row, so no row sees the state another one left.
class tst_ToolbarCommands : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachKeyRunsItsCommand_data();
    void eachKeyRunsItsCommand();
    void fileAndSpellKeysRunTheirCommands();
    void clickingCutCutsTheSelection();
    void clickingCenterCentresAndPressesOnlyCenter();
    void clickingThePressedLeftKeepsItPressed();
    void aFailingCommandEndsWithoutAMessage();
    void rightButtonReleaseOpensTheCustomiseDialog_data();
    void rightButtonReleaseOpensTheCustomiseDialog();
    void toolsMenuOpensTheCustomiseDialog();
    void theCustomiseDialogOpensCentredOnTheMainWindow_data();
    void theCustomiseDialogOpensCentredOnTheMainWindow();
    void theRightClickedButtonCanBeRemoved();

    void customiseRemovesAndAddsButtons();
    void customiseAddsAndRemovesSeparators();
    void customiseReordersButtons();
    void customiseResetsToTheDefaultButtons();

private:
    QAction *item(const char *name) const { return window->menuItem(QString::fromLatin1(name)); }
    // Looks the button up afresh on each call, because customising can replace the toolbar's
    // actions and a widget kept from before would then be stale.
    QWidget *toolButton(const QString &key) const { return window->tbToolBar->widgetForAction(window->tbToolBar->button(key)); }
    // The toolbar's buttons as keys, "|" for a separator.
    QStringList toolbarKeys() const;
    // Runs `open`, answering the customise dialog if it opens: `answer` acts on it, then
    // it is closed. True when it opened, modal.
    bool opensCustomiseDialog(const std::function<void()> &open,
                              const std::function<void(CustomizeToolbarDialog &)> &answer = {});
    void setCentred();

};

void tst_ToolbarCommands::init()
{
    // The window must be active, not just visible: QApplication::focusWidget() is null without an
    // active window, and clickingCutCutsTheSelection() compares it. A failure here keeps the test
    // function from running.
    QVERIFY(startWindow(Wait::Active));
}

void tst_ToolbarCommands::cleanup()
{
    closeWindow();
}

QStringList tst_ToolbarCommands::toolbarKeys() const
{
    QStringList keys;
    for (const ToolBar::Button &button : window->tbToolBar->buttons())
        keys << (button.style == ToolBar::Style::Separator ? u"|"_s : button.key);
    return keys;
}

// `open` may block until the dialog closes, or may only queue the opening; both are covered, since
// events are processed once more after it returns. If no dialog comes up, the timer is stopped and
// the result stays false.
bool tst_ToolbarCommands::opensCustomiseDialog(const std::function<void()> &open,
                                               const std::function<void(CustomizeToolbarDialog &)> &answer)
{
    // The dialog runs its own event loop: a timer looks for it there and closes it.
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        // The dialog is searched for as a child of the main window, so one without that parent
        // would not be found and its event loop would go on running.
        auto *dialog = window->findChild<CustomizeToolbarDialog *>(u"CustomizeToolbarDialog"_s);
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before `answer` runs, so that events processed during the answer cannot start a
        // second one on the same dialog.
        poll.stop();
        // No menu of the toolkit's own may come up in its place.
        opened = dialog->isModal() && !QApplication::activePopupWidget();
        if (answer)
            answer(*dialog);
        // Ends the dialog's event loop, which lets `open` return. This happens even when the
        // dialog was not modal, so that a wrong result shows as false and not as a test that
        // hangs.
        dialog->reject();
    });
    poll.start();
    open();
    QCoreApplication::processEvents(); // the queued MouseUp, if any
    poll.stop();
    return opened;
}

// Sets the text box and the menu directly and runs no command, so the toolbar is not told. Callers
// get a state in which the menu says centred while the toolbar's "Left" still has the value 1.
void tst_ToolbarCommands::setCentred()
{
    // As Format > Centered leaves it, with the toolbar's "Left" still pressed.
    window->txtNotepad->setAlignment(2);
    item("mnuFormatLeft")->setChecked(false);
    item("mnuFormatCentered")->setChecked(true);
}

void tst_ToolbarCommands::fileAndSpellKeysRunTheirCommands()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"letter.txt"_s);
    {
        // Opened without QIODevice::Text, so the bytes are written as given: 11 letters and spaces
        // plus "\r\n" make 13, the size compared at the end. The inner block closes the file, and
        // so flushes it, before the Open command reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Dear reader\r\n");
    }
    ToolBar &toolbar = *window->tbToolBar;

    services->dialogs.choose(path);
    emit toolbar.ButtonClick(u"Open"_s);
    QCOMPARE(window->txtNotepad->text(), u"Dear reader"_s);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + path);

    // Print and Spell rely on the text that Open has just loaded, and the later Save relies on New
    // having dropped the path, so the order of these steps matters.
    emit toolbar.ButtonClick(u"Print"_s);
    QCOMPARE(services->printer.printed, QStringList{u"Dear reader"_s});

    emit toolbar.ButtonClick(u"Spell"_s);
    QVERIFY(services->spelling.calls.contains(u"ToolsSpelling"_s));
    QCOMPARE(services->spelling.created, 1);

    emit toolbar.ButtonClick(u"New"_s);
    QCOMPARE(window->txtNotepad->text(), QString());
    QCOMPARE(window->windowTitle(), u"Penwick - New Document"_s);

    // With no file remembered, Save asks for one, as the menu's Save does; Cancel writes nothing.
    services->dialogs.cancel();
    emit toolbar.ButtonClick(u"Save"_s);
    QCOMPARE(services->dialogs.shown.last().kind, ScriptedDialogs::Kind::Save);
    QVERIFY(services->messages.shown.isEmpty());
    // Still the 13 bytes written at the start, so the cancelled Save did not fall back to the file
    // opened earlier.
    QCOMPARE(QFileInfo(path).size(), qint64(13));
}

void tst_ToolbarCommands::eachKeyRunsItsCommand_data()
{
    QTest::addColumn<QString>("key");
    // The key string the command must send; an empty one means that nothing may be sent.
    QTest::addColumn<QString>("injected");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("checked");
    // Each row starts centred.
    QTest::newRow("Cut") << u"Cut"_s << u"^X"_s << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("Copy") << u"Copy"_s << u"^C"_s << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("Paste") << u"Paste"_s << u"^V"_s << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("Left") << u"Left"_s << QString() << 0 << u"mnuFormatLeft"_s;
    QTest::newRow("Right") << u"Right"_s << QString() << 1 << u"mnuFormatRight"_s;
    QTest::newRow("Center") << u"Center"_s << QString() << 2 << u"mnuFormatCentered"_s;
    // Keys are matched with their case: "cut" sends nothing and "left" leaves the alignment at 2,
    // just as the unknown "Bold" does.
    QTest::newRow("cut, in other letters") << u"cut"_s << QString() << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("PASTE, in other letters") << u"PASTE"_s << QString() << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("left, in other letters") << u"left"_s << QString() << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("right, in other letters") << u"right"_s << QString() << 2 << u"mnuFormatCentered"_s;
    QTest::newRow("no such key") << u"Bold"_s << QString() << 2 << u"mnuFormatCentered"_s;
}

void tst_ToolbarCommands::eachKeyRunsItsCommand()
{
    QFETCH(QString, key);
    QFETCH(QString, injected);
    QFETCH(int, alignment);
    QFETCH(QString, checked);
    // Starting from 2 makes the Left and Right rows show a real change, to 0 and 1, while a key
    // that does nothing must leave 2 behind.
    setCentred();
    emit window->tbToolBar->ButtonClick(key);

    // The whole list is compared, so a command that sends its keys twice fails, and so does an
    // alignment key that sends any.
    QList<RecordingKeyInjector::Sent> expected;
    if (!injected.isEmpty())
        expected.append({injected});
    QCOMPARE(services->keys.sent, expected);
    QCOMPARE(window->txtNotepad->alignment(), alignment);
    for (const char *name : {"mnuFormatLeft", "mnuFormatCentered", "mnuFormatRight"})
        QCOMPARE(item(name)->isChecked(), checked == QLatin1String(name));
}

void tst_ToolbarCommands::clickingCutCutsTheSelection()
{
    TextBox &text = *window->txtNotepad;
    text.setText(u"abc def"_s);
    text.setSelStart(0);
    // Four characters from 0 select "abc " with its space, which leaves exactly "def" in the box
    // and "abc " on the clipboard.
    text.setSelLength(4);
    QTest::mouseClick(toolButton(u"Cut"_s), Qt::LeftButton);
    // Retries for a while, as the cut may take effect only after the click has returned. The
    // clipboard is read after this, once the text is known to have changed.
    QTRY_COMPARE(text.text(), u"def"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"abc "_s);
    // The click on the toolbar must not leave the focus there; typing has to go on in the text
    // box.
    QCOMPARE(QApplication::focusWidget(), text.inputWidget());
}

void tst_ToolbarCommands::clickingCenterCentresAndPressesOnlyCenter()
{
    QTest::mouseClick(toolButton(u"Center"_s), Qt::LeftButton);
    QCOMPARE(window->txtNotepad->alignment(), 2);
    QVERIFY(!item("mnuFormatLeft")->isChecked());
    QVERIFY(item("mnuFormatCentered")->isChecked());
    QVERIFY(!item("mnuFormatRight")->isChecked());
    ToolBar &toolbar = *window->tbToolBar;
    QCOMPARE(toolbar.value(u"Left"_s), 0);
    QCOMPARE(toolbar.value(u"Center"_s), 1);
    QCOMPARE(toolbar.value(u"Right"_s), 0);
}

void tst_ToolbarCommands::clickingThePressedLeftKeepsItPressed()
{
    setCentred();
    QCOMPARE(window->tbToolBar->value(u"Left"_s), 1);
    // The button is already pressed, so a plain toggle would release it. The value must stay 1
    // while the command still runs, which shows in the alignment going from 2 to 0.
    QTest::mouseClick(toolButton(u"Left"_s), Qt::LeftButton);
    QCOMPARE(window->tbToolBar->value(u"Left"_s), 1);
    QCOMPARE(window->txtNotepad->alignment(), 0);
    QVERIFY(item("mnuFormatLeft")->isChecked());
    QVERIFY(!item("mnuFormatCentered")->isChecked());
}

void tst_ToolbarCommands::aFailingCommandEndsWithoutAMessage()
{
    services->keys.failWith(u"The keys cannot be typed."_s);
    emit window->tbToolBar->ButtonClick(u"Paste"_s);
    // Checked before the menu command below, because `shown` keeps growing and would then hold the
    // menu's message.
    QVERIFY(services->messages.shown.isEmpty());
    QVERIFY(services->keys.sent.isEmpty());
    // From the menu, which has no guard of its own, the same failure is shown.
    item("mnuEditPaste")->trigger();
    QCOMPARE(services->messages.shown.size(), 1);
    QCOMPARE(services->messages.shown[0].text, u"The keys cannot be typed."_s);
}

void tst_ToolbarCommands::rightButtonReleaseOpensTheCustomiseDialog_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << Qt::RightButton << true;
    QTest::newRow("left") << Qt::LeftButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void tst_ToolbarCommands::rightButtonReleaseOpensTheCustomiseDialog()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, opens);
    ToolBar *toolbar = window->tbToolBar;
    // Over the toolbar beside its buttons, and over a button.
    const QPoint beside(toolbar->width() - 5, toolbar->height() / 2);
    // Guards the chosen point: if the toolbar were too narrow, a button could lie there and the
    // first click would no longer test the bare toolbar. inherits() also accepts classes derived
    // from QToolButton.
    QVERIFY(!toolbar->childAt(beside) || !toolbar->childAt(beside)->inherits("QToolButton"));
    QSignalSpy mouseUp(toolbar, &ToolBar::MouseUp);
    QCOMPARE(opensCustomiseDialog([&] { QTest::mouseClick(toolbar, button, {}, beside); }), opens);
    QCOMPARE(opensCustomiseDialog([&] { QTest::mouseClick(toolButton(u"Left"_s), button); }), opens);
    // Once per release, with the button's number.
    const int number = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 4;
    // The two clicks must give exactly two signals, for the right button {2} and {2}. The left and
    // middle buttons signal their release too, and only the dialog stays away.
    QCOMPARE(mouseUp, QList<QList<QVariant>>({{number}, {number}}));
}

void tst_ToolbarCommands::toolsMenuOpensTheCustomiseDialog()
{
    QVERIFY(opensCustomiseDialog([&] { item("mnuToolsToolbar")->trigger(); }));
}

void tst_ToolbarCommands::theCustomiseDialogOpensCentredOnTheMainWindow_data()
{
    // The main window's place and size; none for the first run's.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("atTheRightEdge");
    QTest::newRow("first-run place") << QRect() << false;
    QTest::newRow("moved and larger") << QRect(150, 60, 560, 480) << false;
    QTest::newRow("half off the screen") << QRect(0, 80, 300, 300) << true;
}

void tst_ToolbarCommands::theCustomiseDialogOpensCentredOnTheMainWindow()
{
    QFETCH(QRect, place);
    QFETCH(bool, atTheRightEdge);
    const QRect screen = window->screen()->availableGeometry();
    // The left edge can be set only here, since the screen is not known in the data function. With
    // a right edge of 1919 and a width of 300 the window starts at 1769, so about half of it lies
    // outside.
    if (atTheRightEdge)
        place.moveLeft(screen.right() - place.width() / 2);
    if (!place.isNull())
        window->setGeometry(place);
    QRect dialog;
    // The geometry is taken while the dialog is open, as the answer runs before it is closed.
    QVERIFY(opensCustomiseDialog([&] { item("mnuToolsToolbar")->trigger(); },
                                 [&](CustomizeToolbarDialog &shown) { dialog = shown.frameGeometry(); }));

    const QRect owner = window->frameGeometry();
    QVERIFY2(screen.contains(dialog), qPrintable(u"%1,%2 %3x%4"_s.arg(dialog.x()).arg(dialog.y())
                                                     .arg(dialog.width()).arg(dialog.height())));
    // One pixel of tolerance, because QRect::center() rounds to whole pixels and the two sizes may
    // differ by an odd number.
    QVERIFY(std::abs(dialog.center().y() - owner.center().y()) <= 1);
    // Centring on a window half outside would push the dialog over the edge, so it must end flush
    // with the screen's right side. Its height is unaffected and stays centred.
    if (atTheRightEdge)
        QCOMPARE(dialog.right(), screen.right());
    else
        QVERIFY(std::abs(dialog.center().x() - owner.center().x()) <= 1);
}

void tst_ToolbarCommands::theRightClickedButtonCanBeRemoved()
{
    const auto removeLeft = [](CustomizeToolbarDialog &dialog) {
        auto *current = dialog.findChild<QListWidget *>(u"currentButtons"_s);
        // Row 12 is "Left" in the default order, counting separators and starting at 0.
        current->setCurrentRow(12);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"removeButton"_s), Qt::LeftButton);
    };
    // The dialog opens once the button has handled the release, not while it is still at it.
    QSignalSpy mouseUp(window->tbToolBar, &ToolBar::MouseUp);
    // Starts at -1, so that the 0 expected below proves the lambda ran and that MouseUp had not
    // been raised when the click returned.
    qsizetype raisedDuringRelease = -1;
    const auto rightClick = [&] {
        QTest::mouseClick(toolButton(u"Left"_s), Qt::RightButton);
        raisedDuringRelease = mouseUp.count();
    };
    QVERIFY(opensCustomiseDialog(rightClick, removeLeft));
    QCOMPARE(raisedDuringRelease, 0);
    // Lets anything still queued for the removed button run before the toolbar is examined. Of the
    // 15 default entries 14 must be left.
    QCoreApplication::processEvents();
    QVERIFY(!window->tbToolBar->button(u"Left"_s));
    QCOMPARE(window->tbToolBar->buttons().size(), 14);
}

namespace {

// The customise dialog's controls, found by name.
struct Customise
{
    explicit Customise(ToolBar &toolbar) : dialog(toolbar)
    {
        dialog.show();
        available = dialog.findChild<QListWidget *>(u"availableButtons"_s);
        current = dialog.findChild<QListWidget *>(u"currentButtons"_s);
    }

    // Returns nothing because QVERIFY2 leaves with a bare return: a missing button marks the test
    // as failed, but the calling test carries on.
    void click(const char *name)
    {
        auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool enabled(const char *name) const
    {
        return dialog.findChild<QPushButton *>(QString::fromLatin1(name))->isEnabled();
    }

    // These are the texts as displayed, which can differ from the keys: the button with the key
    // "Spell" is listed as "Spell Check".
    static QStringList texts(const QListWidget *list)
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    CustomizeToolbarDialog dialog;
    QListWidget *available;
    QListWidget *current;
};

// Positions here equal rows in the dialog's current list, separators included, so indexOf() gives
// the row to select: "Cut" is 6 and "Spell" is 10. That holds only while nothing before the row
// has been changed.
const QStringList defaultKeys = {u"New"_s, u"Open"_s, u"Save"_s, u"|"_s, u"Print"_s, u"|"_s, u"Cut"_s, u"Copy"_s,
                                 u"Paste"_s, u"|"_s, u"Spell"_s, u"|"_s, u"Left"_s, u"Center"_s, u"Right"_s};

} // namespace

void tst_ToolbarCommands::customiseRemovesAndAddsButtons()
{
    Customise customise(*window->tbToolBar);
    QCOMPARE(Customise::texts(customise.available), QStringList({u"Separator"_s}));
    QVERIFY(!customise.enabled("removeButton"));

    customise.current->setCurrentRow(defaultKeys.indexOf(u"Spell"_s));
    customise.click("removeButton");
    QVERIFY(!window->tbToolBar->button(u"Spell"_s));
    QVERIFY(!toolbarKeys().contains(u"Spell"_s));
    // "Copy" is still at row 7 because "Spell" was removed from row 10, behind it. Removing them
    // the other way round would shift "Spell" to 9.
    customise.current->setCurrentRow(defaultKeys.indexOf(u"Copy"_s));
    customise.click("removeButton");
    // The removed buttons can be added again, in the default order.
    QCOMPARE(Customise::texts(customise.available), QStringList({u"Separator"_s, u"Copy"_s, u"Spell Check"_s}));

    // Row 2 is "Spell Check". The added button goes in behind the selected current row, here
    // behind "New" at 0, and becomes the selected row itself, 1.
    customise.available->setCurrentRow(2);
    customise.current->setCurrentRow(0);
    customise.click("addButton");
    QCOMPARE(toolbarKeys().mid(0, 3), QStringList({u"New"_s, u"Spell"_s, u"Open"_s}));
    QCOMPARE(Customise::texts(customise.available), QStringList({u"Separator"_s, u"Copy"_s}));
    QCOMPARE(customise.current->currentRow(), 1);

    // An added button works as before.
    emit window->tbToolBar->ButtonClick(u"Cut"_s);
    QVERIFY(window->tbToolBar->button(u"Spell"_s));
    QCOMPARE(services->keys.sent.size(), 1);
}

void tst_ToolbarCommands::customiseAddsAndRemovesSeparators()
{
    Customise customise(*window->tbToolBar);
    customise.available->setCurrentRow(0);
    customise.current->setCurrentRow(0);
    customise.click("addButton");
    // A separator stays on the available list after being added, so a second click adds another
    // one; two in a row are kept as they are.
    customise.click("addButton");
    QCOMPARE(toolbarKeys().mid(0, 4), QStringList({u"New"_s, u"|"_s, u"|"_s, u"Open"_s}));
    QCOMPARE(Customise::texts(customise.available), QStringList({u"Separator"_s}));

    customise.current->setCurrentRow(1);
    customise.click("removeButton");
    QCOMPARE(toolbarKeys().mid(0, 3), QStringList({u"New"_s, u"|"_s, u"Open"_s}));
}

void tst_ToolbarCommands::customiseReordersButtons()
{
    Customise customise(*window->tbToolBar);
    customise.current->setCurrentRow(defaultKeys.indexOf(u"Cut"_s));
    // The selection follows the moved button, so repeated clicks carry the same one: "Cut" goes
    // from 6 to 5, past the separator, and then to 4, past "Print".
    customise.click("moveUpButton");
    customise.click("moveUpButton");
    QCOMPARE(toolbarKeys().mid(3, 4), QStringList({u"|"_s, u"Cut"_s, u"Print"_s, u"|"_s}));
    customise.click("moveDownButton");
    QCOMPARE(toolbarKeys().mid(4, 3), QStringList({u"Print"_s, u"Cut"_s, u"|"_s}));

    // Nothing moves past either end.
    customise.current->setCurrentRow(0);
    QVERIFY(!customise.enabled("moveUpButton"));
    customise.current->setCurrentRow(customise.current->count() - 1);
    QVERIFY(!customise.enabled("moveDownButton"));
    // A click on the disabled button must have no effect, so "Right" stays last.
    customise.click("moveDownButton");
    QCOMPARE(toolbarKeys().last(), u"Right"_s);
}

void tst_ToolbarCommands::customiseResetsToTheDefaultButtons()
{
    // Presses a button other than the one pressed at the start, so that a reset which fell back to
    // "Left" would be noticed.
    QTest::mouseClick(toolButton(u"Right"_s), Qt::LeftButton);
    const auto actionCount = [this] { return window->tbToolBar->findChildren<QAction *>().size(); };
    const qsizetype actionsAtStart = actionCount();
    Customise customise(*window->tbToolBar);
    for (int i = 0; i < 4; ++i) {
        // Each removal moves the rest up, so row 0 is in turn "New", "Open", "Save" and the
        // separator. That leaves 11 of 15 entries, with "Copy" at row 3 to be moved ahead of
        // "Cut".
        customise.current->setCurrentRow(0);
        customise.click("removeButton");
    }
    customise.current->setCurrentRow(3);
    customise.click("moveUpButton");
    QCOMPARE(toolbarKeys().size(), 11);

    customise.click("resetButton");
    QCOMPARE(toolbarKeys(), defaultKeys);
    QCOMPARE(Customise::texts(customise.available), QStringList({u"Separator"_s}));
    // The pressed alignment button stays pressed.
    QCOMPARE(window->tbToolBar->value(u"Right"_s), 1);
    QCOMPARE(window->tbToolBar->value(u"Left"_s), 0);
    // The buttons that customising replaced are gone, not kept beside the new ones.
    QCOMPARE(actionCount(), actionsAtStart);
}

// Creates the application object, runs the test slots and returns their result. As the Q_OBJECT
// class is defined in a .cpp file, moc's output has to be included after it, or its meta-object
// would be missing at link time.
QTEST_MAIN(tst_ToolbarCommands)
#include "tst_toolbarcommands.moc"
