/*
 * Sends key, mouse, wheel, drop and input-method events to a TextView and reads back its text,
 * caret, selection, scroll position and rows. init() gives each test a new view, shown and
 * focused, and an empty clipboard; cleanup() deletes the view. Texts are set through the document,
 * as a program would, so the view has to follow changes it didn't make. The wrapping tests take
 * one QTextLayout over the whole line as the reference for the view's rows. Positions are UTF-16
 * units from the start of the text, with CR LF counting as two.
 */
#include "textarea/TextView.h"

#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QtTest>

using namespace textarea;
using namespace Qt::StringLiterals;

class tst_TextView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingEnterBackspaceAndDeleteEditTheText();
    void wordMovesAndShiftSelect();
    void upAndDownKeepTheColumnAcrossWrappedRows();
    void undoAndRedoTakeTypedWordsAsSteps();
    void caretNeverLandsWithinASurrogatePairOrACrLf();
    void pasteTakesTheDocumentsBreaks();
    void copiedTextGoesOutWithOneNewlinePerBreak();
    void pasteWithNothingToPasteDoesNothing_data();
    void pasteWithNothingToPasteDoesNothing();
    void droppedTextIsInsertedAndADroppedFileRefused();
    void readOnlyRefusesChangesButSelectsAndCopies();
    void overwriteModeReplacesTheCharacterAhead();
    void alignmentMovesWhereRowsAreDrawn();
    void ctrlWheelKeepsTheFont();
    void shortcutOverrideClaimsEditingKeysButTheReservedOnes();
    void altWithALetterIsLeftToTheWindowsMenus();
    void aNewTextForgetsTheColumnUpAndDownKept();
    void contextMenuEnablesWhatApplies();
    void inputMethodCommitsAndReportsTheSurroundingText();
    void mouseClicksPlaceTheCaretAndSelectWordsAndLines();
    void wrapOfALongLineEqualsOneWholeLayout_data();
    void wrapOfALongLineEqualsOneWholeLayout();
    void pageKeysAndCtrlEndScrollTheCaretIntoView();
    void rowsOfALongLineAreThoseOfTheWholeLineAfterEveryJump_data();
    void rowsOfALongLineAreThoseOfTheWholeLineAfterEveryJump();
    void draggingOutOfTheViewScrollsAndSelects();
    void resizingKeepsTheTopRow();
    void aTenMegabyteLineTakesAKeyInTheMiddle();
    void changesFromOutsideMoveTheSelectionWithItsText();
    void anEditPlacesTheCaretOnce_data();
    void anEditPlacesTheCaretOnce();

private:
    void setText(const QString &text);
    QString text() const { return view->document()->storage().text(); }

    // Has no parent, so cleanup() must delete it. It is null between tests.
    TextView *view = nullptr;
};

void tst_TextView::init()
{
    view = new TextView;
    view->resize(400, 300);
    view->show();
    // The view is waited for before it gets the focus, since the tests send it keys and ask for
    // caret rectangles of a laid-out view.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setFocus();
    // The clipboard outlives the view, and what a former test copied would change what paste and
    // the context menu do in the next.
    QGuiApplication::clipboard()->clear();
}

void tst_TextView::cleanup()
{
    delete view;
    view = nullptr;
}

void tst_TextView::setText(const QString &text)
{
    // Replaces the whole text, which also puts the caret at 0 and drops the selection.
    view->document()->setText(text);
}

void tst_TextView::typingEnterBackspaceAndDeleteEditTheText()
{
    QTest::keyClicks(view, u"abc"_s);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, u"d"_s);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(text(), u"abc\r\nd\t"_s); // Enter types the document's break, Tab a tab
    QCOMPARE(view->caretPosition(), 7);

    // Three presses take the tab, the "d" and then the CR LF, which is two units but one character
    // to the caret.
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(text(), u"abc"_s); // the CR LF went whole
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(text(), u"bc"_s);

    // The new break holds for what is typed from here on. The keypad's Enter is used this time,
    // and Return above; both must type a break.
    view->document()->setLineBreak(u"\n"_s);
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(text(), u"\nbc"_s);
}

void tst_TextView::wordMovesAndShiftSelect()
{
    setText(u"one two, three\r\nfour"_s);
    view->setCaretPosition(0);
    // Stops here are 4, 7, 9 and 16. A move right from a word passes the blanks after it, but
    // punctuation is a stop of its own: from "two" it ends before the comma, and the next one
    // passes the comma and the blank together.
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), 4);
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), u"two"_s);
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), u"two, "_s);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), u"two, t"_s);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->caretPosition(), 10); // collapsed to the selection's end
    QTest::keyClick(view, Qt::Key_End);
    // At the line's end, at 14, the break counts as one step to 16. Going left, it takes one step
    // back to 14 and another to the start of "three" at 9.
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), 16); // over the break
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), 14);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), 9);

    QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(text(), u"one twothree\r\nfour"_s); // the punctuation and blank before the word
    // The caret is now at 7, and the deletion ends at the line's end: "three" goes and the break
    // stays.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(text(), u"one two\r\nfour"_s);
}

