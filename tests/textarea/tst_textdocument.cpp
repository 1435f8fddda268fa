/*
 * Checks how a document groups edits into undo steps, what undo and redo bring back, and how line
 * breaks are brought to one style. Short scripts of keys drive the grouping tests, while a long
 * random run compares the document with a plain string after each step. Two tests look at memory
 * as well: they measure how much of the text still lies in the loaded file's own bytes. The piece
 * size is shared by all storages, so a test that changes it relies on the cleanup between tests.
 */
#include "TestSeeds.h"
#include "TextModel.h"

#include "textarea/engine/TextDocument.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using textarea::EditKind;
using textarea::TextDocument;
using textarea::TextStorage;

namespace {

// Plays a script of keys at a caret: characters are typed, '<' is Backspace, '>' is
// Delete, '|' closes the undo step, '^' moves the caret to the start, '[' and ']'
// begin and end an edit, '~' types the character after it over the one at the caret.
void play(TextDocument &document, const QString &script)
{
    // The document holds no caret, so the script keeps its own, starting at the end of the text.
    // Every branch that changes text before the caret has to move it too.
    qsizetype caret = document.storage().size();
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        const TextStorage &text = document.storage();
        if (c == u'<') {
            // A low surrogate before the caret means a pair, which must go as two units. For an
            // emoji at 1 to 3 and the caret at 3, the removal is at 1 with length 2. The script
            // must not press Backspace at position 0.
            const qsizetype length = caret >= 2 && text.at(caret - 1) >= 0xDC00 && text.at(caret - 1) < 0xE000 ? 2 : 1;
            document.remove(caret - length, length, EditKind::Backspace);
            caret -= length;
        } else if (c == u'>') {
            // The text after the caret moves up to it, so the caret stays. The test is for a high
            // surrogate this time, as the pair is met from its front.
            document.remove(caret, text.at(caret) >= 0xD800 && text.at(caret) < 0xDC00 ? 2 : 1, EditKind::Delete);
        } else if (c == u'|') {
            document.closeUndoStep();
        } else if (c == u'^') {
            // Moving the caret by hand ends the step, as it would for a user. Without this, edits
            // on both sides of the jump might merge.
            document.closeUndoStep();
            caret = 0;
        } else if (c == u'~') {
            // The removal and the insertion are put in one edit, so overtyping is one change to
            // undo. The ++i also consumes the character typed, which would otherwise be played
            // again as a key.
            document.beginEdit();
            document.remove(caret, 1, EditKind::Delete);
            document.insert(caret, script.mid(++i, 1), EditKind::Typing);
            document.endEdit();
            ++caret;
        } else if (c == u'[') {
            document.beginEdit();
        } else if (c == u']') {
            document.endEdit();
        } else {
            const qsizetype length = c.isHighSurrogate() ? 2 : 1;
            document.insert(caret, script.mid(i, length), EditKind::Typing);
            caret += length;
            // Skips the low half of a pair that has just been typed whole.
            i += length - 1;
        }
    }
}

// Where the pieces of a text lie outside `buffer`, in bytes.
qsizetype bytesOutside(const TextStorage &text, const QByteArray &buffer)
{
    // Compares addresses, not contents: equal bytes that were copied count as outside, and so does
    // a whole piece that is only partly within. The buffer must be the very array that was loaded
    // and unchanged since, as a detached copy would lie elsewhere.
    qsizetype outside = 0;
    text.forEachPiece([&](QByteArrayView piece) {
        const bool within = piece.data() >= buffer.constData() && piece.data() + piece.size() <= buffer.constEnd();
        outside += within ? 0 : piece.size();
        return true;
    });
    return outside;
}

} // namespace

class tst_TextDocument : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test and each row, even a failed one. The piece size is static,
    // so the tiny size of the random test would otherwise stay for the tests after it.
    void cleanup() { TextStorage::setPieceBytes(TextStorage::defaultPieceBytes); }

    void typingIsGroupedAsWords_data();
    void typingIsGroupedAsWords();
    void undoAndRedoWalkThroughEveryEarlierText_data();
    void undoAndRedoWalkThroughEveryEarlierText();
    void wholeTextReplacementIsOneStep();
    void undoAndRedoLeaveTheCaretAtTheEndOfTheChange();
    void newEditClearsRedo();
    void removedTextStaysShared();
    void lineBreaksTakeOneStyleWhereverTheTextIsCut_data();
    void lineBreaksTakeOneStyleWhereverTheTextIsCut();
};

