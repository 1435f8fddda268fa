/*
 * Checks where the caret lands after scripted moves, comparing whole marked texts instead of bare
 * offsets. A table row gives a text with the caret drawn in it, the steps to run and the text
 * expected afterwards; parse turns the first into a document and selection, run plays the steps,
 * and marked draws the result for comparison. Rows of text are ten units wide and wrap by count
 * alone, so an expected column can be worked out by hand. The last test leaves the caret aside and
 * asks wordAt directly.
 */
#include "CaretFixture.h"

#include "textarea/TextPositions.h"

#include <QtTest>

using namespace caretTest;

// The caret's moves, over rows of ten units.
class tst_Caret : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds tests through the private slots and pairs each with the slot of the same name
    // plus _data, which fills the table first. The test then runs once per table row, so renaming
    // one of a pair means renaming both.
    void movesByCharacterWordLineAndDocument_data();
    void movesByCharacterWordLineAndDocument();
    void movesByRowAndPage_data();
    void movesByRowAndPage();
    void theRememberedColumn_data();
    void theRememberedColumn();
    void selectionsNeverEndWithinAPair();
    void wordUnderAPosition_data();
    void wordUnderAPosition();
};

// Moves

void tst_Caret::movesByCharacterWordLineAndDocument_data()
{
    // Values are streamed into a row in the order the columns are added, and their types must
    // match exactly. That is why the literals are QString through _s and the steps a QStringList,
    // even for a single step.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    // By character, as the grapheme rules say
    QTest::newRow("Right steps over a letter") << u"a|bc"_s << QStringList{u"NextCharacter"_s} << u"ab|c"_s;
    QTest::newRow("Right steps over a surrogate pair whole")
        << u"a|😀b"_s << QStringList{u"NextCharacter"_s} << u"a😀|b"_s;
    QTest::newRow("Right steps over a CR LF whole")
        << u"a|\r\nb"_s << QStringList{u"NextCharacter"_s} << u"a\r\n|b"_s;
    QTest::newRow("Right steps over a letter with its combining accent")
        << u"|e\u0301x"_s << QStringList{u"NextCharacter"_s} << u"e\u0301|x"_s;
    // A CR without an LF is a line break of its own, so the step is one unit here against two for
    // CR LF.
    QTest::newRow("Right steps over a lone CR") << u"a|\rb"_s << QStringList{u"NextCharacter"_s} << u"a\r|b"_s;
    QTest::newRow("Left steps back over a surrogate pair whole")
        << u"a😀|b"_s << QStringList{u"PreviousCharacter"_s} << u"a|😀b"_s;
    QTest::newRow("Left steps back over a CR LF whole")
        << u"a\r\n|b"_s << QStringList{u"PreviousCharacter"_s} << u"a|\r\nb"_s;
    QTest::newRow("Left steps back over an accent with its letter")
        << u"e\u0301|x"_s << QStringList{u"PreviousCharacter"_s} << u"|e\u0301x"_s;
    QTest::newRow("Right at the end stays") << u"ab|"_s << QStringList{u"NextCharacter"_s} << u"ab|"_s;
    QTest::newRow("Left at the start stays") << u"|ab"_s << QStringList{u"PreviousCharacter"_s} << u"|ab"_s;
    // The caret is at 1 and the anchor at 3. A plain character move only collapses the selection
    // to the edge on its side, giving 3, and does not step on to 4.
    QTest::newRow("Right with a selection goes to its end")
        << u"a|bc^d"_s << QStringList{u"NextCharacter"_s} << u"abc|d"_s;
    QTest::newRow("Left with a selection goes to its start")
        << u"a^bc|d"_s << QStringList{u"PreviousCharacter"_s} << u"a|bcd"_s;
    QTest::newRow("Shift+Right moves the caret and keeps the anchor")
        << u"a^b|cd"_s << QStringList{u"Shift+NextCharacter"_s} << u"a^bc|d"_s;
    // The anchor stays at 2 while the caret goes 2, 1, 0, so the caret ends up as the start of the
    // selection and '|' is drawn before '^'.
    QTest::newRow("Shift+Left goes on past the anchor")
        << u"ab|cd"_s << QStringList{u"Shift+PreviousCharacter"_s, u"Shift+PreviousCharacter"_s} << u"|ab^cd"_s;
    QTest::newRow("Shift+Right selects a surrogate pair whole")
        << u"|😀"_s << QStringList{u"Shift+NextCharacter"_s} << u"^😀|"_s;
    // Anchor and caret are both still 2, which is no selection, so marked draws a lone '|' with no
    // '^'.
    QTest::newRow("Shift+Right at the end selects nothing")
        << u"ab|"_s << QStringList{u"Shift+NextCharacter"_s} << u"ab|"_s;

    // By word
    QTest::newRow("Ctrl+Right goes over a word and the blanks after it")
        << u"|one  two"_s << QStringList{u"NextWord"_s} << u"one  |two"_s;
    // Blanks are skipped only directly after the run just crossed. The comma follows "one" at
    // once, so the caret stops at 3 and the blank behind the comma is not reached.
    QTest::newRow("Ctrl+Right stops at punctuation after a word")
        << u"|one, two"_s << QStringList{u"NextWord"_s} << u"one|, two"_s;
    QTest::newRow("Ctrl+Right goes over a run of punctuation and its blanks")
        << u"|.., two"_s << QStringList{u"NextWord"_s} << u".., |two"_s;
    QTest::newRow("Ctrl+Right from blanks goes to the next word")
        << u"one| two"_s << QStringList{u"NextWord"_s} << u"one |two"_s;
    // A break does not count as a blank: the move takes the two spaces from 3 to 5 and stops
    // before the CR. Crossing the break takes a further move, as the next row shows.
    QTest::newRow("Ctrl+Right stops at a line break after blanks")
        << u"one|  \r\ntwo"_s << QStringList{u"NextWord"_s} << u"one  |\r\ntwo"_s;
    QTest::newRow("Ctrl+Right steps over a line break alone")
        << u"one|\r\ntwo"_s << QStringList{u"NextWord"_s} << u"one\r\n|two"_s;
    // The combining accent belongs to the word like the letter under it, so the run is five units
    // long and ends before the full stop.
    QTest::newRow("Ctrl+Right takes digits, underscores and accents as a word")
        << u"|a_1e\u0301.b"_s << QStringList{u"NextWord"_s} << u"a_1e\u0301|.b"_s;
    QTest::newRow("Ctrl+Right takes symbols beyond the BMP as punctuation")
        << u"|😀😀 x"_s << QStringList{u"NextWord"_s} << u"😀😀 |x"_s;
    QTest::newRow("Ctrl+Right at the end stays") << u"one|"_s << QStringList{u"NextWord"_s} << u"one|"_s;
    // Unlike a character move, a word move does not collapse to the selection's edge: it starts
    // from the caret at 2, takes the "e" and the blank, and lands on 4.
    QTest::newRow("Ctrl+Right with a selection moves on from the caret")
        << u"^on|e two"_s << QStringList{u"NextWord"_s} << u"one |two"_s;
    QTest::newRow("Shift+Ctrl+Right keeps the anchor")
        << u"|one two"_s << QStringList{u"Shift+NextWord"_s, u"Shift+NextWord"_s} << u"^one two|"_s;
    QTest::newRow("Ctrl+Left goes back over a word")
        << u"one  two|"_s << QStringList{u"PreviousWord"_s} << u"one  |two"_s;
    QTest::newRow("Ctrl+Left goes back over blanks and the word before them")
        << u"one  |two"_s << QStringList{u"PreviousWord"_s} << u"|one  two"_s;
    // Going back, blanks are skipped first and then one run of a single kind, here the comma. The
    // caret goes from 5 to 3 and leaves "one" for the next move.
    QTest::newRow("Ctrl+Left goes back over blanks and punctuation")
        << u"one, |two"_s << QStringList{u"PreviousWord"_s} << u"one|, two"_s;
    QTest::newRow("Ctrl+Left steps back over a line break alone")
        << u"one\r\n|two"_s << QStringList{u"PreviousWord"_s} << u"one|\r\ntwo"_s;
    QTest::newRow("Ctrl+Left at the start stays") << u"|one"_s << QStringList{u"PreviousWord"_s} << u"|one"_s;

    // By logical line and to the ends of the text
    QTest::newRow("line start is the logical line's, past its wrapped rows")
        << u"x\r\n0123456789ab|c"_s << QStringList{u"LineStart"_s} << u"x\r\n|0123456789abc"_s;
    QTest::newRow("line end is before the break")
        << u"a|b\r\ncd"_s << QStringList{u"LineEnd"_s} << u"ab|\r\ncd"_s;
    QTest::newRow("Shift with line end selects to it")
        << u"a|b\r\ncd"_s << QStringList{u"Shift+LineEnd"_s} << u"a^b|\r\ncd"_s;
    QTest::newRow("Ctrl+Home goes to the text's start")
        << u"ab\r\ncd|"_s << QStringList{u"DocumentStart"_s} << u"|ab\r\ncd"_s;
    QTest::newRow("Ctrl+End goes to the text's end")
        << u"a^b|\r\ncd"_s << QStringList{u"DocumentEnd"_s} << u"ab\r\ncd|"_s;
    QTest::newRow("Shift+Ctrl+End selects to the text's end")
        << u"a|b\r\ncd"_s << QStringList{u"Shift+DocumentEnd"_s} << u"a^b\r\ncd|"_s;
}