void tst_TextView::upAndDownKeepTheColumnAcrossWrappedRows()
{
    setText(u"abcdefghij\r\nab\r\nabcdefghij"_s);
    // The lines start at 0, 12 and 16. Column 8 of the first is kept while the caret stands at 14,
    // the end of the short line, and gives 16 + 8 = 24 on the third.
    view->setCaretPosition(8);
    const qreal x = view->caretRect(8).x();
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->caretPosition(), 14); // the short line's end
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->caretPosition(), 24); // the column again
    // What is kept is a horizontal place, not a count of characters, so the x coordinates are
    // compared as well.
    QCOMPARE(view->caretRect(24).x(), x);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(view->anchorPosition(), 24);
    QCOMPARE(view->caretPosition(), 14);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->caretPosition(), text().size()); // past the last row: the end

    // Within one wrapped line, rows are visual.
    setText(QString(400, u'm'));
    view->setCaretPosition(3);
    QTest::keyClick(view, Qt::Key_Down);
    const auto rows = view->visualRows(0);
    QVERIFY(rows.size() > 2);
    // A row is a pair of start and length. The letters are the same width, so the third column of
    // one row is the third column of the next.
    QCOMPARE(view->caretPosition(), rows[1].first + 3);
    QTest::keyClick(view, Qt::Key_End);
    QVERIFY(view->caretPosition() <= rows[1].first + rows[1].second);
}

void tst_TextView::undoAndRedoTakeTypedWordsAsSteps()
{
    QTest::keyClicks(view, u"hello world"_s);
    // A typed run is split before the blank, so the first undo takes " world" and the next one
    // "hello". Redo brings the steps back one at a time, with Ctrl+Shift+Z or Ctrl+Y.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), u"hello"_s);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(text(), u"hello world"_s);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QString());
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(text(), u"hello"_s);

    // A caret move ends the step that typing fills.
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, u"ab"_s);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, u"cd"_s);
    QCOMPARE(text(), u"helloacdb"_s);
    // "cd" was typed after the caret moved and is a step of its own, so "ab" stays. The caret goes
    // back to 6, where "cd" was typed.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), u"helloab"_s);
    QCOMPARE(view->caretPosition(), 6);
}

void tst_TextView::caretNeverLandsWithinASurrogatePairOrACrLf()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    setText(u"a"_s + emoji + u"b\r\nc"_s); // a, pair at 1-2, b at 3, CR LF at 4-5, c at 6
    view->setCaretPosition(0);
    QList<qsizetype> right;
    // The sixth press is made at the text's end and must leave the caret at 7. The steps from 1 to
    // 3 and from 4 to 6 pass the pair and the CR LF whole.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(view, Qt::Key_Right);
        right.append(view->caretPosition());
    }
    QCOMPARE(right, (QList<qsizetype>{1, 3, 4, 6, 7, 7}));
    QList<qsizetype> left;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(view, Qt::Key_Left);
        left.append(view->caretPosition());
    }
    QCOMPARE(left, (QList<qsizetype>{6, 4, 3, 1, 0}));

    // Positions set from code are held to the same rule as keys: 2 lies within the pair and
    // becomes 1, 5 lies within the CR LF and becomes 4.
    view->setCaretPosition(2);
    QCOMPARE(view->caretPosition(), 1);
    view->setSelection(5, 2);
    QCOMPARE(view->anchorPosition(), 4);
    QCOMPARE(view->caretPosition(), 1);
    view->setCaretPosition(3);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), emoji);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(text(), u"ab\r\nc"_s);
}

void tst_TextView::pasteTakesTheDocumentsBreaks()
{
    setText(u"[]"_s);
    view->setCaretPosition(1);
    QGuiApplication::clipboard()->setText(u"one\ntwo\rthree\r\n"_s);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // LF, CR and CR LF each become the document's CR LF. The paste is 5 + 5 + 7 = 17 units long,
    // which puts the caret at 18.
    QCOMPARE(text(), u"[one\r\ntwo\r\nthree\r\n]"_s);
    QCOMPARE(view->caretPosition(), 18);

    // Shift+Insert pastes, Ctrl+Insert copies and Shift+Delete cuts, on every platform.
    view->setSelection(1, 4);
    QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"one"_s);
    // The cut takes the word and leaves the clipboard with the same "one", which the last paste
    // then puts before the bracket.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(text(), u"[\r\ntwo\r\nthree\r\n]"_s);
    view->setCaretPosition(text().size() - 1);
    QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(text(), u"[\r\ntwo\r\nthree\r\none]"_s);
}

void tst_TextView::copiedTextGoesOutWithOneNewlinePerBreak()
{
    // Pieces of three bytes, so CR LF pairs fall across pieces too.
    TextStorage::setPieceBytes(3);
    const QString high(QChar(0xD83D));
    setText(u"one\r\ntwo\rthree\n\r\n\r\rfour"_s + high + u"\r"_s);
    // Put back before the first check, since a failed check returns at once and would leave the
    // small size to later tests. The text is already built in small pieces.
    TextStorage::setPieceBytes(TextStorage::defaultPieceBytes);
    view->selectAll();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Another program's bytes are UTF-8, where a lone surrogate has no form.
    const QByteArray bytes("one\ntwo\nthree\n\n\n\nfour\xEF\xBF\xBD\n");
    QCOMPARE(copied->data(u"text/plain"_s), bytes);
    QCOMPARE(copied->data(u"text/plain;charset=utf-8"_s), bytes);
    // Within the program the text is handed over as a QString, so here the lone surrogate
    // survives.
    QCOMPARE(copied->text(), u"one\ntwo\nthree\n\n\n\nfour"_s + high + u"\n"_s);

    // Pasted back, the breaks become the document's again.
    view->setCaretPosition(0);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // The pasted half has the document's breaks throughout, while the text that was there keeps
    // its mixed ones: a paste doesn't rewrite what surrounds it.
    QCOMPARE(text(), u"one\r\ntwo\r\nthree\r\n\r\n\r\n\r\nfour"_s + high + u"\r\none\r\ntwo\rthree\n\r\n\r\rfour"_s
                         + high + u"\r"_s);
}

