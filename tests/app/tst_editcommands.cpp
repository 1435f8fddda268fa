/*
 * Triggers the Edit menu's commands, or their shortcut keys, on a live main window and compares
 * text, selection, clipboard and focus afterwards. Several commands work by sending keys, which
 * are recorded in services->keys and delivered later through the event loop. A test therefore
 * triggers, waits for the pending keys, and only then trusts a text that should not have changed.
 * The fixture gives each test or table row a new window with the focus in the text area.
 */
#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The Edit commands on the real window: the keys they type are carried out by the
// text area's own editing, offscreen.
class tst_EditCommands : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteWithNothingSelectedDeletesNothing();
    void selectAllCountsLineBreaksAsTwo_data();
    void selectAllCountsLineBreaksAsTwo();
    void readOnlyTwiceLeavesTheTextEditable();
    void readOnlyBlocksEveryChangeButCopy_data();
    void readOnlyBlocksEveryChangeButCopy();
    void insertDateAndTimeTypesTheClocksText_data();
    void insertDateAndTimeTypesTheClocksText();
    void shortcutKeysRunTheirCommandOnce();
    void undoAndDeleteActWhereTheFocusIs_data();
    void undoAndDeleteActWhereTheFocusIs();

private:
    QAction *item(const char *name) const { return window->menuItem(QString::fromLatin1(name)); }
    // Test keys go to this inner widget, which is the one that holds the keyboard focus, and not
    // to the TextBox around it.
    QWidget *editor() const { return window->txtNotepad->inputWidget(); }
    // Waits until every injected key has been delivered.
    bool keysDelivered() const { return QTest::qWaitFor([this] { return services->typist.pending() == 0; }); }
    // The start is set before the length, which counts from it; a length of 0 asks for a bare
    // caret.
    void select(qsizetype start, qsizetype length) const
    {
        window->txtNotepad->setSelStart(start);
        window->txtNotepad->setSelLength(length);
    }

};

void tst_EditCommands::initTestCase()
{
    // The date and time text in a known form, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_EditCommands::init()
{
    // The window must be active before its text area can take the keyboard focus.
    QVERIFY(startWindow(Wait::Active));
    QVERIFY(focusText());
    // A marker: a test that still finds "ZZZ" knows that no command wrote to the clipboard.
    QGuiApplication::clipboard()->setText(u"ZZZ"_s);
}

void tst_EditCommands::cleanup()
{
    closeWindow();
}

void tst_EditCommands::deleteWithNothingSelectedDeletesNothing()
{
    TextBox &text = *window->txtNotepad;
    text.setText(u"abc"_s);
    text.setSelStart(1); // the caret in front of "b"
    item("mnuEditDelete")->trigger();
    // Checked before any waiting: with nothing selected the command must not even send a key,
    // since a Delete key would take the "b".
    QVERIFY(services->keys.sent.isEmpty());
    QVERIFY(keysDelivered());
    QCOMPARE(text.text(), u"abc"_s);

    // The counterpart with "b" selected, which shows that the command does work when there is
    // something to delete.
    select(1, 1);
    item("mnuEditDelete")->trigger();
    QTRY_COMPARE(text.text(), u"ac"_s);
}

void tst_EditCommands::selectAllCountsLineBreaksAsTwo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("empty") << QString() << qsizetype(0);
    // Two letters, carriage return and line feed, two letters: 2 + 2 + 2 = 6.
    QTest::newRow("two lines of two letters") << u"ab\r\ncd"_s << qsizetype(6);
}

void tst_EditCommands::selectAllCountsLineBreaksAsTwo()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    window->txtNotepad->setText(text);
    // The caret starts away from 0, so a start of 0 afterwards is the command's doing. In the
    // empty row, place 1 lies beyond the text and must do no harm.
    select(1, 0);
    item("mnuEditSelect")->trigger();
    QCOMPARE(window->txtNotepad->selStart(), 0);
    QCOMPARE(window->txtNotepad->selLength(), length);
    QCOMPARE(window->txtNotepad->selectedText(), text);
}

