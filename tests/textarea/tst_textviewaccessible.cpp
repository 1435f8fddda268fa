/*
 * Reads and edits text areas through Qt's accessible text interfaces and checks the answers
 * against literals or against a second view holding the same text with LF breaks. Events take
 * another way: record, set as the listener once for the run, adds a line per event to the global
 * told, and the tests empty told again right before the change they look at. Accessible offsets
 * count a CR LF as one character while the view's and the document's own positions count it as
 * two, so one place can carry two numbers within a test. Views are owned by the test object and go
 * in cleanup.
 */
#include "textarea/TextView.h"
#include "textarea/TextViewAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <functional>
#include <memory>

using namespace textarea;
using namespace Qt::StringLiterals;

using Action = std::function<void(TextView *)>;
// Test tables store their cells by meta-type, so the callables in the before and change columns
// need one for addColumn and QFETCH.
Q_DECLARE_METATYPE(Action)

namespace {

// What a screen reader is told, one line per event, its text with breaks shown as \n.
QStringList told;

// Works on its own copy of the text. A CR gets a mark of its own instead of passing for a break,
// so a text told with its CR still in it fails the comparison with the expected \n.
QString shown(QString text)
{
    return text.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
}

void record(QAccessibleEvent *event)
{
    // The type says which subclass the event is, and the static casts below rest on that.
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        told << u"insert %1 %2"_s.arg(insert->changePosition()).arg(shown(insert->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        told << u"remove %1 %2"_s.arg(remove->changePosition()).arg(shown(remove->textRemoved()));
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        // Both texts go in with one arg call: with two calls, a %3 inside the removed text would
        // be taken for a place to fill in. An update keeps a line of its own kind, so it can't
        // pass for a removal followed by an insertion.
        told << u"update %1 %2 %3"_s.arg(update->changePosition())
                    .arg(shown(update->textRemoved()), shown(update->textInserted()));
        break;
    }
    case QAccessible::TextCaretMoved:
        told << u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
        break;
    // Other kinds leave no line, so a count of told lines is a count of text and caret events.
    default:
        break;
    }
}

// Leaves the caret lines out and keeps the order of the rest, so the table of changes needn't say
// when the caret was told. Inserted text that itself starts with "caret" isn't lost, since its
// line begins with "insert".
QStringList textEvents()
{
    QStringList changes;
    for (const QString &event : std::as_const(told))
        if (!event.startsWith(u"caret"_s))
            changes << event;
    return changes;
}

// Qt keeps the interface and drops it with the view: callers don't delete it and don't use it
// after cleanup.
QAccessibleTextInterface *textOf(TextView *view)
{
    return QAccessible::queryAccessibleInterface(view)->textInterface();
}

} // namespace

// The text area as screen readers read it over the desktop's accessibility bus: "\n"
// breaks, the toolkit's words, and every change told with the text it removed.
class tst_TextViewAccessible : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: initTestCase runs once, init and cleanup around every row
    // of every test, and a slot ending in _data fills the table for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void aTextOfAnyBreaksReadsAsItsNewlineForm_data();
    void aTextOfAnyBreaksReadsAsItsNewlineForm();
    void aWordIsTheWordWithTheSpaceAfterIt_data();
    void aWordIsTheWordWithTheSpaceAfterIt();
    void caretSelectionAndEditsTakeNewlineOffsets();
    void everyChangeIsToldWithTheTextItRemoved_data();
    void everyChangeIsToldWithTheTextItRemoved();
    void aHugeChangeIsToldByAScreenfulThenTheCaret();
    void roleAndStateAreAnEditableMultiLineText();

private:
    TextView *newView();

    // Held here and not in the test functions, because a failing QCOMPARE returns from the
    // function at once; cleanup still runs then and closes the views.
    std::vector<std::unique_ptr<TextView>> views;
};

void tst_TextViewAccessible::initTestCase()
{
    TextViewAccessible::setListener(record);
}

// Rows that cut or paste leave text on the clipboard, which outlives the views, so it is emptied
// along with the events.
void tst_TextViewAccessible::init()
{
    told.clear();
    QGuiApplication::clipboard()->clear();
}

void tst_TextViewAccessible::cleanup()
{
    views.clear();
}