void tst_TextView::pasteWithNothingToPasteDoesNothing_data()
{
    QTest::addColumn<int>("clipboard");
    QTest::newRow("empty clipboard") << 0;
    QTest::newRow("mime data without text") << 1;
    QTest::newRow("only a file's link") << 2;
    QTest::newRow("no mime data at all") << 3;
}

void tst_TextView::pasteWithNothingToPasteDoesNothing()
{
    // Case 0 sets nothing and relies on init() having cleared the clipboard.
    QFETCH(int, clipboard);
    setText(u"kept"_s);
    view->setCaretPosition(2);
    if (clipboard == 1) {
        auto *data = new QMimeData;
        data->setData(u"application/octet-stream"_s, "x");
        // The clipboard takes ownership of the data, so it isn't deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    } else if (clipboard == 2) {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(u"/tmp/file.txt"_s)});
        QGuiApplication::clipboard()->setMimeData(data);
    } else if (clipboard == 3) {
        QGuiApplication::clipboard()->setMimeData(nullptr);
    }
    // The key and the direct call are tried one after the other, since the call doesn't pass
    // through the key handling.
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    view->paste();
    QCOMPARE(text(), u"kept"_s);
    QCOMPARE(view->caretPosition(), 2);
    // The menu belongs to whoever asked for it, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(view->createStandardContextMenu());
    QVERIFY(!menu->findChild<QAction *>(u"paste"_s)->isEnabled());
}

void tst_TextView::droppedTextIsInsertedAndADroppedFileRefused()
{
    setText(u"0123456789"_s);
    // caretRect() is in the viewport's coordinates, and the viewport is where the events below are
    // sent.
    const QPointF at = view->caretRect(5).center();
    // The drop is sent even when the drag was refused on entering, so the drop has to be refused
    // on its own account. Either event being accepted counts as taken.
    const auto drop = [&](QMimeData *data) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
        return enter.isAccepted() || dropped.isAccepted();
    };

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(u"/tmp/dropped.txt"_s)});
    QVERIFY(!drop(&file));
    QMimeData fileWithText;
    fileWithText.setUrls({QUrl::fromLocalFile(u"/tmp/dropped.txt"_s)});
    // A link that comes with its path as text must be refused as well, not inserted as words.
    fileWithText.setText(u"/tmp/dropped.txt"_s);
    QVERIFY(!drop(&fileWithText));
    QCOMPARE(text(), u"0123456789"_s);

    QMimeData words;
    words.setText(u"ab\ncd"_s);
    QVERIFY(drop(&words));
    QCOMPARE(text(), u"01234ab\r\ncd56789"_s);
    // The dropped text gets the document's break and ends up selected, and a single undo takes it
    // away.
    QCOMPARE(view->selectedText(), u"ab\r\ncd"_s);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), u"0123456789"_s);
}

void tst_TextView::readOnlyRefusesChangesButSelectsAndCopies()
{
    setText(u"fixed text"_s);
    view->setReadOnly(true);
    view->setCaretPosition(0);
    QGuiApplication::clipboard()->setText(u"pasted"_s);
    // These keys and the paste must do nothing, yet the word selection after them must work from
    // the caret at 0, which shows that none of them moved it.
    QTest::keyClicks(view, u"xy"_s);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), u"fixed "_s);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Backspace);
    QInputMethodEvent composed;
    composed.setCommitString(u"é"_s);
    QCoreApplication::sendEvent(view, &composed);
    QCOMPARE(text(), u"fixed text"_s);
    // Ctrl+X must not copy either: the clipboard still holds what was put there before.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"pasted"_s);

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"fixed "_s);
    // An input method is told that there is nothing to compose into, while the caret is still
    // placed so that the text can be selected with keys.
    QVERIFY(!view->inputMethodQuery(Qt::ImEnabled).toBool());
    QVERIFY(!view->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!view->caretRect(view->caretPosition()).isNull());

    // The keys that would change the text are left to the window's shortcuts.
    QKeyEvent undo(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &undo);
    QVERIFY(!undo.isAccepted());
}

void tst_TextView::overwriteModeReplacesTheCharacterAhead()
{
    setText(u"abc\r\nd"_s);
    view->setOverwriteMode(true);
    view->setCaretPosition(1);
    // "X" and "Y" replace "b" and "c". "Z" meets the line's end, where there is nothing to replace
    // but the break, so it is inserted.
    QTest::keyClicks(view, u"XYZ"_s);
    QCOMPARE(text(), u"aXYZ\r\nd"_s); // at the line's end it types on, the break stays
    // One undo takes back all three letters and brings back both that they replaced.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), u"abc\r\nd"_s);
    view->setOverwriteMode(false);
    view->setCaretPosition(1);
    QTest::keyClicks(view, u"X"_s);
    QCOMPARE(text(), u"aXbc\r\nd"_s);
}