void tst_EditCommands::readOnlyTwiceLeavesTheTextEditable()
{
    QAction *readOnly = item("mnuEditRead");
    readOnly->trigger();
    QVERIFY(readOnly->isChecked());
    QVERIFY(window->txtNotepad->isReadOnly());
    // Typed straight into the text area, so this tests its own refusal and not the menu's.
    QTest::keyClicks(editor(), u"x"_s);
    QCOMPARE(window->txtNotepad->text(), QString());

    readOnly->trigger();
    QVERIFY(!readOnly->isChecked());
    QVERIFY(!window->txtNotepad->isReadOnly());
    QTest::keyClicks(editor(), u"x"_s);
    QCOMPARE(window->txtNotepad->text(), u"x"_s);
}

void tst_EditCommands::readOnlyBlocksEveryChangeButCopy_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("clipboard");
    // The text is "abc def" with "!" typed after it, "abc" selected, "ZZZ" on the clipboard.
    const QString unchanged = u"abc def!"_s;
    // Undo takes back the typed "!" and not the later change of selection.
    QTest::newRow("Undo") << u"mnuEditUndo"_s << false << u"abc def"_s << u"ZZZ"_s;
    QTest::newRow("Undo, read-only") << u"mnuEditUndo"_s << true << unchanged << u"ZZZ"_s;
    QTest::newRow("Delete") << u"mnuEditDelete"_s << false << u" def!"_s << u"ZZZ"_s;
    QTest::newRow("Delete, read-only") << u"mnuEditDelete"_s << true << unchanged << u"ZZZ"_s;
    // Cut is the only changing command here that also replaces the clipboard; its read-only row
    // must leave both text and clipboard alone.
    QTest::newRow("Cut") << u"mnuEditCut"_s << false << u" def!"_s << u"abc"_s;
    QTest::newRow("Cut, read-only") << u"mnuEditCut"_s << true << unchanged << u"ZZZ"_s;
    QTest::newRow("Paste replaces the selection") << u"mnuEditPaste"_s << false << u"ZZZ def!"_s << u"ZZZ"_s;
    QTest::newRow("Paste, read-only") << u"mnuEditPaste"_s << true << unchanged << u"ZZZ"_s;
    // The clock is not set in this test, so the expected text rests on the time the test services
    // start with, 1:02:03 PM on March 5, 2024.
    QTest::newRow("Insert Date and Time") << u"mnuEditDate"_s << false << u"3/5/24 1:02:03 PM def!"_s << u"ZZZ"_s;
    QTest::newRow("Insert Date and Time, read-only") << u"mnuEditDate"_s << true << unchanged << u"ZZZ"_s;
    QTest::newRow("Copy") << u"mnuEditCopy"_s << false << unchanged << u"abc"_s;
    QTest::newRow("Copy, read-only") << u"mnuEditCopy"_s << true << unchanged << u"abc"_s;
}

void tst_EditCommands::readOnlyBlocksEveryChangeButCopy()
{
    QFETCH(QString, command);
    QFETCH(bool, readOnly);
    QFETCH(QString, expected);
    QFETCH(QString, clipboard);
    TextBox &text = *window->txtNotepad;
    text.setText(u"abc def"_s);
    // Place 7 is the end of "abc def", so the "!" is appended.
    text.setSelStart(7);
    QTest::keyClicks(editor(), u"!"_s); // something to undo
    select(0, 3);
    // Switched on last, because the "!" could not be typed into a read-only text.
    if (readOnly)
        item("mnuEditRead")->trigger();

    window->menuItem(command)->trigger();
    // In the read-only rows the text equals the expected one from the start, so without this wait
    // the comparison could pass before the keys had arrived.
    QVERIFY(keysDelivered());
    QTRY_COMPARE(text.text(), expected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(text.isReadOnly(), readOnly);
}

void tst_EditCommands::insertDateAndTimeTypesTheClocksText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    // A time of exactly midnight is left out of the text, together with the space before it.
    QTest::newRow("midnight: the date alone") << QTime(0, 0) << u"[3/5/24]"_s;
    QTest::newRow("afternoon") << QTime(13, 2, 3) << u"[3/5/24 1:02:03 PM]"_s;
}

void tst_EditCommands::insertDateAndTimeTypesTheClocksText()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    services->clock.time = QDateTime(QDate(2024, 3, 5), time);
    // The brackets show that the text lands at the caret, and that nothing else is typed around
    // it.
    window->txtNotepad->setText(u"[]"_s);
    window->txtNotepad->setSelStart(1);
    item("mnuEditDate")->trigger();
    QTRY_COMPARE(window->txtNotepad->text(), expected);
    // Typed literally, as one text.
    QCOMPARE(services->keys.sent.size(), 1);
    QVERIFY(services->keys.sent[0].literal);
}

