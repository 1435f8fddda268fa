/*
 * Exercises the text area alone, without the main window. Text goes in through setText(),
 * loadStoredText(), typed keys, drops and the clipboard, and comes out through text() or, piece by
 * piece, through forEachPiece() and forEachStoredPiece(). The last of these gives the bytes as
 * kept, while text(), positions and lengths present a break as CR LF. Keys go to inputWidget() and
 * drops to its viewport, as they would from a user. Each test makes its own box; the clipboard is
 * shared, so the tests that paste fill it first.
 */
#include "textarea/TextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QAbstractScrollArea>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// The text area counts a line break as CR LF and gives back every character as it was set.
class tst_TextBox : public QObject
{
    Q_OBJECT

private slots:
    void textComesBackAsItWasSet_data();
    void textComesBackAsItWasSet();
    void piecesMakeUpTheText_data();
    void piecesMakeUpTheText();
    void piecesStopWhenAskedTo();
    void selectionCountsLineBreaksAsTwo();
    void aPositionInsideALineBreakStaysAtTheLineEnd();
    void storedTextKeepsItsBreaksAndCountsEachAsTwo();
    void setTextGivesEveryBreakTheDocumentsStyle();
    void aDroppedFileIsRefusedAndDroppedTextTaken();
    void readOnlyStillSelectsButTakesNoKeys();
    void anAlignmentOutOfRangeIsRefused();
    void negativeSizesAreRefused();
    void wrapWidthStaysWhenTheTextOutgrowsTheView();
    void pasteKeysWithAnEmptyClipboardChangeNothing_data();
    void pasteKeysWithAnEmptyClipboardChangeNothing();
    void contextMenuPasteChecksTheClipboardWhenChosen();
};

void tst_TextBox::textComesBackAsItWasSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two lines") << u"ab\r\ncd"_s << u"ab\r\ncd"_s;
    QTest::newRow("blank line at the end") << u"ab\r\n"_s << u"ab\r\n"_s;
    QTest::newRow("breaks first and in a row") << u"\r\n\r\nab\r\n\r\n"_s << u"\r\n\r\nab\r\n\r\n"_s;
    QTest::newRow("no-break space and line separator stay")
        << u"a\u00A0b\u2028c"_s << u"a\u00A0b\u2028c"_s;
    QTest::newRow("tab and NUL stay") << u"a\tb"_s + QChar(0) + u"c"_s << u"a\tb"_s + QChar(0) + u"c"_s;
    QTest::newRow("a lone line feed is a line break") << u"a\nb"_s << u"a\r\nb"_s;
    // Both lone carriage returns grow to two characters, so four characters go in and six come
    // out.
    QTest::newRow("a lone carriage return is a line break") << u"a\rb\r"_s << u"a\r\nb\r\n"_s;
    // Half a surrogate pair has no valid UTF-8 form, so a conversion that replaces such characters
    // would show up here.
    QTest::newRow("unpaired surrogates stay")
        << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00) << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00);
}

void tst_TextBox::textComesBackAsItWasSet()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TextBox box;
    box.setText(text);
    QCOMPARE(box.text(), expected);
    // The length agrees with text(), CR LF pairs included, and not with the string that was set.
    QCOMPARE(box.textLength(), expected.size());
}

void tst_TextBox::piecesMakeUpTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << u"abc"_s;
    QTest::newRow("breaks first, last and in a row") << u"\r\n\r\nab\r\n\r\n"_s;
    QTest::newRow("many short lines") << u"a line of text\r\n"_s.repeated(20000);
    // Lines of an odd length: breaks and two-byte characters fall across the pieces kept.
    QTest::newRow("breaks across the pieces kept") << u"line of t\u00E9xt\r\n"_s.repeated(30000);
    // Together 270016 characters, so this row too must come in more than two pieces, although it
    // has just four lines.
    QTest::newRow("a line longer than a piece between short ones")
        << u"short\r\n"_s + QString(200000, u'x') + u"\r\nshort\r\n"_s + QString(70000, u'y');
}

