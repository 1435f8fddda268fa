/*
 * Puts a caret in a small document, plays a list of named steps on it and compares the marked text
 * that results. In the texts | stands for the caret and ^ for the other end of a selection, so one
 * string comparison checks text, caret and selection together. Most tests are tables: a _data
 * function adds the rows and its partner builds a new fixture for each row. Later tests edit the
 * document behind the caret's back, or count the signals a single step sends.
 */
#include "CaretFixture.h"

#include "textarea/engine/TextDocument.h"

#include <QSignalSpy>
#include <QtTest>

using namespace caretTest;

// The caret's editing rules, over a real document.
class tst_CaretEditing : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with its table by name: edits_data fills the rows, then edits runs once
    // for each. The two must be renamed together, or the test runs without its data.
    void edits_data();
    void edits();
    void undoSteps_data();
    void undoSteps();
    void readOnlyRefusesEveryEditButMoves_data();
    void readOnlyRefusesEveryEditButMoves();
    void changesFromOutsideMoveTheCaretWithItsText_data();
    void changesFromOutsideMoveTheCaretWithItsText();
    void aWholeNewTextStartsAtTheTopWithNoColumn();
    void eachEditPlacesTheCaretOnce_data();
    void eachEditPlacesTheCaretOnce();
};

// Edits