void tst_TextView::alignmentMovesWhereRowsAreDrawn()
{
    setText(u"ab\r\nsome longer line"_s);
    const qreal width = view->viewport()->width();
    const qreal left = view->caretRect(0).x();
    QVERIFY(left < width / 10);
    view->setAlignment(1);
    // Alignment 1 puts the row's end at the right edge: "ab" ends at position 2, and its start is
    // past the middle as well.
    const qreal right = view->caretRect(2).x();
    QVERIFY2(right > width * 9 / 10, qPrintable(QString::number(right)));
    QVERIFY(view->caretRect(0).x() > width / 2);
    view->setAlignment(2);
    // A row's centre is half way between its first and last caret place. With alignment 2 the rows
    // of 2 and of 16 characters must share one centre, near the viewport's.
    const qreal centreOfShort = (view->caretRect(0).x() + view->caretRect(2).x()) / 2;
    const qreal centreOfLong = (view->caretRect(4).x() + view->caretRect(20).x()) / 2;
    QVERIFY(qAbs(centreOfShort - centreOfLong) < 2);
    QVERIFY(qAbs(centreOfShort - width / 2) < 6);
    view->setAlignment(0);
    QCOMPARE(view->caretRect(0).x(), left);
}

void tst_TextView::ctrlWheelKeepsTheFont()
{
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(u"line %1"_s.arg(i));
    setText(lines.join(u"\r\n"_s));
    const QFont font = view->font();
    const QPointF at(50, 50);
    // The arguments after the two positions are the scroll in pixels, left empty, and the angle,
    // where 120 is one notch. With Ctrl held, the font must not grow.
    QWheelEvent zoom(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &zoom);
    QCOMPARE(view->font(), font);
    QCOMPARE(view->topPosition(), 0);

    QWheelEvent down(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &down);
    QCOMPARE(view->font(), font);
    // A notch scrolls the wheel's lines (the text's first row has a margin above it).
    const int notch = QApplication::wheelScrollLines();
    QVERIFY(view->topPosition() == text().indexOf(u"line %1"_s.arg(notch))
            || view->topPosition() == text().indexOf(u"line %1"_s.arg(notch - 1)));
}

void tst_TextView::shortcutOverrideClaimsEditingKeysButTheReservedOnes()
{
    // Qt sends a ShortcutOverride before it tries its shortcuts. A widget that accepts it gets the
    // key as an ordinary press; if it ignores it, a shortcut of the window may take the key.
    const auto claims = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &typed = {}) {
        QKeyEvent event(QEvent::ShortcutOverride, key, modifiers, typed);
        QCoreApplication::sendEvent(view, &event);
        return event.isAccepted();
    };
    QVERIFY(claims(Qt::Key_Z, Qt::ControlModifier));
    QVERIFY(claims(Qt::Key_X, Qt::ControlModifier));
    QVERIFY(claims(Qt::Key_Delete, Qt::NoModifier));
    QVERIFY(claims(Qt::Key_Home, Qt::NoModifier));
    QVERIFY(claims(Qt::Key_A, Qt::NoModifier, u"a"_s));
    QVERIFY(!claims(Qt::Key_F5, Qt::NoModifier));
    QVERIFY(!claims(Qt::Key_S, Qt::ControlModifier));

    // A reserved key is left to the window although the view could handle it. Ctrl+Z isn't in the
    // list and is still claimed.
    view->setReservedShortcuts({Qt::ControlModifier | Qt::Key_X, Qt::ControlModifier | Qt::Key_C,
                                Qt::ControlModifier | Qt::Key_V, Qt::ControlModifier | Qt::Key_A});
    QVERIFY(!claims(Qt::Key_X, Qt::ControlModifier));
    QVERIFY(!claims(Qt::Key_C, Qt::ControlModifier));
    QVERIFY(!claims(Qt::Key_V, Qt::ControlModifier));
    QVERIFY(!claims(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(claims(Qt::Key_Z, Qt::ControlModifier));
    // Not claimed, the key still works when it arrives as a key press.
    setText(u"all"_s);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectedText(), u"all"_s);
}