void tst_TextDocument::typingIsGroupedAsWords_data()
{
    // The scripts use the keys of play. The document starts empty, so each list of undone texts
    // ends in the empty text.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("undone"); // the text after each undo in turn
    QTest::newRow("a word is one step") << u"hello"_s << u"hello"_s << QStringList{u""_s};
    QTest::newRow("a space after a word starts a step") << u"hello world"_s << u"hello world"_s
                                                        << QStringList{u"hello"_s, u""_s};
    // The steps are hi, then the comma with the blank and you, then the full stop. A word joins
    // the punctuation before it, but punctuation does not join the word before it.
    QTest::newRow("punctuation after a word starts a step")
        << u"hi, you."_s << u"hi, you."_s << QStringList{u"hi, you"_s, u"hi"_s, u""_s};
    QTest::newRow("spaces and breaks go with the word after them")
        << u"a  \nb c"_s << u"a  \nb c"_s << QStringList{u"a  \nb"_s, u"a"_s, u""_s};
    QTest::newRow("digits, marks and underscores are word characters")
        << u"x_1e\u03012 y"_s << u"x_1e\u03012 y"_s << QStringList{u"x_1e\u03012"_s, u""_s};
    // The emoji is not a word character, so it starts a step after a, and b then joins it. One
    // undo takes both.
    QTest::newRow("a pair is one character") << u"a\U0001F600b"_s << u"a\U0001F600b"_s << QStringList{u"a"_s, u""_s};
    QTest::newRow("backspaces merge") << u"hello<<<"_s << u"he"_s << QStringList{u"hello"_s, u""_s};
    QTest::newRow("typing after backspaces is a step") << u"hello<<p"_s << u"help"_s
                                                       << QStringList{u"hel"_s, u"hello"_s, u""_s};
    QTest::newRow("deletes merge") << u"abc^>>"_s << u"c"_s << QStringList{u"abc"_s, u""_s};
    QTest::newRow("backspace then delete are two steps") << u"abcd<^>"_s << u"bc"_s
                                                         << QStringList{u"abc"_s, u"abcd"_s, u""_s};
    QTest::newRow("a moved caret closes a word") << u"ab|cd"_s << u"abcd"_s << QStringList{u"ab"_s, u""_s};
    QTest::newRow("a moved caret closes a backspace run")
        << u"abcd<|<"_s << u"ab"_s << QStringList{u"abc"_s, u"abcd"_s, u""_s};
    QTest::newRow("backspace takes a pair whole")
        << u"a\U0001F600<"_s << u"a"_s << QStringList{u"a\U0001F600"_s, u"a"_s, u""_s};
    // The edit removes one and types x, and y and z then join that same step. A single undo brings
    // back the whole of one two.
    QTest::newRow("typing over a selection goes on in its step")
        << u"one two^[>>>x]yz"_s << u"xyz two"_s << QStringList{u"one two"_s, u"one"_s, u""_s};
    QTest::newRow("an edit is one step") << u"ab[cd<e]"_s << u"abce"_s << QStringList{u"ab"_s, u""_s};
    QTest::newRow("overtyping is grouped as typing")
        << u"abc def^~x~y~z"_s << u"xyz def"_s << QStringList{u"abc def"_s, u"abc"_s, u""_s};
    // The x replaces a, the blank replaces b and y replaces c. The blank opens a new step after
    // the word, so the first undo returns b and c but leaves the x.
    QTest::newRow("overtyping starts a step after a word")
        << u"abcdef^~x~ ~y"_s << u"x ydef"_s << QStringList{u"xbcdef"_s, u"abcdef"_s, u""_s};
    // The inner end must not close the step, as d still belongs to it. The edit is also kept apart
    // from the blank typed before it, which bcd would have joined as plain typing.
    QTest::newRow("nested edits are one step") << u"a [b[c]d]"_s << u"a bcd"_s << QStringList{u"a "_s, u"a"_s, u""_s};
}

void tst_TextDocument::typingIsGroupedAsWords()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(QStringList, undone);
    TextDocument document;
    play(document, script);
    QCOMPARE(document.storage().text(), text);
    QStringList texts;
    // Undoing until nothing is left checks the number of steps as well as their texts.
    while (document.canUndo()) {
        document.undo();
        texts.append(document.storage().text());
    }
    QCOMPARE(texts, undone);
    // Redo comes back the same way.
    texts.removeLast();
    // The last undone text is where redo starts, so it is dropped; the rest is turned round and
    // the final text added. For hello world, the undone texts hello and empty become hello, then
    // hello world.
    std::reverse(texts.begin(), texts.end());
    texts.append(text);
    QStringList redone;
    while (document.canRedo()) {
        document.redo();
        redone.append(document.storage().text());
    }
    QCOMPARE(redone, texts);
}