void tst_TextBox::piecesMakeUpTheText()
{
    QFETCH(QString, text);
    TextBox box;
    box.setText(text);
    QString joined;
    int pieces = 0;
    // The callback returns true to go on, and forEachPiece() returns true when it got to the end.
    // Appending copies the characters, so no view is used after its call.
    QVERIFY(box.forEachPiece([&](QStringView piece) {
        ++pieces;
        joined.append(piece);
        return !piece.isEmpty(); // an empty piece is a fault: stop there
    }));
    QCOMPARE(joined, text);
    // An empty text makes no call at all, rather than one with an empty piece.
    QCOMPARE(pieces == 0, text.isEmpty());
    // Pieces, not the whole text at once, once the text is large.
    if (text.size() > 250000)
        QVERIFY(pieces > 2);
}

void tst_TextBox::piecesStopWhenAskedTo()
{
    TextBox box;
    box.setText(u"word\r\n"_s.repeated(100000));
    int pieces = 0;
    // The callback agrees to go on after the first piece and refuses after the second; the count
    // of 2 shows that no third call follows.
    QVERIFY(!box.forEachPiece([&](QStringView) { return ++pieces < 2; }));
    QCOMPARE(pieces, 2);
}

void tst_TextBox::selectionCountsLineBreaksAsTwo()
{
    TextBox box;
    box.setText(u"ab\r\ncd\r\nef"_s);
    box.setSelStart(0);
    box.setSelLength(box.textLength());
    QCOMPARE(box.selStart(), 0);
    // Six letters and two breaks of two characters each make 10.
    QCOMPARE(box.selLength(), 10);
    QCOMPARE(box.selectedText(), u"ab\r\ncd\r\nef"_s);

    box.setSelStart(4);
    box.setSelLength(2);
    QCOMPARE(box.selStart(), 4);
    QCOMPARE(box.selLength(), 2);
    QCOMPARE(box.selectedText(), u"cd"_s);

    // Setting the start drops the selection of cd: the length falls to 0.
    box.setSelStart(8);
    QCOMPARE(box.selStart(), 8);
    QCOMPARE(box.selLength(), 0);
    // Only two characters are left after position 8, so a length of 99 is cut to 2.
    box.setSelLength(99);
    QCOMPARE(box.selLength(), 2);
}

void tst_TextBox::aPositionInsideALineBreakStaysAtTheLineEnd()
{
    TextBox box;
    box.setText(u"ab\r\ncd"_s);
    // Position 3 lies between the CR and the LF of the break, so the caret goes back to 2.
    box.setSelStart(3);
    QCOMPARE(box.selStart(), 2);
    QTest::keyClicks(box.inputWidget(), u"X"_s);
    // The typed letter lands before the break and does not split it.
    QCOMPARE(box.text(), u"abX\r\ncd"_s);
}

void tst_TextBox::storedTextKeepsItsBreaksAndCountsEachAsTwo()
{
    TextBox box;
    box.setText(u"earlier"_s);
    const QByteArray file = "(a\nb\rc\r\nd)";
    // Offset 1 and a length of 8 leave out the parentheses, which must not turn up in the text.
    box.loadStoredText(file, 1, file.size() - 2, u"\n"_s);
    QCOMPARE(box.lineBreak(), u"\n"_s);
    QCOMPARE(box.text(), u"a\r\nb\r\nc\r\nd"_s);
    // Four letters and three breaks counted as two each, although just 8 bytes are stored.
    QCOMPARE(box.textLength(), 10);
    QByteArray stored;
    QVERIFY(box.forEachStoredPiece([&](QByteArrayView piece) {
        stored.append(piece);
        return true;
    }));
    // The stored form keeps the three kinds of break as they were loaded, whatever style the
    // document was given.
    QCOMPARE(stored, "a\nb\rc\r\nd"_ba);

    // Positions count every break as two, whatever it is kept as.
    box.setSelStart(3);
    // The letters stand at 0, 3, 6 and 9, so four characters from 3 are b, a break and c, although
    // the break is kept as a single CR.
    box.setSelLength(4);
    QCOMPARE(box.selStart(), 3);
    QCOMPARE(box.selLength(), 4);
    QCOMPARE(box.selectedText(), u"b\r\nc"_s);
    box.setSelStart(2); // within the lone LF's two: the end of the line
    QCOMPARE(box.selStart(), 1);
    box.setSelStart(9);
    QCOMPARE(box.selStart(), 9);

    // A typed break takes the document's style.
    box.setSelStart(box.textLength());
    QTest::keyClick(box.inputWidget(), Qt::Key_Return);
    QCOMPARE(box.text(), u"a\r\nb\r\nc\r\nd\r\n"_s);
    stored.clear();
    box.forEachStoredPiece([&](QByteArrayView piece) {
        stored.append(piece);
        return true;
    });
    // The new break is stored as LF, the style passed to loadStoredText(); the older ones are
    // untouched.
    QCOMPARE(stored, "a\nb\rc\r\nd\n"_ba);

    // Loading is one undoable step.
    QTest::keyClick(box.inputWidget(), Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the typed break and this one the load, back to the text set before
    // it.
    QTest::keyClick(box.inputWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), u"earlier"_s);

    // However the stored text is cut into pieces, a CR LF stays one break.
    const QByteArray lines = QByteArray("a\r\n").repeated(20000);
    box.loadStoredText(lines, 0, lines.size(), u"\r\n"_s);
    QCOMPARE(box.text(), QString::fromLatin1(lines));
    // Every break here is already a CR LF, so the length equals the number of bytes: 60000.
    QCOMPARE(box.textLength(), lines.size());

    // A CR and an LF typed after it meet as one break.
    const QByteArray endsInCr = "x\r";
    box.loadStoredText(endsInCr, 0, endsInCr.size(), u"\n"_s);
    box.setSelStart(box.textLength());
    QTest::keyClick(box.inputWidget(), Qt::Key_Return);
    QCOMPARE(box.text(), u"x\r\n"_s);
    // The stored CR already counted as two. With the LF behind it the pair is still one break, so
    // the length stays 3.
    QCOMPARE(box.textLength(), 3);
}