void tst_CaretEditing::edits_data()
{
    // In a^bc|d the text is abcd, the selection is bc, its anchor is at 1 and the caret at 3. In
    // ab^cd| and a|bc^d the direction differs, and a comparison would notice if it were turned
    // round.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");
    // The document's line break is given apart from the text, so a row can ask for LF although its
    // text has no break to take it from.
    const QString crLf = u"\r\n"_s;
    const QString lf = u"\n"_s;

    // Typing, Tab and overwrite mode
    QTest::newRow("typing inserts at the caret") << u"a|c"_s << false << crLf << QStringList{u"type:b"_s} << u"ab|c"_s;
    QTest::newRow("typing replaces the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"type:x"_s} << u"ax|d"_s;
    QTest::newRow("Tab types a tab") << u"a|b"_s << false << crLf << QStringList{u"Tab"_s} << u"a\t|b"_s;
    QTest::newRow("overwrite replaces the character after the caret")
        << u"a|bc"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|c"_s;
    // The letter and its combining accent are two code units but one character to the user. Taking
    // only the e would leave the accent to settle on the typed y.
    QTest::newRow("overwrite replaces a letter with its accent whole")
        << u"|e\u0301x"_s << true << crLf << QStringList{u"type:y"_s} << u"y|x"_s;
    QTest::newRow("overwrite replaces a surrogate pair whole")
        << u"|😀x"_s << true << crLf << QStringList{u"type:y"_s} << u"y|x"_s;
    // The x is only inserted here. Replacing the break would join the two lines.
    QTest::newRow("overwrite never replaces a line break")
        << u"a|\r\nb"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|\r\nb"_s;
    QTest::newRow("overwrite at the end appends") << u"a|"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|"_s;
    // Only ab goes. The c after the caret stays, because the selection already stands for what the
    // typed character replaces.
    QTest::newRow("overwrite over a selection replaces only the selection")
        << u"^ab|cd"_s << true << crLf << QStringList{u"type:x"_s} << u"x|cd"_s;
    QTest::newRow("Tab in overwrite mode replaces the character after the caret")
        << u"a|bc"_s << true << crLf << QStringList{u"Tab"_s} << u"a\t|c"_s;

    // Backspace and Delete
    QTest::newRow("Backspace deletes the character before the caret")
        << u"ab|c"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|c"_s;
    // CR and LF go together, since taking the LF alone would leave a CR, which is still a line
    // break.
    QTest::newRow("Backspace deletes a CR LF as one")
        << u"a\r\n|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
    QTest::newRow("Backspace deletes a lone CR") << u"a\r|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
    QTest::newRow("Backspace deletes a surrogate pair whole")
        << u"a😀|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
    // Backspace and Delete differ on purpose over the same text: Backspace takes back just the
    // accent and leaves e, while Delete, in a row further down, takes letter and accent together.
    QTest::newRow("Backspace deletes an accent without its letter")
        << u"e\u0301|x"_s << false << crLf << QStringList{u"Backspace"_s} << u"e|x"_s;
    QTest::newRow("Backspace at the start does nothing")
        << u"|ab"_s << false << crLf << QStringList{u"Backspace"_s} << u"|ab"_s;
    QTest::newRow("Backspace deletes the selection only")
        << u"a^bc|d"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|d"_s;
    QTest::newRow("Delete deletes the character after the caret")
        << u"a|bc"_s << false << crLf << QStringList{u"Delete"_s} << u"a|c"_s;
    QTest::newRow("Delete deletes a letter with its accent")
        << u"|e\u0301x"_s << false << crLf << QStringList{u"Delete"_s} << u"|x"_s;
    QTest::newRow("Delete deletes a CR LF as one") << u"a|\r\nb"_s << false << crLf << QStringList{u"Delete"_s} << u"a|b"_s;
    QTest::newRow("Delete at the end does nothing") << u"ab|"_s << false << crLf << QStringList{u"Delete"_s} << u"ab|"_s;
    QTest::newRow("Delete deletes the selection only")
        << u"a|bc^d"_s << false << crLf << QStringList{u"Delete"_s} << u"a|d"_s;
    QTest::newRow("Ctrl+Backspace deletes back to the word's start")
        << u"one two|"_s << false << crLf << QStringList{u"Ctrl+Backspace"_s} << u"one |"_s;
    // The caret goes back over the blank and the comma and stops at the end of two, so the word
    // before the punctuation survives.
    QTest::newRow("Ctrl+Backspace deletes the punctuation and blank before a word")
        << u"one two, |three"_s << false << crLf << QStringList{u"Ctrl+Backspace"_s} << u"one two|three"_s;
    // At the start of a line the break is all that goes. The word one at the end of the line above
    // is not taken with it.
    QTest::newRow("Ctrl+Backspace deletes a line break alone")
        << u"one\r\n|two"_s << false << crLf << QStringList{u"Ctrl+Backspace"_s} << u"one|two"_s;
    QTest::newRow("Ctrl+Delete deletes the word and the blanks after it")
        << u"|one  two"_s << false << crLf << QStringList{u"Ctrl+Delete"_s} << u"|two"_s;
    QTest::newRow("Ctrl+Delete deletes the selection only")
        << u"o^ne| two"_s << false << crLf << QStringList{u"Ctrl+Delete"_s} << u"o| two"_s;

    // Enter, paste and inserted text: the document's line breaks, over the selection
    QTest::newRow("Enter types the document's CR LF")
        << u"a|b"_s << false << crLf << QStringList{u"Enter"_s} << u"a\r\n|b"_s;
    QTest::newRow("Enter types the document's LF") << u"a|b"_s << false << lf << QStringList{u"Enter"_s} << u"a\n|b"_s;
    QTest::newRow("Enter replaces the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"Enter"_s} << u"a\r\n|d"_s;
    QTest::newRow("Enter in overwrite mode inserts")
        << u"a|bc"_s << true << crLf << QStringList{u"Enter"_s} << u"a\r\n|bc"_s;
    // The pasted text holds a CR LF, a lone CR and a lone LF. Each becomes one LF, so 1, 2, 3 and
    // 4 end up on lines that follow one another with no empty line from the CR LF.
    QTest::newRow("paste makes every break the document's")
        << u"a|b"_s << false << lf << QStringList{u"paste:1\r\n2\r3\n4"_s} << u"a1\n2\n3\n4|b"_s;
    QTest::newRow("paste replaces the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste:xy"_s} << u"axy|d"_s;
    // An empty paste must leave the selection alone, whereas inserting an empty text, a few rows
    // down, deletes it. The two cannot share one path without a check for the empty text.
    QTest::newRow("paste of nothing keeps the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste:"_s} << u"a^bc|d"_s;
    QTest::newRow("paste in overwrite mode inserts")
        << u"a|bc"_s << true << crLf << QStringList{u"paste:xy"_s} << u"axy|bc"_s;
    // The number after @ is a position in the text. The x goes in at 0, bc is kept but no longer
    // selected, and the caret ends after the x.
    QTest::newRow("paste at a middle click goes in there, not over the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste@0:x"_s} << u"x|abcd"_s;
    QTest::newRow("inserting an empty text deletes the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"insert:"_s} << u"a|d"_s;

    // Drops
    QTest::newRow("a dropped text goes in at the drop in the document's breaks, selected")
        << u"ab|"_s << false << crLf << QStringList{u"drop@1:x\ny"_s} << u"a^x\r\ny|b"_s;
    QTest::newRow("a drop of nothing does nothing")
        << u"a|b"_s << false << crLf << QStringList{u"drop@0:"_s} << u"a|b"_s;
    // The target counts in the text as it was before the move. With ab taken from 0 to 2, position
    // 3 of abcd becomes 1 in cd, which puts ab between c and d.
    QTest::newRow("a selection dragged on moves there and stays selected")
        << u"^ab|cd"_s << false << crLf << QStringList{u"move@3"_s} << u"c^ab|d"_s;
    // A target before the selection needs no such shift, as the removal happens behind it.
    QTest::newRow("a selection dragged back moves there and stays selected")
        << u"ab^cd|"_s << false << crLf << QStringList{u"move@0"_s} << u"^cd|ab"_s;
    QTest::newRow("a selection dropped into itself stays")
        << u"^abc|d"_s << false << crLf << QStringList{u"move@1"_s} << u"^abc|d"_s;

    // Input methods
    QTest::newRow("a committed character is typed")
        << u"a|b"_s << false << crLf << QStringList{u"commit:x"_s} << u"ax|b"_s;
    QTest::newRow("a committed character overtypes in overwrite mode")
        << u"a|bc"_s << true << crLf << QStringList{u"commit:x"_s} << u"ax|c"_s;
    // More than one character is committed, so b stays although overwrite mode is on. The single x
    // in the row above does replace the b after the caret.
    QTest::newRow("a committed text takes the document's breaks and never overtypes")
        << u"a|b"_s << true << crLf << QStringList{u"commit:x\ny"_s} << u"ax\r\ny|b"_s;
    // The two numbers are the start, counted from the caret, and the length. With the caret at 2,
    // -2,2 names positions 0 to 2, which is ab.
    QTest::newRow("a commit replaces the text the input method names")
        << u"ab|"_s << false << crLf << QStringList{u"commit@-2,2:xy"_s} << u"xy|"_s;
    QTest::newRow("an empty commit with a replacement deletes the text named")
        << u"abc|"_s << false << crLf << QStringList{u"commit@-1,1:"_s} << u"ab|"_s;
}

void tst_CaretEditing::edits()
{
    QFETCH(QString, before);
    QFETCH(bool, overwrite);
    QFETCH(QString, lineBreak);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    Fixture fixture(before);
    // Line break and mode have to be set before the steps run, because Enter, paste and typing
    // depend on them.
    fixture.document.setLineBreak(lineBreak);
    fixture.caret.setOverwriteMode(overwrite);
    run(fixture.caret, steps);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_CaretEditing::undoSteps_data()
{
    // The steps undo takes, as today's typing, deleting and pasting make them.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    // The blank starts a new step and c joins it, so the four typed characters make the steps "ab"
    // and " c", and one undo takes back the second.
    QTest::newRow("undo takes back the last word typed with the blank before it")
        << u"|"_s << false << QStringList{u"type:a"_s, u"type:b"_s, u"type: "_s, u"type:c"_s, u"undo"_s} << u"ab|"_s;
    // The two moves bring the caret back to where it was, yet c no longer joins ab. It is the
    // moving that ends the step, not a changed position.
    QTest::newRow("a caret moved by hand ends the typing's step")
        << u"|"_s << false
        << QStringList{u"type:a"_s, u"type:b"_s, u"PreviousCharacter"_s, u"NextCharacter"_s, u"type:c"_s, u"undo"_s}
        << u"ab|"_s;
    // One undo takes out x and y and brings back bc. The caret goes after the returned text, and
    // the selection itself is not restored.
    QTest::newRow("typing over a selection is one step with the typing after it")
        << u"a^bc|d"_s << false << QStringList{u"type:x"_s, u"type:y"_s, u"undo"_s} << u"abc|d"_s;
    // DocumentEnd puts the caret in a fixed place after the undo, so this row checks the text and
    // leaves the caret's place after overtyping out of it.
    QTest::newRow("overtyped characters are one step")
        << u"|abc"_s << true << QStringList{u"type:x"_s, u"type:y"_s, u"undo"_s, u"DocumentEnd"_s} << u"abc|"_s;
    QTest::newRow("a run of Backspaces is one step")
        << u"abc|"_s << false << QStringList{u"Backspace"_s, u"Backspace"_s, u"undo"_s} << u"abc|"_s;
    // The caret was at 0 while deleting, but undo leaves it at 2, after the ab that came back.
    QTest::newRow("a run of Deletes is one step")
        << u"|abc"_s << false << QStringList{u"Delete"_s, u"Delete"_s, u"undo"_s} << u"ab|c"_s;
    // Ctrl+Backspace takes two and Backspace then takes the blank. The single undo returns only
    // the blank, which shows that the two did not merge.
    QTest::newRow("a word deleted by Ctrl+Backspace is a step of its own")
        << u"one two|"_s << false << QStringList{u"Ctrl+Backspace"_s, u"Backspace"_s, u"undo"_s} << u"one |"_s;
    QTest::newRow("a paste is a step of its own")
        << u"|"_s << false << QStringList{u"type:a"_s, u"paste:b"_s, u"type:c"_s, u"undo"_s, u"undo"_s} << u"a|"_s;
    QTest::newRow("Enter is a step of its own")
        << u"|"_s << false << QStringList{u"type:a"_s, u"Enter"_s, u"undo"_s} << u"a|"_s;
    QTest::newRow("a drop is a step of its own")
        << u"ab|"_s << false << QStringList{u"type:c"_s, u"drop@0:x"_s, u"undo"_s} << u"|abc"_s;
    // A move is a removal and an insertion. Were they two steps, one undo would leave the text
    // without ab.
    QTest::newRow("a moved selection comes back in one step")
        << u"^ab|cd"_s << false << QStringList{u"move@3"_s, u"undo"_s} << u"ab|cd"_s;
    QTest::newRow("redo brings the typing back with nothing selected")
        << u"|"_s << false << QStringList{u"type:a"_s, u"type:b"_s, u"undo"_s, u"redo"_s} << u"ab|"_s;
}

void tst_CaretEditing::undoSteps()
{
    QFETCH(QString, before);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    // The line break is left as the document has it, since the one row that types a break also
    // undoes it.
    Fixture fixture(before);
    fixture.caret.setOverwriteMode(overwrite);
    run(fixture.caret, steps);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_CaretEditing::readOnlyRefusesEveryEditButMoves_data()
{
    QTest::addColumn<QString>("step");
    // The selection used with these steps covers positions 5 to 7, so move@0 aims outside it and
    // would be a real move if the caret were not read-only.
    for (const QString &step : {u"type:x"_s, u"Tab"_s, u"Backspace"_s, u"Delete"_s, u"Ctrl+Backspace"_s,
                                u"Ctrl+Delete"_s, u"Enter"_s, u"paste:x"_s, u"paste@0:x"_s, u"insert:x"_s,
                                u"drop@0:x"_s, u"move@0"_s, u"commit:x"_s, u"commit@-1,1:"_s, u"undo"_s})
        QTest::newRow(qPrintable(step)) << step;
}

void tst_CaretEditing::readOnlyRefusesEveryEditButMoves()
{
    QFETCH(QString, step);
    const QString before = u"one t^wo|\r\nthree"_s;
    Fixture fixture(before);
    fixture.caret.setReadOnly(true);
    // The spy starts after setReadOnly, so it counts only what the refused step itself sends.
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    run(fixture.caret, {step});
    QCOMPARE(marked(fixture.caret), before);
    QCOMPARE(moved.count(), 0);
    // The caret is at column 7 and three has five characters, so it lands at the end of that row.
    // The anchor stays at 5, which shows that selecting still works.
    run(fixture.caret, {u"Shift+NextRow"_s});
    QCOMPARE(marked(fixture.caret), u"one t^wo\r\nthree|"_s);
}

// The caret and the document

void tst_CaretEditing::changesFromOutsideMoveTheCaretWithItsText_data()
{
    // Positions count in the text without its marks. The LL suffix gives the literals the column's
    // type where qsizetype has 64 bits; QtTest rejects a plain int there.
    QTest::addColumn<QString>("before");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after");

    QTest::newRow("text put in before the caret moves it on") << u"ab|c"_s << 0LL << 0LL << u"x"_s << u"xab|c"_s;
    // Unlike typed text, which pushes the caret on, text that comes from elsewhere at the caret's
    // own position leaves the caret before it.
    QTest::newRow("text put in at the caret goes after it") << u"ab|c"_s << 2LL << 0LL << u"x"_s << u"ab|xc"_s;
    QTest::newRow("text put in after the caret leaves it") << u"a|bc"_s << 2LL << 0LL << u"x"_s << u"a|bxc"_s;
    QTest::newRow("a removal around the caret leaves it at the removal's start")
        << u"ab|cd"_s << 1LL << 2LL << QString() << u"a|d"_s;
    QTest::newRow("a removal before the caret moves it back") << u"abc|d"_s << 0LL << 2LL << QString() << u"c|d"_s;
    QTest::newRow("the selection moves with its text")
        << u"a^bc|d"_s << 0LL << 0LL << u"xy"_s << u"xya^bc|d"_s;
    // The LF joins the CR before it into one break. Position 2 would now lie between its halves,
    // so the caret steps back to 1.
    QTest::newRow("a CR LF completed at the caret puts it before the break")
        << u"a\r|b"_s << 2LL << 0LL << u"\n"_s << u"a|\r\nb"_s;
}

void tst_CaretEditing::changesFromOutsideMoveTheCaretWithItsText()
{
    QFETCH(QString, before);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, inserted);
    QFETCH(QString, after);
    Fixture fixture(before);
    // The edit goes straight to the document, so the caret learns of it only from the document.
    if (removed > 0)
        fixture.document.remove(position, removed);
    if (!inserted.isEmpty())
        fixture.document.insert(position, inserted);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_CaretEditing::aWholeNewTextStartsAtTheTopWithNoColumn()
{
    // Six digits stand before the caret, and the remembered x of 60 below means ten units for
    // each.
    Fixture fixture(u"0123456789\r\n012345|6789"_s);
    fixture.caret.move(Caret::Move::PreviousRow);
    QCOMPARE(fixture.caret.rememberedX(), 60);
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    fixture.document.setText(u"abc\r\nabc"_s); // an Open
    QCOMPARE(marked(fixture.caret), u"|abc\r\nabc"_s);
    QCOMPARE(moved.count(), 1);
    // The first Down after it is at the column of the new text's caret, not the old one's.
    fixture.caret.move(Caret::Move::NextRow);
    // Had the x of 60 been kept, the caret would have gone to the end of the second abc, which is
    // far shorter than that.
    QCOMPARE(marked(fixture.caret), u"abc\r\n|abc"_s);

    // This takes the caret off position 0, so that finding it at the start of the other document
    // proves it was reset.
    fixture.caret.move(Caret::Move::NextCharacter);
    TextDocument other;
    other.setText(u"xy"_s);
    fixture.caret.setDocument(&other);
    QCOMPARE(marked(fixture.caret), u"|xy"_s);
    fixture.document.insert(0, u"ignored"_s);
    QCOMPARE(marked(fixture.caret), u"|xy"_s); // the first document is no longer followed
}

void tst_CaretEditing::eachEditPlacesTheCaretOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("step");
    // One change is expected where the step makes a selection vanish, and none where nothing was
    // selected before or after.
    QTest::addColumn<int>("selectionChanges");

    QTest::newRow("typing") << u"ab|"_s << u"type:x"_s << 0;
    QTest::newRow("typing in overwrite mode") << u"|ab"_s << u"type:x"_s << 0;
    QTest::newRow("typing over a selection") << u"^ab|"_s << u"type:x"_s << 1;
    QTest::newRow("Backspace") << u"ab|"_s << u"Backspace"_s << 0;
    QTest::newRow("Backspace of a selection") << u"^ab|"_s << u"Backspace"_s << 1;
    QTest::newRow("Enter") << u"ab|"_s << u"Enter"_s << 0;
    QTest::newRow("paste over a selection") << u"^ab|"_s << u"paste:xy"_s << 1;
    // No edit comes before this undo, so the row relies on the fixture's own text being a step
    // that undo can take back.
    QTest::newRow("undo") << u"ab|"_s << u"undo"_s << 0;
}

void tst_CaretEditing::eachEditPlacesTheCaretOnce()
{
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(int, selectionChanges);
    Fixture fixture(before);
    // The mode is read from the row's name. Renaming a row so that it gains or loses the word
    // overwrite changes what it tests.
    fixture.caret.setOverwriteMode(QByteArray(QTest::currentDataTag()).contains("overwrite"));
    const QString text = fixture.document.storage().text();
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    QSignalSpy selection(&fixture.caret, &Caret::selectionChanged);
    run(fixture.caret, {step});
    QVERIFY(fixture.document.storage().text() != text);
    // Typing over a selection or in overwrite mode both removes and inserts, but listeners must
    // hear of one caret move, and that with the final position.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().value<qsizetype>(), fixture.caret.position());
    QCOMPARE(selection.count(), selectionChanges);
}

QTEST_GUILESS_MAIN(tst_CaretEditing)
#include "tst_caretediting.moc"