void tst_TextView::altWithALetterIsLeftToTheWindowsMenus()
{
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(u"&File"_s);
    file->addAction(u"&New"_s);
    int shortcuts = 0;
    QAction *alt = window.addAction(u"Go"_s);
    alt->setShortcut(Qt::AltModifier | Qt::Key_G);
    connect(alt, &QAction::triggered, this, [&] { ++shortcuts; });
    // A second view is made because the test needs a window with a menu bar around it. The window
    // owns it once it is the central widget.
    auto *area = new TextView;
    window.setCentralWidget(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    area->setFocus();
    area->document()->setText(u"text"_s);

    QTest::keyClick(area, Qt::Key_G, Qt::AltModifier);
    QCOMPARE(shortcuts, 1);
    QTest::keyClick(area, Qt::Key_Q, Qt::AltModifier); // no menu has it: nothing typed either
    QTest::keyClick(area, Qt::Key_F, Qt::AltModifier);
    // The menu is opened through the event loop, so the check is repeated until it shows. It is
    // hidden again because an open menu takes the keys.
    QTRY_VERIFY(file->isVisible());
    file->hide();
    QCOMPARE(area->document()->storage().text(), u"text"_s);

    // Ctrl with Alt is AltGr, which types.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, u'@');
    QCOMPARE(area->document()->storage().text(), u"@text"_s);
}

void tst_TextView::aNewTextForgetsTheColumnUpAndDownKept()
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(u"line %1 with a few words on it"_s.arg(i));
    setText(lines.join(u"\r\n"_s));
    view->setCaretPosition(lines.first().size());
    QTest::keyClick(view, Qt::Key_Down); // the column far right, kept
    QVERIFY(view->caretRect(view->caretPosition()).left() > 100);

    // Up and Down keep a horizontal place between presses. Setting a new text puts the caret at 0,
    // and the place kept from the old text must go with it.
    setText(lines.join(u"\r\n"_s)); // as File > Open does: the whole text replaced
    QCOMPARE(view->caretPosition(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    // Were the old column still in force, the caret would land far along a line and have letters
    // before it. At column 0 it stands right after a CR LF.
    const qsizetype caret = view->caretPosition();
    QVERIFY(caret > 0);
    QCOMPARE(text().mid(caret - 2, 2), u"\r\n"_s); // at a line's start, the column of the caret at 0
}

void tst_TextView::contextMenuEnablesWhatApplies()
{
    const auto enabled = [&] {
        // A new menu is built for each call, since it shows the state at the time it was made. The
        // names come in the menu's order, so the lists below check the order too.
        std::unique_ptr<QMenu> menu(view->createStandardContextMenu());
        QStringList names;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                names.append(action->objectName());
        }
        return names;
    };
    QCOMPARE(enabled(), QStringList());
    QTest::keyClicks(view, u"word"_s);
    QCOMPARE(enabled(), (QStringList{u"undo"_s, u"selectAll"_s}));
    view->setSelection(0, 2);
    QGuiApplication::clipboard()->setText(u"x"_s);
    QCOMPARE(enabled(), (QStringList{u"undo"_s, u"cut"_s, u"copy"_s, u"paste"_s, u"delete"_s, u"selectAll"_s}));
    // Undo empties the text, so there is nothing left to select, cut or copy. Redo is possible,
    // and paste stays because the clipboard still holds "x".
    view->undo();
    QCOMPARE(enabled(), (QStringList{u"redo"_s, u"paste"_s}));
    setText(u"word"_s);
    view->setReadOnly(true);
    view->selectAll();
    // Copying is all that is left: the view is read-only and the whole text is already selected.
    QCOMPARE(enabled(), QStringList{u"copy"_s});

    std::unique_ptr<QMenu> menu(view->createStandardContextMenu());
    view->setReadOnly(false);
    // Built again now that the view can be edited. The selection is still the whole text, so
    // "delete" empties it.
    menu.reset(view->createStandardContextMenu());
    menu->findChild<QAction *>(u"delete"_s)->trigger();
    QCOMPARE(text(), QString());
}

void tst_TextView::inputMethodCommitsAndReportsTheSurroundingText()
{
    setText(u"first\r\nsecond line"_s);
    // The second line starts at 7, so 13 is right after "second".
    view->setCaretPosition(13);
    QInputMethodEvent preedit(u"e"_s, {});
    QCoreApplication::sendEvent(view, &preedit);
    QCOMPARE(text(), u"first\r\nsecond line"_s); // composing changes nothing yet
    QInputMethodEvent commit;
    commit.setCommitString(u"é"_s);
    QCoreApplication::sendEvent(view, &commit);
    QCOMPARE(text(), u"first\r\nsecondé line"_s);

    // The surrounding text is the caret's line without its break. The caret is at 14 in the text
    // and 14 - 7 = 7 in that line, and the two queries must not be mixed up.
    QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(), u"secondé line"_s);
    QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
    QCOMPARE(view->inputMethodQuery(Qt::ImAbsolutePosition).toInt(), 14);
    QVERIFY(view->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRectF caret = view->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    QVERIFY(caret.height() > 0);
    QVERIFY(view->rect().contains(caret.center().toPoint()));

    // A replacement around the caret, as a dead key's or a phonetic input's.
    QInputMethodEvent replace;
    // Replaces one unit that starts one before the caret: the "é" at 13 goes and "E" takes its
    // place.
    replace.setCommitString(u"E"_s, -1, 1);
    QCoreApplication::sendEvent(view, &replace);
    QCOMPARE(text(), u"first\r\nsecondE line"_s);
}

void tst_TextView::mouseClicksPlaceTheCaretAndSelectWordsAndLines()
{
    setText(u"alpha beta gamma\r\nsecond line"_s);
    QWidget *area = view->viewport();
    // Position 8 is in the middle of "beta", which spans 6 to 9.
    const QPoint inBeta = view->caretRect(8).center().toPoint();
    QTest::mouseClick(area, Qt::LeftButton, {}, inBeta);
    QCOMPARE(view->caretPosition(), 8);
    QTest::mouseDClick(area, Qt::LeftButton, {}, inBeta);
    QCOMPARE(view->selectedText(), u"beta"_s);
    // A click soon after a double click counts as the third and takes the whole line, with its
    // break.
    QTest::mouseClick(area, Qt::LeftButton, {}, inBeta);
    QCOMPARE(view->selectedText(), u"alpha beta gamma\r\n"_s); // the third click

    // Waits until the former clicks no longer count; otherwise the next one would go on with the
    // series instead of placing the caret.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(area, Qt::LeftButton, {}, inBeta);
    const QPoint inSecond = view->caretRect(20).center().toPoint();
    // The anchor stays at 8, where the last plain click put it, and the selection runs on over the
    // break to 20.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, inSecond);
    QCOMPARE(view->selectedText(), u"ta gamma\r\nse"_s);

    QTest::mousePress(area, Qt::LeftButton, {}, view->caretRect(0).center().toPoint());
    // A move has no button of its own, so the first button argument is NoButton and the held left
    // button goes in the second. Without that, the view couldn't tell a drag from a plain move.
    QMouseEvent move(QEvent::MouseMove, view->caretRect(5).center(), view->mapToGlobal(view->caretRect(5).center()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, view->caretRect(5).center().toPoint());
    QCOMPARE(view->selectedText(), u"alpha"_s);
}

void tst_TextView::wrapOfALongLineEqualsOneWholeLayout_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QString prose;
    for (int i = 0; prose.size() < 30'000; ++i)
        prose += u"word%1 "_s.arg(i % 97);
    // The digits have no blanks, so rows must break within the run, where prose breaks at its
    // blanks. The product is unsigned and wraps round without harm; each turn adds one to three
    // digits.
    QString hex;
    for (int i = 0; hex.size() < 30'000; ++i)
        hex += QString::number(i * 2654435761u % 4096, 16);
    for (const int width : {250, 517, 900}) {
        QTest::addRow("prose at %d", width) << prose << width;
        QTest::addRow("hex digits at %d", width) << hex << width;
    }
}

void tst_TextView::wrapOfALongLineEqualsOneWholeLayout()
{
    QFETCH(QString, line);
    QFETCH(int, width);
    view->resize(width, 300);
    setText(line + u"\r\nnext"_s);
    // Given the view's own font and viewport so that widths are measured alike. The wrap mode and
    // the width below must match the view's too, or the rows would differ for that reason.
    QTextLayout whole(line, view->font(), view->viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    whole.setTextOption(option);
    whole.beginLayout();
    QList<QPair<qsizetype, qsizetype>> expected;
    // Each row starts where the one before it ended, which is known once its width is set.
    // createLine() gives an invalid row when the text is used up.
    for (QTextLine row = whole.createLine(); row.isValid(); row = whole.createLine()) {
        row.setLineWidth(view->wrapWidth());
        expected.append({row.textStart(), row.textLength()});
    }
    whole.endLayout();
    QCOMPARE(view->visualRows(0), expected);
    // The second line starts after the first and its CR LF, so at size + 2, and "next" is four
    // units long.
    QCOMPARE(view->visualRows(1), (QList<QPair<qsizetype, qsizetype>>{{line.size() + 2, 4}}));
}

void tst_TextView::pageKeysAndCtrlEndScrollTheCaretIntoView()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(u"line %1"_s.arg(i));
    setText(lines.join(u"\r\n"_s));
    view->setCaretPosition(0);
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(view->topPosition() > 0);
    QVERIFY(!view->caretRect(view->caretPosition()).isNull());
    // Kept so that the jump to the middle can be told from a view still standing one page down.
    const qsizetype top = view->topPosition();
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(view->topPosition(), 0);
    QCOMPARE(view->caretPosition(), 0);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->caretPosition(), text().size());
    const QRectF caret = view->caretRect(view->caretPosition());
    QVERIFY(!caret.isNull());
    QVERIFY(caret.bottom() <= view->viewport()->height());
    // The bottom of the caret must be within two row heights of the viewport's, so the end isn't
    // shown somewhere in mid-view with empty space under it.
    QVERIFY(caret.bottom() > view->viewport()->height() - 2 * caret.height()); // the last row at the bottom
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

    // Dragging the bar to the middle shows that part of the text.
    const int middle = view->verticalScrollBar()->maximum() / 2;
    view->verticalScrollBar()->setValue(middle);
    QVERIFY(view->topPosition() <= middle);
    QVERIFY(view->topPosition() > middle - 12); // the row that shows it
    QVERIFY(view->topPosition() != top);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->topPosition(), 0);
}

void tst_TextView::rowsOfALongLineAreThoseOfTheWholeLineAfterEveryJump_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("jump");
    for (const QString kind : {u"words"_s, u"hex digits"_s}) {
        for (const QString jump : {u"Ctrl+End"_s, u"PageUp from the end"_s, u"PageDown from the start"_s,
                                   u"the bar to the middle"_s, u"the wheel up from the end"_s})
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(jump)) << kind << jump;
    }
}