TextView *tst_TextViewAccessible::newView()
{
    auto *view = new TextView;
    // The vector owns the view from here on; the pointer returned is good until cleanup.
    views.emplace_back(view);
    view->resize(400, 300);
    view->show();
    // Rectangles, screen positions and key presses are wanted from a window that is really up.
    // QVERIFY can't be used here, as it returns without a value from a function that must return a
    // pointer, so a timeout only warns.
    if (!QTest::qWaitForWindowExposed(view))
        qWarning("the view was not shown");
    view->setFocus();
    return view;
}

void tst_TextViewAccessible::aTextOfAnyBreaksReadsAsItsNewlineForm_data()
{
    QTest::addColumn<QString>("text");
    // The test puts a character of two UTF-16 units in place of %1, so the walk over all offsets
    // also asks at the one between its halves. The doubled break gives an empty line.
    const QString lines = u"Hello brave world. It is\n\nsecond, line %1\nThe end."_s;
    QTest::newRow("CR LF") << QString(lines).replace(u"\n"_s, u"\r\n"_s);
    QTest::newRow("lone CR") << QString(lines).replace(u'\n', u'\r');
    // A CR LF followed by a lone CR: three characters for the same two breaks as "\n\n".
    QTest::newRow("mixed") << u"Hello brave world. It is\r\n\rsecond, line %1\nThe end."_s;
}

// Every reading of the accessible text, offset by offset and for each kind of item,
// equals the reading of the same text with LF breaks.
void tst_TextViewAccessible::aTextOfAnyBreaksReadsAsItsNewlineForm()
{
    QFETCH(QString, text);
    TextView *view = newView();
    TextView *lf = newView();
    view->document()->setText(text.arg(u"\U0001F600"_s));
    // CR LF must go first. Were lone CRs replaced before it, each CR LF would become two breaks
    // and the reference would have lines the text lacks.
    lf->document()->setText(QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').arg(u"\U0001F600"_s));
    QAccessibleTextInterface *read = textOf(view);
    QAccessibleTextInterface *expected = textOf(lf);

    const int count = expected->characterCount();
    QCOMPARE(read->characterCount(), count);
    QCOMPARE(read->text(0, -1), expected->text(0, -1));
    QVERIFY(!read->text(0, -1).contains(u'\r'));
    // Accessible rectangles are in screen coordinates and the two windows may stand at different
    // places, so each rectangle is compared relative to its own viewport's corner.
    const QPoint origin = view->viewport()->mapToGlobal(QPoint());
    const QPoint lfOrigin = lf->viewport()->mapToGlobal(QPoint());
    using Reading = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    // The offset equal to the count is asked for as well: no character is there, but the caret can
    // be.
    for (int offset = 0; offset <= count; ++offset) {
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
            // The three readings share one signature, so member pointers take them through the
            // same check.
            for (const Reading reading : {&QAccessibleTextInterface::textAtOffset,
                                          &QAccessibleTextInterface::textBeforeOffset,
                                          &QAccessibleTextInterface::textAfterOffset}) {
                // Set anew for each reading, so offsets left from the one before can't make a
                // comparison pass.
                int start = -1, end = -1, lfStart = -1, lfEnd = -1;
                const QString got = (read->*reading)(offset, type, &start, &end);
                const QString want = (expected->*reading)(offset, type, &lfStart, &lfEnd);
                const QByteArray where = u"offset %1, boundary %2"_s.arg(offset).arg(int(type)).toUtf8();
                QVERIFY2(got == want && start == lfStart && end == lfEnd, where.constData());
            }
        }
        QCOMPARE(read->text(offset, count), expected->text(offset, count));
        const QRect rect = read->characterRect(offset);
        QCOMPARE(rect.translated(-origin), expected->characterRect(offset).translated(-lfOrigin));
        // Only a character with a visible rectangle has a point to ask about. The point is moved
        // from one window to the other by taking off one origin and adding the other.
        if (rect.isValid() && offset < count)
            QCOMPARE(read->offsetAtPoint(rect.center()), expected->offsetAtPoint(rect.center() - origin + lfOrigin));
    }
}