void tst_TextBox::setTextGivesEveryBreakTheDocumentsStyle()
{
    TextBox box;
    // Set before the text, because setText() rewrites the breaks in the current style, unlike
    // loadStoredText(), which keeps them.
    box.setLineBreak(u"\r"_s);
    box.setText(u"x\r\ny\nz\r"_s);
    QByteArray stored;
    box.forEachStoredPiece([&](QByteArrayView piece) {
        stored.append(piece);
        return true;
    });
    QCOMPARE(stored, "x\ry\rz\r"_ba);
    QCOMPARE(box.text(), u"x\r\ny\r\nz\r\n"_s);
    // Three letters and three breaks of two, though 6 bytes are stored.
    QCOMPARE(box.textLength(), 9);
}

void tst_TextBox::aDroppedFileIsRefusedAndDroppedTextTaken()
{
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(u"text"_s);
    // In a scroll area the viewport is the widget that receives drag events, so they are sent
    // there.
    QWidget *target = qobject_cast<QAbstractScrollArea *>(box.inputWidget())->viewport();
    const QPointF at(5, 5);
    const auto drop = [&](const QMimeData &data) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        // Acceptance at either stage counts, so a refusal means that both the enter and the drop
        // were turned down.
        return enter.isAccepted() || dropped.isAccepted();
    };

    QMimeData file; // a file manager's drag: links, with their paths as text
    file.setUrls({QUrl::fromLocalFile(u"/tmp/dropped.txt"_s)});
    // The path is offered as text as well, so a box that looked at the text alone would insert it.
    file.setText(u"/tmp/dropped.txt"_s);
    QVERIFY(!drop(file));
    QCOMPARE(box.text(), u"text"_s);

    QMimeData words;
    words.setText(u"more "_s);
    QVERIFY(drop(words));
    // The drop point near the top left corner falls before the first letter, so the words go to
    // the front.
    QCOMPARE(box.text(), u"more text"_s);
}