void tst_TextView::rowsOfALongLineAreThoseOfTheWholeLineAfterEveryJump()
{
    QFETCH(QString, kind);
    QFETCH(QString, jump);
    QString line;
    for (unsigned i = 0; line.size() < 200'000; ++i)
        line += kind == u"words" ? u"word%1 "_s.arg(i * 2654435761u % 997) : QString::number(i * 2654435761u, 16);
    view->resize(517, 300);
    setText(line);
    // One layout of the whole line, once for each kind.
    static QHash<QString, QList<QPair<qsizetype, qsizetype>>> wholeRows;
    if (!wholeRows.contains(kind)) {
        QTextLayout whole(line, view->font(), view->viewport());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        whole.setTextOption(option);
        whole.beginLayout();
        for (QTextLine row = whole.createLine(); row.isValid(); row = whole.createLine()) {
            row.setLineWidth(view->wrapWidth());
            wholeRows[kind].append({row.textStart(), row.textLength()});
        }
        whole.endLayout();
    }
    // The reference stays good as long as nothing is added to the hash, and nothing is from here
    // on.
    const QList<QPair<qsizetype, qsizetype>> &expected = wholeRows[kind];

    if (jump == u"Ctrl+End") {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    } else if (jump == u"PageUp from the end") {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // Many single pages rather than one jump, so that a row start that went wrong on the way
        // would be carried along and show at the end.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(view, Qt::Key_PageUp);
    } else if (jump == u"PageDown from the start") {
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(view, Qt::Key_PageDown);
    } else if (jump == u"the bar to the middle") {
        // repaint() draws at once, so the maximum read next belongs to a view that has been drawn.
        view->viewport()->repaint();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        // Moving the bar doesn't move the caret. It is put on the top row so that the keys tried
        // at the end start from there; the wheel case does the same.
        view->setCaretPosition(view->topPosition());
    } else {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 40; ++i) {
            QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
        }
        view->setCaretPosition(view->topPosition());
    }
    QVERIFY(view->topPosition() > 0);

    // Every row shown is the whole line's, in order from the top.
    qsizetype index = 0;
    // If the top isn't the start of a row in the reference, the search runs to the end and the
    // check below fails.
    for (; index < expected.size() && expected[index].first != view->topPosition(); ++index) {
    }
    QVERIFY2(index < expected.size(), "the top is a row start of the whole line");
    std::optional<Row> row = view->rowLayout().rowAt(view->topPosition());
    // Stops after 20 rows or when there is no next one, as happens soon after a jump to the end.
    for (int shown = 0; shown < 20 && row; ++shown, ++index, row = view->rowLayout().next(*row))
        QCOMPARE((QPair<qsizetype, qsizetype>{row->start(), row->length()}), expected[index]);

    // Up, Home and End go by those rows.
    const auto rowOf = [&](qsizetype position) {
        qsizetype i = 0;
        while (i + 1 < expected.size() && expected[i + 1].first <= position)
            ++i;
        return expected[i];
    };
    for (int up = 0; up < 3; ++up) {
        const auto before = rowOf(view->caretPosition());
        QTest::keyClick(view, Qt::Key_Up);
        const auto now = rowOf(view->caretPosition());
        // The caret's new row must end where the old one began, so Up went up by exactly one row
        // of the reference.
        QCOMPARE(now.first + now.second, before.first);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->caretPosition(), now.first);
        QTest::keyClick(view, Qt::Key_End);
        const qsizetype end = now.first + now.second;
        // `end` is also the start of the next row, and a caret there would be shown on that one.
        // For a row from 100 with length 70, End goes to 169.
        QCOMPARE(view->caretPosition(), end - 1); // before the blank it wrapped at, or its last digit
        QCOMPARE(rowOf(view->caretPosition()), now);
    }
}