void tst_TextViewAccessible::aWordIsTheWordWithTheSpaceAfterIt_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // "Hello brave  world.\r\n\r\nSecond, line": offsets count each break as one.
    QTest::newRow("start of the text") << 0 << u"Hello "_s << 0 << QString() << u"brave  "_s;
    QTest::newRow("within a word") << 3 << u"Hello "_s << 0 << QString() << u"brave  "_s;
    QTest::newRow("the space after it") << 5 << u"Hello "_s << 0 << QString() << u"brave  "_s;
    QTest::newRow("start of a word") << 6 << u"brave  "_s << 6 << u"Hello "_s << u"world.\n\n"_s;
    QTest::newRow("two spaces") << 12 << u"brave  "_s << 6 << u"Hello "_s << u"world.\n\n"_s;
    // Offset 18 is the full stop, after five letters from 13. The word takes it and the breaks at
    // 19 and 20 along, and so ends at 21, where "Second, " starts.
    QTest::newRow("punctuation and breaks") << 18 << u"world.\n\n"_s << 13 << u"brave  "_s << u"Second, "_s;
    QTest::newRow("on the empty line") << 20 << u"world.\n\n"_s << 13 << u"brave  "_s << u"Second, "_s;
    QTest::newRow("after the breaks") << 21 << u"Second, "_s << 21 << u"world.\n\n"_s << u"line"_s;
    // 33 is the character count, one past the last letter, and still gives the last word, 29 to
    // 33.
    QTest::newRow("end of the text") << 33 << u"line"_s << 29 << u"Second, "_s << QString();
}

void tst_TextViewAccessible::aWordIsTheWordWithTheSpaceAfterIt()
{
    QFETCH(int, offset);
    QFETCH(QString, word);
    QFETCH(int, start);
    QFETCH(QString, before);
    QFETCH(QString, after);
    TextView *view = newView();
    view->document()->setText(u"Hello brave  world.\r\n\r\nSecond, line"_s);
    QAccessibleTextInterface *text = textOf(view);
    int from = -1, to = -1;
    QCOMPARE(text->textAtOffset(offset, QAccessible::WordBoundary, &from, &to), word);
    QCOMPARE(from, start);
    // The length can be added as it is because the word's breaks are single characters, as in the
    // offsets: 13 + 8 for "world.\n\n" is 21.
    QCOMPARE(to, start + word.size());
    QCOMPARE(text->textBeforeOffset(offset, QAccessible::WordBoundary, &from, &to), before);
    QCOMPARE(text->textAfterOffset(offset, QAccessible::WordBoundary, &from, &to), after);
}

void tst_TextViewAccessible::caretSelectionAndEditsTakeNewlineOffsets()
{
    TextView *view = newView();
    view->document()->setText(u"one\r\ntwo\rthree\r\nfour"_s);
    QAccessibleTextInterface *text = textOf(view);
    // The document has 20 characters; its two CR LFs count once each and the lone CR as it is,
    // which leaves 18.
    QCOMPARE(text->characterCount(), 18);

    text->setSelection(0, 2, 9); // "e\ntwo\nt"
    // The view gives the same stretch with the document's own breaks, from position 2 to 10.
    QCOMPARE(view->selectedText(), u"e\r\ntwo\rt"_s);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 9);
    text->setCursorPosition(14); // before "four"
    // Two CR LFs lie before "four" and each adds one to the offset, 14 + 2; the lone CR adds
    // nothing.
    QCOMPARE(view->caretPosition(), 16);
    QCOMPARE(text->cursorPosition(), 14);
    QCOMPARE(told.last(), u"caret 14"_s);
    QCOMPARE(text->selectionCount(), 0);

    // Keys move the caret over a break in one step, and the reader hears it so.
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(told.last(), u"caret 13"_s);
    QTest::keyClick(view, Qt::Key_Left);
    // In document positions the caret went from 16 over the CR LF to 14, then over one letter to
    // 13.
    QCOMPARE(told.last(), u"caret 12"_s);

    QAccessibleEditableTextInterface *editable = QAccessible::queryAccessibleInterface(view)->editableTextInterface();
    // Each edit's offsets are those of the text the edit before it left: once "two" is "2", the
    // last letter of "three" is at 10 and the break at 11.
    editable->replaceText(4, 7, u"2"_s); // "two"
    editable->deleteText(10, 12);        // "three"'s last letter and the break after it
    // The "\n" goes in as CR LF in this document, while the lone CR further on stays what it was.
    editable->insertText(0, u"zero\n"_s);
    QCOMPARE(view->document()->storage().text(), u"zero\r\none\r\n2\rthrefour"_s);
    // The same interface goes on being used, so the deletion has to be refused at the time of the
    // call.
    view->setReadOnly(true);
    editable->deleteText(0, 5);
    QCOMPARE(view->document()->storage().text(), u"zero\r\none\r\n2\rthrefour"_s);
}