void tst_TextDocument::undoAndRedoWalkThroughEveryEarlierText_data()
{
    QTest::addColumn<quint32>("seed");
    // Each seed is a row of its own, so a failure names the seed that repeats it.
    for (const quint32 seed : testSeeds({42}))
        QTest::addRow("seed %u", seed) << seed;
}

// Edits of every sort over a text of small pieces; each undo gives the text before
// its step, each redo the text after it, and what the signal told adds up to the text.
// The tree holds its invariants after every step.
void tst_TextDocument::undoAndRedoWalkThroughEveryEarlierText()
{
    QFETCH(quint32, seed);
    // With pieces of at most a few bytes, even this short text is cut in many places, and most
    // edits touch the ends of pieces.
    TextStorage::setPieceBytes(6);
    QRandomGenerator random(seed);
    // The last two entries are the halves of one pair. Alone they are unpaired surrogates, and
    // side by side they become a single character, which is what makes the positions below hard.
    static const QString pieces[] = {u"a"_s, u"é"_s, u"\r\n"_s, u"\n"_s, u"\r"_s, u"\U0001F600"_s, u"word "_s,
                                     QString(QChar(0xD83D)), QString(QChar(0xDE00))};
    auto randomText = [&](int tokens) {
        QString t;
        for (int i = 0; i < tokens; ++i)
            t += pieces[random.bounded(int(std::size(pieces)))];
        return t;
    };
    TextDocument document;
    QString mirror;
    // The mirror is built from the signal alone. It reads the inserted text out of the document,
    // so the signal has to come after the storage has changed, for undo and redo as well as for
    // edits.
    connect(&document, &TextDocument::changed, this, [&](qsizetype position, qsizetype removed, qsizetype inserted) {
        mirror.replace(position, removed, document.storage().text(position, inserted));
    });
    document.setText(randomText(30));
    // The history starts with the empty text, because setText is itself a step that can be undone.
    QStringList history{QString(), document.storage().text()};
    for (int step = 0; step < 400; ++step) {
        // About one round in six groups three edits, which must then come back with a single undo.
        const int edits = random.bounded(6) == 0 ? 3 : 1;
        if (edits > 1)
            document.beginEdit();
        QString expected = history.last();
        bool edited = false;
        for (int e = 0; e < edits; ++e) {
            const qsizetype n = document.storage().size();
            const qsizetype position = random.bounded(int(n + 1));
            const qsizetype length = random.bounded(int(std::min<qsizetype>(n - position, 12) + 1));
            const QString inserted = random.bounded(3) ? randomText(random.bounded(4)) : QString();
            if (length == 0 && inserted.isEmpty())
                continue;
            // What TextStorage does with positions within a pair; the removal may make a
            // pair of two halves, so the insertion's position moves again.
            const qsizetype from = std::clamp<qsizetype>(position, 0, expected.size());
            const qsizetype end = length >= expected.size() - from ? expected.size() : model::clamp(expected, from + length);
            const qsizetype start = model::clamp(expected, from);
            expected.remove(start, end - start);
            expected.insert(model::clamp(expected, start), inserted);
            // A range that shrinks to nothing once its ends are moved off a pair, with nothing
            // inserted, makes no undo step. Counting it would put the history out of step with the
            // document.
            edited = edited || end > start || !inserted.isEmpty();
            document.beginEdit();
            document.remove(position, length);
            document.insert(start, inserted);
            document.endEdit();
        }
        if (edits > 1)
            document.endEdit();
        QCOMPARE(document.storage().text(), expected);
        const QString fault = document.storage().checkInvariants();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (edited)
            history.append(expected);
    }
    QCOMPARE(mirror, history.last());
    // The last entry is the current text, so the first undo must give the one before it.
    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        QVERIFY(document.canUndo());
        document.undo();
        QCOMPARE(document.storage().text(), history[i]);
        const QString fault = document.storage().checkInvariants();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // Nothing may be left to undo here: a spare step would mean that an edit was split or an empty
    // one recorded.
    QVERIFY(!document.canUndo());
    QCOMPARE(mirror, QString());
    for (qsizetype i = 1; i < history.size(); ++i) {
        QVERIFY(document.canRedo());
        document.redo();
        QCOMPARE(document.storage().text(), history[i]);
        const QString fault = document.storage().checkInvariants();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    QVERIFY(!document.canRedo());
    QCOMPARE(mirror, history.last());
}

// A file larger than a piece, so that its bytes are shared rather than merged.
void tst_TextDocument::wholeTextReplacementIsOneStep()
{
    TextDocument document;
    play(document, u"typed"_s);
    const QByteArray file = "first line\r\n" + QByteArray("next line\r\n").repeated(2000);
    const QString loaded = QString::fromLatin1(file.mid(6));
    // The load starts at byte 6, past "first ", so the text begins with line. The storage can
    // still share the file's bytes from that offset on.
    document.load(file, 6);
    QCOMPARE(document.storage().text(), loaded);
    QCOMPARE(bytesOutside(document.storage(), file), 0);
    // Typing right after a load is a step of its own.
    document.insert(0, u"x"_s, EditKind::Typing);
    document.undo();
    QCOMPARE(document.storage().text(), loaded);
    document.undo();
    QCOMPARE(document.storage().text(), u"typed"_s);
    document.redo();
    QCOMPARE(document.storage().text(), loaded);
    QCOMPARE(bytesOutside(document.storage(), file), 0);
    // The text is eight characters long, so the s goes in at its end. The lone CR counts as a
    // break, which makes two lines.
    document.setText(u"new\rtext"_s);
    document.insert(8, u"s"_s, EditKind::Typing);
    QCOMPARE(document.storage().text(), u"new\rtexts"_s);
    QCOMPARE(document.storage().lineCount(), 2);
    document.undo();
    document.undo();
    QCOMPARE(document.storage().text(), loaded);
    // The loaded text returns as the same bytes, even after another whole text has taken its
    // place.
    QCOMPARE(bytesOutside(document.storage(), file), 0);
}

// As in Qt's own text widgets: nothing selected, the caret after text that came back,
// where text went.
void tst_TextDocument::undoAndRedoLeaveTheCaretAtTheEndOfTheChange()
{
    TextDocument document;
    document.setText(u"one two three"_s);
    QSignalSpy changes(&document, &TextDocument::changed);

    // Three Backspaces take o, w and t from positions 6, 5 and 4. They merge, so one undo returns
    // two at 4 in a single change and leaves the caret at 7.
    document.remove(6, 1, EditKind::Backspace);
    document.remove(5, 1, EditKind::Backspace);
    document.remove(4, 1, EditKind::Backspace);
    QCOMPARE(document.storage().text(), u"one  three"_s);
    textarea::Selection shown = document.undo();
    QCOMPARE(document.storage().text(), u"one two three"_s);
    QCOMPARE(shown.anchor, 7);
    QCOMPARE(shown.caret, 7);
    QCOMPARE(changes.last(), (QVariantList{qsizetype(4), qsizetype(0), qsizetype(3)}));
    shown = document.redo();
    QCOMPARE(shown.anchor, 4);
    QCOMPARE(shown.caret, 4);
    QCOMPARE(changes.last(), (QVariantList{qsizetype(4), qsizetype(3), qsizetype(0)}));

    document.closeUndoStep();
    // The two letters go in at 3, so undo leaves the caret at 3, where they went, and redo at 5,
    // after them.
    document.insert(3, u"ne"_s, EditKind::Typing);
    shown = document.undo();
    QCOMPARE(shown.anchor, 3);
    QCOMPARE(shown.caret, 3);
    shown = document.redo();
    QCOMPARE(shown.anchor, 5);
    QCOMPARE(shown.caret, 5);
    QCOMPARE(document.storage().text(), u"onene  three"_s);

    // A selection typed over: the caret after the text it held, which came back.
    document.beginEdit();
    // The five characters of onene give way to 1. Undo brings them back and leaves the caret at 5,
    // not at 1 where the typed text ended.
    document.remove(0, 5);
    document.insert(0, u"1"_s, EditKind::Typing);
    document.endEdit();
    shown = document.undo();
    QCOMPARE(document.storage().text(), u"onene  three"_s);
    QCOMPARE(shown.anchor, 5);
    QCOMPARE(shown.caret, 5);
    // Characters overtyped one by one: the caret after the last one that came back.
    document.setText(u"abc"_s);
    // The first round puts x over a, the second y over b, each as its own edit. They still merge
    // as typing, so one undo restores both letters.
    for (qsizetype at = 0; at < 2; ++at) {
        document.beginEdit();
        document.remove(at, 1);
        document.insert(at, QString(QChar(char16_t(u'x' + at))), EditKind::Typing);
        document.endEdit();
    }
    QCOMPARE(document.storage().text(), u"xyc"_s);
    shown = document.undo();
    QCOMPARE(document.storage().text(), u"abc"_s);
    QCOMPARE(shown.caret, 2);
    shown = document.redo();
    QCOMPARE(shown.caret, 2);
    // The first undo takes back the overtyping, the second the setText before it.
    document.undo();
    document.undo();
    QCOMPARE(document.storage().text(), u"onene  three"_s);

    // A whole-text step: after the whole earlier text.
    document.setText(u"new"_s);
    // The earlier text, onene, two blanks and three, has 12 characters, hence the caret at 12.
    shown = document.undo();
    QCOMPARE(shown.anchor, 12);
    QCOMPARE(shown.caret, 12);

    // No step: nothing happens.
    TextDocument fresh;
    QSignalSpy none(&fresh, &TextDocument::changed);
    fresh.undo();
    fresh.redo();
    QCOMPARE(none.count(), 0);
    QVERIFY(!fresh.canUndo());
}

void tst_TextDocument::newEditClearsRedo()
{
    TextDocument document;
    // The script makes the steps one, " two" and " three", so two undos leave one, and the
    // exclamation mark goes in at its end.
    play(document, u"one two three"_s);
    document.undo();
    document.undo();
    QVERIFY(document.canRedo());
    document.insert(3, u"!"_s, EditKind::Typing);
    QVERIFY(!document.canRedo());
    // With nothing to redo, the call must leave the text as it is.
    document.redo();
    QCOMPARE(document.storage().text(), u"one!"_s);
    document.undo();
    QCOMPARE(document.storage().text(), u"one"_s);
}

// Undo keeps what an edit took as parts of the storage: after a large removal is
// undone, the text is the loaded bytes again, not a copy.
void tst_TextDocument::removedTextStaysShared()
{
    QByteArray file;
    for (int i = 0; i < 20000; ++i)
        file += "line " + QByteArray::number(i) + "\n";
    TextDocument document;
    document.load(file);
    // The large removal has no edit kind, and the two Deletes after it merge into one step. That
    // makes 100020 characters gone in two steps, so two undos restore the file.
    document.remove(1000, 100000);
    document.remove(0, 10, EditKind::Delete);
    document.remove(0, 10, EditKind::Delete);
    QCOMPARE(document.storage().size(), file.size() - 100020);
    document.undo();
    document.undo();
    QCOMPARE(document.storage().text(), QString::fromLatin1(file));
    // Only pieces merged where an edit joined its sides are new bytes.
    QVERIFY(bytesOutside(document.storage(), file) <= 4 * TextStorage::defaultPieceBytes);
}

void tst_TextDocument::lineBreaksTakeOneStyleWhereverTheTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no break") << u"ab"_s << u"\n"_s << u"ab"_s;
    QTest::newRow("empty") << QString() << u"\r\n"_s << QString();
    QTest::newRow("CR LF to LF") << u"a\r\nb"_s << u"\n"_s << u"a\nb"_s;
    QTest::newRow("CR to CR LF") << u"a\rb"_s << u"\r\n"_s << u"a\r\nb"_s;
    QTest::newRow("LF to CR") << u"a\nb"_s << u"\r"_s << u"a\rb"_s;
    // Only CR followed by LF is one break. In the other order they are two, so two CR LF come out.
    QTest::newRow("LF CR is two breaks") << u"\n\r"_s << u"\r\n"_s << u"\r\n\r\n"_s;
    // The first CR stands alone and the second belongs to the LF, which gives two breaks, not
    // three.
    QTest::newRow("CR then CR LF") << u"\r\r\n"_s << u"\n"_s << u"\n\n"_s;
    QTest::newRow("a CR at the end") << u"a\r"_s << u"\n"_s << u"a\n"_s;
    // Text already in the wanted style must come out unchanged, without a second CR before each
    // LF.
    QTest::newRow("already in style") << u"\r\na\r\n"_s << u"\r\n"_s << u"\r\na\r\n"_s;
    QTest::newRow("every kind") << u"a\rb\nc\r\nd\n\n"_s << u"\r\n"_s << u"a\r\nb\r\nc\r\nd\r\n\r\n"_s;
}

void tst_TextDocument::lineBreaksTakeOneStyleWhereverTheTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, lineBreak);
    QFETCH(QString, expected);
    QCOMPARE(textarea::withLineBreaks(text, lineBreak), expected);
    TextDocument document;
    document.setLineBreak(lineBreak);
    QCOMPARE(document.withLineBreaks(text), expected);
    // Handed on in two pieces, a CR LF cut between its halves is still one break.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        QString out;
        bool afterCr = false;
        textarea::appendWithLineBreaks(out, QStringView(text).first(cut), lineBreak, afterCr);
        textarea::appendWithLineBreaks(out, QStringView(text).sliced(cut), lineBreak, afterCr);
        QVERIFY2(out == expected, qPrintable(u"cut at %1"_s.arg(cut)));
    }
}

QTEST_GUILESS_MAIN(tst_TextDocument)
#include "tst_textdocument.moc"