void tst_TextView::draggingOutOfTheViewScrollsAndSelects()
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(u"row %1"_s.arg(i));
    setText(lines.join(u"\r\n"_s));
    QWidget *area = view->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, view->caretRect(0).center().toPoint());
    const QPointF below(20, area->height() + 30);
    // One move is sent, to a point 30 pixels below the viewport, and no more after it. Scrolling
    // and selecting must then go on by themselves while the button is held.
    QMouseEvent move(QEvent::MouseMove, below, area->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    const qsizetype first = view->caretPosition();
    QTRY_VERIFY(view->topPosition() > 0);
    // The caret must pass the place it had right after the move, so the selection grows with the
    // scrolling.
    QTRY_VERIFY(view->caretPosition() > first);
    QTest::mouseRelease(area, Qt::LeftButton, {}, below.toPoint());
    const qsizetype top = view->topPosition();
    QTest::qWait(200);
    QCOMPARE(view->topPosition(), top); // the button up, scrolling stops
    QCOMPARE(view->anchorPosition(), 0);
    QVERIFY(!view->caretRect(view->caretPosition()).isNull());
}

void tst_TextView::resizingKeepsTheTopRow()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(u"a line of some words, number %1, long enough to wrap in a narrow view"_s.arg(i));
    setText(lines.join(u"\r\n"_s));
    // The comma after the number makes this match the line numbered 1000 alone.
    const qsizetype line = text().indexOf(u"a line of some words, number 1000,"_s);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // Coming from the end, the view scrolls up just far enough, which leaves the line at the top.
    view->setCaretPosition(line); // above the view: its row comes to the top
    QCOMPARE(view->topPosition(), line);
    // Narrowing wraps the lines above as well, so many more rows lie above the top than before.
    // The top must stay on the same text, not the same row number.
    view->resize(250, 300);
    QCOMPARE(view->topPosition(), line);
    // Makes sure that the narrow width really wraps the line; otherwise the resize would prove
    // little.
    QVERIFY(view->visualRows(1000).size() > 1);
    view->resize(700, 200);
    QCOMPARE(view->topPosition(), line);
    QVERIFY(!view->caretRect(line).isNull());
}

void tst_TextView::aTenMegabyteLineTakesAKeyInTheMiddle()
{
    // Each row shown is filled: a layout from its start puts the same text on its first row.
    const auto shownRowsAreFilled = [&] {
        const TextStorage &storage = view->document()->storage();
        std::optional<Row> row = view->rowLayout().rowAt(view->topPosition());
        for (int shown = 0; shown < 15 && row && !row->isLastOfLine(); ++shown, row = view->rowLayout().next(*row)) {
            // Gives the row's text and more than as much again, so that the layout can't run
            // short. If the view had ended a row early, this layout would put more on it. The last
            // row is left out, as it may be short by right.
            QTextLayout alone(storage.text(row->start(), 3 * row->length() + 16), view->font(), view->viewport());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            alone.setTextOption(option);
            alone.beginLayout();
            QTextLine first = alone.createLine();
            first.setLineWidth(view->wrapWidth());
            alone.endLayout();
            if (first.textLength() != row->length())
                return false;
        }
        return true;
    };
    // One line has a blank in each seventh place; the other is ten million null characters without
    // any blank. The loop's condition is false at once for the null fill, so that one stays
    // unbroken.
    for (const QChar fill : {QChar(u'x'), QChar(0)}) {
        QString line(10'000'000, fill);
        for (qsizetype i = 0; fill == u'x' && i < line.size(); i += 7)
            line[i] = u' ';
        setText(line);
        view->setCaretPosition(5'000'000);
        // A caret rectangle that isn't null shows that the middle of the line was laid out and is
        // in view.
        QVERIFY(!view->caretRect(5'000'000).isNull());
        QTest::keyClicks(view, u"Q"_s);
        QCOMPARE(view->document()->storage().size(), 10'000'001);
        QCOMPARE(view->document()->storage().at(5'000'000), u'Q');
        QCOMPARE(view->caretPosition(), 5'000'001);
        QVERIFY(!view->caretRect(5'000'001).isNull());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->caretPosition(), 10'000'001);
        QVERIFY(!view->caretRect(10'000'001).isNull());
        QVERIFY(shownRowsAreFilled());
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(view->document()->storage().size(), 10'000'000);
        QTest::keyClick(view, Qt::Key_PageUp);
        // The page up must have moved the caret away from the end, and the rows it brought into
        // view must be filled as well.
        QVERIFY(view->caretPosition() < 10'000'000);
        QVERIFY(!view->caretRect(view->caretPosition()).isNull());
        QVERIFY(shownRowsAreFilled());
    }
}