void tst_TextBox::readOnlyStillSelectsButTakesNoKeys()
{
    TextBox box;
    box.setText(u"one two"_s);
    box.setReadOnly(true);
    QVERIFY(box.isReadOnly());
    // Shift+End selects the whole line, so the keys that follow would replace or delete it if they
    // were let through.
    QTest::keyClick(box.inputWidget(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(box.selLength(), 7);
    QTest::keyClicks(box.inputWidget(), u"x"_s);
    QTest::keyClick(box.inputWidget(), Qt::Key_Delete);
    QTest::keyClick(box.inputWidget(), Qt::Key_Return);
    QCOMPARE(box.text(), u"one two"_s);
    // Replacing the whole text from within the program is not blocked.
    box.setText(u"new"_s);
    QCOMPARE(box.text(), u"new"_s);
    // Setting the text from the program leaves the read-only state on.
    QVERIFY(box.isReadOnly());
}

void tst_TextBox::anAlignmentOutOfRangeIsRefused()
{
    TextBox box;
    box.setAlignment(2);
    // The two neighbours of the valid range, which runs from 0 to 2.
    for (const int wrong : {-1, 3})
        QVERIFY_THROWS_EXCEPTION(std::exception, box.setAlignment(wrong));
    // A refused call leaves the earlier value in place.
    QCOMPARE(box.alignment(), 2);
}

void tst_TextBox::negativeSizesAreRefused()
{
    TextBox box;
    box.setWidth(100);
    QVERIFY_THROWS_EXCEPTION(std::exception, box.setWidth(-1));
    QVERIFY_THROWS_EXCEPTION(std::exception, box.setHeight(-15));
    // The exception comes before anything is changed, so the width is still 100.
    QCOMPARE(box.Width(), 100.0);
    box.setLeft(-30); // a place may be negative
    QCOMPARE(box.Left(), -30.0);
}

void tst_TextBox::wrapWidthStaysWhenTheTextOutgrowsTheView()
{
    // A text taller than the view must not narrow it: that would re-wrap every line.
    TextBox box;
    box.resize(300, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Measured while the box is empty, as the width to compare with.
    const qreal width = box.textRect().width();
    box.setText(u"line\r\n"_s.repeated(200));
    // Lets pending layout and scroll bar changes happen before the width is measured again.
    QCoreApplication::processEvents();
    QCOMPARE(box.textRect().width(), width);
}

void tst_TextBox::pasteKeysWithAnEmptyClipboardChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The key goes into the table as an int and is cast back in the test. The modifiers are spelt
    // out as Qt::KeyboardModifiers because a value must have exactly the type of its column.
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void tst_TextBox::pasteKeysWithAnEmptyClipboardChangeNothing()
{
    // A clipboard whose owner offers no data at all, as on a fresh login: the
    // toolkit's own paste would crash on it.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TextBox box;
    box.setText(u"kept"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The clipboard takes ownership of the new object, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(box.inputWidget(), Qt::Key(key), modifiers);
    QCOMPARE(box.text(), u"kept"_s);
    // Nor does data that holds no text.
    auto *picture = new QMimeData;
    // An image format without any text, so the clipboard is not empty but has nothing this box can
    // paste.
    picture->setData(u"image/png"_s, "\x89PNG");
    QGuiApplication::clipboard()->setMimeData(picture);
    QTest::keyClick(box.inputWidget(), Qt::Key(key), modifiers);
    QCOMPARE(box.text(), u"kept"_s);

    // With text on the clipboard the same key pastes it.
    QGuiApplication::clipboard()->setText(u" and pasted"_s);
    // Position 4 is the end of "kept", so the pasted text follows it.
    box.setSelStart(4);
    QTest::keyClick(box.inputWidget(), Qt::Key(key), modifiers);
    QCOMPARE(box.text(), u"kept and pasted"_s);
}

void tst_TextBox::contextMenuPasteChecksTheClipboardWhenChosen()
{
    TextBox box;
    box.setText(u"kept"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto openMenu = [&] {
        QWidget *viewport = qobject_cast<QAbstractScrollArea *>(box.inputWidget())->viewport();
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(viewport, &request);
        QMenu *menu = nullptr;
        // QTRY_VERIFY returns without a value when it fails, which a lambda returning a pointer
        // does not allow, so it sits in a lambda of its own. After a timeout menu is still null,
        // and the caller checks for that.
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))); }();
        return menu;
    };

    // The menu opened while the clipboard held text; its owner is gone by the choice.
    QGuiApplication::clipboard()->setText(u"gone"_s);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QAction *paste = menu->findChild<QAction *>(u"paste"_s);
    // Paste is enabled since there was text when the menu opened. The clipboard is emptied only
    // after this, so the enabled state is out of date when the action runs.
    QVERIFY(paste && paste->isEnabled());
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    paste->trigger();
    QCOMPARE(box.text(), u"kept"_s);
    // Closed here so that the next openMenu() cannot find this menu as the active popup.
    menu->close();

    QGuiApplication::clipboard()->setText(u"!"_s);
    box.setSelStart(4);
    menu = openMenu();
    QVERIFY(menu);
    // The same action does paste when the clipboard still holds text at the moment of choosing.
    menu->findChild<QAction *>(u"paste"_s)->trigger();
    QCOMPARE(box.text(), u"kept!"_s);
    menu->close();
}

QTEST_MAIN(tst_TextBox)
#include "tst_textbox.moc"