void tst_EditCommands::shortcutKeysRunTheirCommandOnce()
{
    TextBox &text = *window->txtNotepad;
    text.setText(u"abc def"_s);
    select(0, 3);

    // Read-only, the text area leaves Ctrl+X to the menu; the command's own Ctrl+X
    // must not run the command again.
    item("mnuEditRead")->trigger();
    QTest::keyClick(editor(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(keysDelivered());
    // Had the command's own key triggered it again, a second "^X" would stand in this list.
    QCOMPARE(services->keys.sent, QList<RecordingKeyInjector::Sent>({{u"^X"_s}}));
    QCOMPARE(text.text(), u"abc def"_s);
    // Copying stays possible in a read-only text: the clipboard goes from "ZZZ" to "abc".
    QTest::keyClick(editor(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"abc"_s);

    // Editable, the keys run the menu commands, which the text area carries out.
    item("mnuEditRead")->trigger();
    // Forgets the read-only part, so that the list compared at the end holds the editable part
    // alone.
    services->keys.sent.clear();
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text.selLength(), 7);
    QTest::keyClick(editor(), Qt::Key_X, Qt::ControlModifier);
    QTRY_COMPARE(text.text(), QString());
    // Pastes back what Ctrl+X has just cut, so the clipboard is tested along with the text.
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(text.text(), u"abc def"_s);
    QVERIFY(keysDelivered());
    // Ctrl+A has left no entry: Select All sets the selection without sending keys.
    QCOMPARE(services->keys.sent, QList<RecordingKeyInjector::Sent>({{u"^X"_s}, {u"^V"_s}}));
}

void tst_EditCommands::undoAndDeleteActWhereTheFocusIs_data()
{
    // Undo, Delete and Select All act on the field that has the focus and leave it there. Cut,
    // Paste and Insert Date and Time move the focus to the text area and act on its selection.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focusOnText");
    // The field holds "hello" with "!" typed after it and "hel" selected; the text area
    // holds "abc def" with "abc" selected.
    QTest::newRow("Undo") << u"mnuEditUndo"_s << u"hello"_s << u"abc def"_s << false;
    // "hello!" without its selected "hel" leaves "lo!".
    QTest::newRow("Delete") << u"mnuEditDelete"_s << u"lo!"_s << u"abc def"_s << false;
    // Select All changes neither text, so this row shows only that both stay whole and the focus
    // does not move.
    QTest::newRow("Select All") << u"mnuEditSelect"_s << u"hello!"_s << u"abc def"_s << false;
    QTest::newRow("Cut") << u"mnuEditCut"_s << u"hello!"_s << u" def"_s << true;
    QTest::newRow("Paste") << u"mnuEditPaste"_s << u"hello!"_s << u"ZZZ def"_s << true;
    QTest::newRow("Insert Date and Time") << u"mnuEditDate"_s << u"hello!"_s << u"3/5/24 1:02:03 PM def"_s << true;
}

void tst_EditCommands::undoAndDeleteActWhereTheFocusIs()
{
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, focusOnText);
    // Another control of the window, holding the focus.
    auto *other = new QLineEdit(window->centralWidget());
    // A child added to a window already on the screen stays hidden until it is shown, and a hidden
    // widget cannot take the focus.
    other->show();
    other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), other);
    // setText clears a line edit's undo history, so the "!" typed next is the one step that Undo
    // can take back.
    other->setText(u"hello"_s);
    QTest::keyClicks(other, u"!"_s);
    other->setSelection(0, 3);
    window->txtNotepad->setText(u"abc def"_s);
    select(0, 3);

    window->menuItem(command)->trigger();
    // Rows that leave the text area's "abc def" alone would otherwise be compared before a
    // misdirected key could reach it.
    QVERIFY(keysDelivered());
    QTRY_COMPARE(window->txtNotepad->text(), text);
    QCOMPARE(other->text(), field);
    QCOMPARE(QApplication::focusWidget() == editor(), focusOnText);
}

QTEST_MAIN(tst_EditCommands)
#include "tst_editcommands.moc"