void tst_Caret::movesByCharacterWordLineAndDocument()
{
    QFETCH(QString, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    Fixture fixture(before);
    // The moves in this table go by characters, words, lines or the whole text, and none is a page
    // move, so the scrolled distance must stay 0.
    QCOMPARE(run(fixture.caret, steps), 0);
    QCOMPARE(marked(fixture.caret), after);
    QCOMPARE(fixture.document.storage().text(), parse(before).text); // moves never edit
}

void tst_Caret::movesByRowAndPage_data()
{
    // Rows of ten units; a page is three rows.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<qreal>("scrolled");

    // Each line is two characters and a CR LF, four units in all, except the last, which has no
    // break. Line n therefore starts at 4n, and the text ends at 30.
    const QString lines = u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7"_s;
    // The offset is line * 4 + column, so at(3, 1) puts the mark at 13. The lambda's plain return
    // type makes a copy of the QString that insert returns by reference, so the result outlives
    // the local text.
    const auto at = [&](int line, int column) {
        QString text = lines;
        return text.insert(line * 4 + column, u'|');
    };

    // Home and End by the row as drawn
    QTest::newRow("Home goes to the start of the row")
        << u"0123456789abc|def"_s << QStringList{u"RowStart"_s} << u"0123456789|abcdef"_s << 0.0;
    QTest::newRow("Home on an empty line stays")
        << u"ab\r\n|\r\ncd"_s << QStringList{u"RowStart"_s} << u"ab\r\n|\r\ncd"_s << 0.0;
    QTest::newRow("Shift+Home selects to the row's start")
        << u"0123456789ab|c"_s << QStringList{u"Shift+RowStart"_s} << u"0123456789|ab^c"_s << 0.0;
    // The row runs from 10 to 13 and is the line's last, so its end is a place the caret can stand
    // without belonging to another row.
    QTest::newRow("End on a line's last row goes to the line's end")
        << u"0123456789ab|c\r\nx"_s << QStringList{u"RowEnd"_s} << u"0123456789abc|\r\nx"_s << 0.0;
    // "one two a " fills the ten units, and position 10 already counts as the start of the next
    // row. End stops at 9 so that the caret stays on the row it was on.
    QTest::newRow("End on a wrapped row stops before the blank it wrapped at")
        << u"o|ne two a three"_s << QStringList{u"RowEnd"_s} << u"one two a| three"_s << 0.0;
    QTest::newRow("End on a wrapped row without a blank stops before its last character")
        << u"01|23456789abc"_s << QStringList{u"RowEnd"_s} << u"012345678|9abc"_s << 0.0;

    // Up and Down
    QTest::newRow("Down keeps the column into the next row of a wrapped line")
        << u"012|3456789abcdefghij"_s << QStringList{u"NextRow"_s} << u"0123456789abc|defghij"_s << 0.0;
    // The caret is at 16, column 6 of its row. The last row holds only three units, so the column
    // is cut to 3 and the caret lands on 23.
    QTest::newRow("Down onto a shorter row goes to its end")
        << u"0123456789abcdef|ghij012"_s << QStringList{u"NextRow"_s} << u"0123456789abcdefghij012|"_s << 0.0;
    // At 10 the caret is past the tenth unit of a line that fills one row, so its x is 100. The
    // row below starts at 12, and 22 would belong to the row after it, so the caret stops at 21.
    QTest::newRow("Down into a wrapped row past its end stops before its last character")
        << u"0123456789|\r\nabcdefghijklm"_s << QStringList{u"NextRow"_s} << u"0123456789\r\nabcdefghi|jklm"_s
        << 0.0;
    QTest::newRow("Down goes across an empty line")
        << u"ab|\r\n\r\ncd"_s << QStringList{u"NextRow"_s} << u"ab\r\n|\r\ncd"_s << 0.0;
    // Column 1 of the second line is position 6, between the halves of the first pair, so the
    // caret is taken back to 5, the line's start.
    QTest::newRow("Down never lands within a surrogate pair")
        << u"a|bc\r\n😀😀"_s << QStringList{u"NextRow"_s} << u"abc\r\n|😀😀"_s << 0.0;
    QTest::newRow("Down from the last row goes to the text's end")
        << u"ab\r\nc|d"_s << QStringList{u"NextRow"_s} << u"ab\r\ncd|"_s << 0.0;
    // The second line starts at 15 and the caret is in column 1. The row above is the wrapped one
    // from 10 to 13, not the row at 0, so the caret lands on 11.
    QTest::newRow("Up goes to the previous line's last row")
        << u"0123456789abc\r\nx|y"_s << QStringList{u"PreviousRow"_s} << u"0123456789a|bc\r\nxy"_s << 0.0;
    QTest::newRow("Up from the first row goes to the text's start")
        << u"a|b\r\ncd"_s << QStringList{u"PreviousRow"_s} << u"|ab\r\ncd"_s << 0.0;
    QTest::newRow("Shift+Down keeps the anchor")
        << u"a|b\r\ncd"_s << QStringList{u"Shift+NextRow"_s} << u"a^b\r\nc|d"_s << 0.0;

    // PageUp and PageDown: whole rows, as many as a page holds, and the distance scrolled
    QTest::newRow("PageDown goes a page of rows at the same column")
        << at(0, 1) << QStringList{u"NextPage"_s} << at(3, 1) << 30.0;
    // Only one row is left below, so the move covers one row and reports 10 rather than a whole
    // page.
    QTest::newRow("PageDown near the end goes as far as the rows go")
        << at(6, 1) << QStringList{u"NextPage"_s} << at(7, 1) << 10.0;
    // No row is left to go to, so the caret moves within its row from column 0 to 2 and the
    // distance is 0.
    QTest::newRow("PageDown on the last row goes to the text's end and does not scroll")
        << at(7, 0) << QStringList{u"NextPage"_s} << at(7, 2) << 0.0;
    QTest::newRow("PageUp goes a page of rows back")
        << at(7, 2) << QStringList{u"PreviousPage"_s} << at(4, 2) << -30.0;
    QTest::newRow("PageUp on the first row goes to the text's start")
        << at(0, 2) << QStringList{u"PreviousPage"_s} << at(0, 0) << 0.0;
    // The caret's mark goes in at 13 before the anchor's at 1, because inserting at 1 first would
    // shift the later offset by one.
    QTest::newRow("Shift+PageDown keeps the anchor")
        << at(0, 1) << QStringList{u"Shift+NextPage"_s} << QString(lines).insert(13, u'|').insert(1, u'^')
        << 30.0;
}

void tst_Caret::movesByRowAndPage()
{
    QFETCH(QString, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    QFETCH(qreal, scrolled);
    Fixture fixture(before);
    // The steps run inside this comparison, so it has to come before the one that reads the
    // caret's final place.
    QCOMPARE(run(fixture.caret, steps), scrolled);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_Caret::theRememberedColumn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    // The caret is in column 5, x 50. The middle line is only two long, so a column taken afresh
    // there would be 2, and the third line shows which of the two was used.
    const QString threeLines = u"01234|56789\r\nab\r\n0123456789"_s;
    QTest::newRow("Down twice keeps the column across a shorter line")
        << threeLines << QStringList{u"NextRow"_s, u"NextRow"_s} << u"0123456789\r\nab\r\n01234|56789"_s;
    QTest::newRow("Up twice keeps it too")
        << u"0123456789\r\nab\r\n01234|56789"_s << QStringList{u"PreviousRow"_s, u"PreviousRow"_s} << threeLines;
    // Down lands after "ab" at 14 and the step left goes to 13, column 1. The next Down takes that
    // column, not the earlier 5.
    QTest::newRow("a move along the row forgets the column")
        << threeLines << QStringList{u"NextRow"_s, u"PreviousCharacter"_s, u"NextRow"_s}
        << u"0123456789\r\nab\r\n0|123456789"_s;
    QTest::newRow("typing forgets the column")
        << threeLines << QStringList{u"NextRow"_s, u"type:x"_s, u"NextRow"_s} << u"0123456789\r\nabx\r\n012|3456789"_s;
    // The "z" goes in at 26, the very end of the text, so the caret does not shift. Only the
    // remembered column is lost, and Down goes from column 2 after "ab".
    QTest::newRow("a change from elsewhere forgets the column, however far away")
        << threeLines << QStringList{u"NextRow"_s, u"outside@26:z"_s, u"NextRow"_s}
        << u"0123456789\r\nab\r\n01|23456789z"_s;
    // Up ends at position 0, yet the remembered column is still 3, so Down lands in column 3 of
    // the second line.
    QTest::newRow("Up to the text's start and Down again come back to the column")
        << u"012|3456789\r\n0123456789"_s << QStringList{u"PreviousRow"_s, u"NextRow"_s}
        << u"0123456789\r\n012|3456789"_s;
    QTest::newRow("Down to the text's end and Up again come back to the column")
        << u"0123456789\r\n012|3456789"_s << QStringList{u"NextRow"_s, u"PreviousRow"_s}
        << u"012|3456789\r\n0123456789"_s;
    // Down onto "a" leaves the caret in column 1 while column 2 is remembered. The page move then
    // goes three rows to the last line and uses the 2.
    QTest::newRow("a page move keeps the column a row move set")
        << u"01|23\r\na\r\nb\r\nc\r\n0123"_s << QStringList{u"NextRow"_s, u"NextPage"_s}
        << u"0123\r\na\r\nb\r\nc\r\n01|23"_s;
    QTest::newRow("Shift+Down keeps the column as Down does")
        << threeLines << QStringList{u"Shift+NextRow"_s, u"Shift+NextRow"_s} << u"01234^56789\r\nab\r\n01234|56789"_s;
}

void tst_Caret::theRememberedColumn()
{
    QFETCH(QString, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    Fixture fixture(before);
    run(fixture.caret, steps);
    QCOMPARE(marked(fixture.caret), after);
}

// The units are a, CR, LF, b, the two halves of the pair and c, seven in all.
void tst_Caret::selectionsNeverEndWithinAPair()
{
    Fixture fixture(u"|a\r\nb😀c"_s);
    // Both ends fall inside something indivisible: 2 is between CR and LF and goes back to 1, and
    // 5 is between the surrogates and goes back to 4.
    fixture.caret.setSelection(2, 5);
    QCOMPARE(marked(fixture.caret), u"a^\r\nb|😀c"_s);
    // A position past the text is cut to its end, 7, and the true keeps the anchor at 1.
    fixture.caret.moveTo(100, true);
    QCOMPARE(marked(fixture.caret), u"a^\r\nb😀c|"_s);
    fixture.caret.selectAll();
    QCOMPARE(fixture.caret.selectedText(), u"a\r\nb😀c"_s);
}

void tst_Caret::wordUnderAPosition_data()
{
    QTest::addColumn<QString>("text"); // the position as '|', the word found between '[' and ']'
    QTest::addColumn<QString>("word");

    QTest::newRow("a word") << u"one t|wo"_s << u"one [two]"_s;
    QTest::newRow("a run of blanks") << u"one | two"_s << u"one[  ]two"_s;
    QTest::newRow("a run of punctuation") << u"a.|.,b"_s << u"a[..,]b"_s;
    // A break is not part of a word, so a position right before one takes the run on its left.
    QTest::newRow("at a line's end, the word before it") << u"one|\r\ntwo"_s << u"[one]\r\ntwo"_s;
    // There is no run on either side within the line, so start and end are equal and the brackets
    // close around nothing.
    QTest::newRow("on an empty line, nothing") << u"a\r\n|\r\nb"_s << u"a\r\n[]\r\nb"_s;
    QTest::newRow("symbols beyond the BMP whole") << u"a 😀|😀"_s << u"a [😀😀]"_s;
}

void tst_Caret::wordUnderAPosition()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    const Marked at = parse(text);
    const TextStorage storage(at.text);
    const auto [start, end] = wordAt(storage, at.caret);
    // The end bracket goes in first so that start still points at the right unit. With an empty
    // word both go in at the same place, and this order gives "[]" rather than "][".
    QCOMPARE(QString(at.text).insert(end, u']').insert(start, u'['), word);
}

// The guiless main sets up a core application without a GUI, which is enough because FixedRows
// works out rows by arithmetic and needs no fonts or window.
QTEST_GUILESS_MAIN(tst_Caret)
#include "tst_caret.moc"