void tst_TextView::changesFromOutsideMoveTheSelectionWithItsText()
{
    setText(u"abcdef"_s);
    view->setSelection(2, 4);
    TextDocument *document = view->document();
    document->insert(0, u"XY"_s);
    QCOMPARE(view->selectedText(), u"cd"_s);
    // "XYabcdef" becomes "bcdef". The selection was 4 to 6 and is now 1 to 3, moved by the three
    // units taken before it.
    document->remove(0, 3); // into the text before the selection
    QCOMPARE(view->anchorPosition(), 1);
    QCOMPARE(view->selectedText(), u"cd"_s);
    // Takes "def" from 2 on. The caret at 3 was within what went, so it falls back to 2, where the
    // removal began, and the anchor before it stays.
    document->remove(2, 3); // over the selection's end
    QCOMPARE(view->anchorPosition(), 1);
    QCOMPARE(view->caretPosition(), 2);
    document->insert(2, u"in"_s); // at the caret: the caret stays before it
    QCOMPARE(view->caretPosition(), 2);

    QStringList lines(500, u"a line"_s);
    setText(lines.join(u"\n"_s));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->topPosition() > 0);
    setText(u"replaced"_s); // a new text shows from its start
    QCOMPARE(view->caretPosition(), 0);
    QCOMPARE(view->topPosition(), 0);
    QVERIFY(!view->hasSelection());
}

void tst_TextView::anEditPlacesTheCaretOnce_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    // Qt keeps the modifiers and the key in separate bits of one number, so the test can take them
    // apart again with KeyboardModifierMask.
    QTest::addColumn<int>("key"); // a key with its modifiers
    QTest::addColumn<QString>("edited");
    // The positions told by caretMoved, in order. One entry means one signal: a view that told of
    // the text change and then again of the caret would give two.
    QTest::addColumn<QList<qsizetype>>("moves");
    QTest::addColumn<int>("selectionChanges");
    // From "abc|def"
    QTest::newRow("a typed letter") << 3 << 3 << int(Qt::Key_X) << u"abcxdef"_s << QList<qsizetype>{4} << 0;
    // Delete, in the next row, leaves the caret at 3 and must tell of it all the same, once.
    QTest::newRow("Backspace") << 3 << 3 << int(Qt::Key_Backspace) << u"abdef"_s << QList<qsizetype>{2} << 0;
    QTest::newRow("Delete, the caret staying") << 3 << 3 << int(Qt::Key_Delete) << u"abcef"_s
                                               << QList<qsizetype>{3} << 0;
    QTest::newRow("Ctrl+Backspace") << 3 << 3 << (Qt::ControlModifier | Qt::Key_Backspace).toCombined() << u"def"_s
                                    << QList<qsizetype>{0} << 0;
    QTest::newRow("Enter") << 3 << 3 << int(Qt::Key_Return) << u"abc\r\ndef"_s << QList<qsizetype>{5} << 0;
    QTest::newRow("Backspace over a selection") << 1 << 4 << int(Qt::Key_Backspace) << u"aef"_s
                                                << QList<qsizetype>{1} << 1;
    // Anchor 4 and caret 1 make a selection from right to left. "bcd" goes, "x" comes in at 1, and
    // the one caret signal tells 2, not 1 and then 2.
    QTest::newRow("a letter over a selection") << 4 << 1 << int(Qt::Key_X) << u"axef"_s << QList<qsizetype>{2}
                                               << 1;
}

void tst_TextView::anEditPlacesTheCaretOnce()
{
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, edited);
    QFETCH(QList<qsizetype>, moves);
    QFETCH(int, selectionChanges);
    setText(u"abcdef"_s);
    view->setSelection(anchor, caret);
    // The spies are made after the text and the selection are set, so they hear what the key does
    // and nothing before it.
    QSignalSpy moved(view, &TextView::caretMoved);
    QSignalSpy selection(view, &TextView::selectionChanged);
    QTest::keyClick(view, Qt::Key(key & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    QCOMPARE(text(), edited);
    QList<qsizetype> told;
    for (const QList<QVariant> &signal : moved)
        told.append(signal.at(0).value<qsizetype>());
    QCOMPARE(told, moves);
    QCOMPARE(view->caretPosition(), moves.back());
    QCOMPARE(selection.size(), selectionChanges);
}

// Widgets need a QApplication, which this macro makes before it runs the tests.
QTEST_MAIN(tst_TextView)
#include "tst_textview.moc"