void tst_TextViewAccessible::everyChangeIsToldWithTheTextItRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Action>("before"); // not told
    QTest::addColumn<Action>("change");
    QTest::addColumn<QStringList>("events");
    // The actions run after this function has returned, so the lambdas made here hold copies; a
    // reference to a local would dangle. Positions given to at are the view's, with a CR LF as
    // two.
    const auto at = [](qsizetype position) { return [position](TextView *view) { view->setCaretPosition(position); }; };
    const auto keys = [](QString typed) { return [typed](TextView *view) { QTest::keyClicks(view, typed); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return [k, modifiers](TextView *view) { QTest::keyClick(view, k, modifiers); };
    };
    const Action undo = [](TextView *view) { view->undo(); };
    const Action redo = [](TextView *view) { view->redo(); };
    const auto then = [](Action first, Action second) {
        return [first, second](TextView *view) { first(view); second(view); };
    };

    // Position 6, the document's end, is told as 5, as one CR LF lies before it.
    QTest::newRow("typing") << u"ab\r\ncd"_s << Action(at(6)) << Action(keys(u"x"_s)) << QStringList{u"insert 5 x"_s};
    QTest::newRow("Enter") << u"ab\r\ncd"_s << Action(at(1)) << Action(key(Qt::Key_Return))
                           << QStringList{u"insert 1 \\n"_s};
    // One key takes both characters of the CR LF, from 4 back to 2, and the reader hears one break
    // go.
    QTest::newRow("Backspace of a break") << u"ab\r\ncd"_s << Action(at(4)) << Action(key(Qt::Key_Backspace))
                                          << QStringList{u"remove 2 \\n"_s};
    QTest::newRow("Delete") << u"ab\r\ncd"_s << Action(at(1)) << Action(key(Qt::Key_Delete))
                            << QStringList{u"remove 1 b"_s};
    // Four characters are selected, b, CR, LF and c, and three are told.
    QTest::newRow("cut") << u"ab\r\ncd"_s << Action([](TextView *view) { view->setSelection(1, 5); })
                         << Action([](TextView *view) { view->cut(); }) << QStringList{u"remove 1 b\\nc"_s};
    QTest::newRow("paste over a selection")
        << u"ab\r\ncd"_s << Action([](TextView *view) {
               QGuiApplication::clipboard()->setText(u"x\ry"_s);
               view->setSelection(0, 2);
           })
        << Action([](TextView *view) { view->paste(); }) << QStringList{u"remove 0 ab"_s, u"insert 0 x\\ny"_s};
    // Two keys were typed, yet one undo takes both letters, and as one event.
    QTest::newRow("undo of typed text") << u"ab"_s << Action(then(at(2), keys(u"cd"_s))) << undo
                                        << QStringList{u"remove 2 cd"_s};
    QTest::newRow("undo of an Enter") << u"ab"_s << Action(then(at(1), key(Qt::Key_Return))) << undo
                                      << QStringList{u"remove 1 \\n"_s};
    QTest::newRow("redo of a Backspace") << u"ab\r\ncd"_s << Action(then(then(at(4), key(Qt::Key_Backspace)), undo))
                                         << redo << QStringList{u"remove 2 \\n"_s};
    QTest::newRow("undo of a paste over a selection")
        << u"ab\r\ncd"_s << Action([](TextView *view) {
               QGuiApplication::clipboard()->setText(u"x\ny"_s);
               view->setSelection(0, 2);
               view->paste();
           })
        << undo << QStringList{u"remove 0 x\\ny"_s, u"insert 0 ab"_s};
    // An empty Action means nothing to prepare. The new text is empty, so only the removal is told
    // and no insertion of nothing.
    QTest::newRow("New") << u"one\r\ntwo"_s << Action() << Action([](TextView *view) { view->document()->setText({}); })
                         << QStringList{u"remove 0 one\\ntwo"_s};
    QTest::newRow("Open") << u"old\rtext"_s << Action()
                          << Action([](TextView *view) { view->document()->load("new\r\ntext\n"); })
                          << QStringList{u"remove 0 old\\ntext"_s, u"insert 0 new\\ntext\\n"_s};
    QTest::newRow("undo of Open") << u"old"_s << Action([](TextView *view) { view->document()->load("new\r\n"); })
                                  << undo << QStringList{u"remove 0 new\\n"_s, u"insert 0 old"_s};
    QTest::newRow("a drop") << u"0123"_s << Action() << Action([](TextView *view) {
        // sendEvent returns after the event was handled, so the data and the events can live on
        // the stack.
        QMimeData words;
        words.setText(u"ab\ncd"_s);
        // The middle of the caret at 2 is a point between "1" and "2", so the drop goes in there.
        const QPointF point = view->caretRect(2).center();
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(point, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
    }) << QStringList{u"insert 2 ab\\ncd"_s};
    // A lone CR and a typed LF after it become one CR LF: in "\n" terms the break was
    // and stays one, and the reader hears the break replaced, not a second one.
    QTest::newRow("an LF typed after a lone CR") << u"a\rb"_s
                                                 << Action([](TextView *view) {
                                                        // Return types the document's line break, which has
                                                        // to be a bare LF to join the CR before it.
                                                        view->document()->setLineBreak(u"\n"_s);
                                                        view->setCaretPosition(2);
                                                    })
                                                 << Action(key(Qt::Key_Return))
                                                 << QStringList{u"remove 1 \\n"_s, u"insert 1 \\n"_s};
    // Removing the LF at 2 leaves the CR at 1 as a lone break, so "a\nb" reads the same before and
    // after, and both halves of the exchange are told at 1.
    QTest::newRow("the LF of a CR LF taken") << u"a\r\nb"_s << Action()
                                             << Action([](TextView *view) { view->document()->remove(2, 1); })
                                             << QStringList{u"remove 1 \\n"_s, u"insert 1 \\n"_s};
}

void tst_TextViewAccessible::everyChangeIsToldWithTheTextItRemoved()
{
    QFETCH(QString, text);
    QFETCH(Action, before);
    QFETCH(Action, change);
    QFETCH(QStringList, events);
    TextView *view = newView();
    view->document()->setText(text);
    if (before)
        before(view);
    // Drops what setText and the preparation told. It must come after them and right before the
    // change. An empty before is skipped above, as calling an empty std::function throws.
    told.clear();
    change(view);
    QCOMPARE(textEvents(), events);
}

void tst_TextViewAccessible::aHugeChangeIsToldByAScreenfulThenTheCaret()
{
    TextView *view = newView();
    view->document()->setText(u"old text"_s);
    // 3 MiB in one line. The different first letter shows that the part told is the start of the
    // text: 4096 characters, the A and 4095 x.
    QByteArray huge(3 << 20, 'x');
    huge[0] = 'A';
    told.clear();
    view->document()->load(huge);
    // Counts the caret as well, so told is compared here without textEvents.
    QCOMPARE(told.size(), 3);
    QCOMPARE(told[0], u"remove 0 old text"_s);
    QCOMPARE(told[1], u"insert 0 A"_s + QString(4095, u'x'));
    QCOMPARE(told[2], u"caret 0"_s);

    // Undone, the huge text goes with a screenful of it too.
    told.clear();
    // Puts the caret inside the huge text before the undo; what this move tells is cleared again.
    view->setCaretPosition(5);
    told.clear();
    view->undo();
    // value gives an empty string where an event is missing, so the comparison fails with a
    // message, whereas an index out of range would stop the program.
    QCOMPARE(told.value(0), u"remove 0 A"_s + QString(4095, u'x'));
    QCOMPARE(told.value(1), u"insert 0 old text"_s);
    QVERIFY(told.value(2).startsWith(u"caret "_s));
}

void tst_TextViewAccessible::roleAndStateAreAnEditableMultiLineText()
{
    TextView *view = newView();
    view->setAccessibleName(u"Text"_s);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), u"Text"_s);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->state().selectableText);
    view->setReadOnly(true);
    // state() is asked for again on the same interface, so a change of the view must show in the
    // next call: read-only comes on and editable goes off together.
    QVERIFY(accessible->state().readOnly);
    QVERIFY(!accessible->state().editable);
}

// Widgets need the application object this main creates. The .moc file is included because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(tst_TextViewAccessible)
#include "tst_textviewaccessible.moc"
