#include "textarea/Caret.h"
#include "textarea/RowLayout.h"
#include "textarea/TextDocument.h"
#include "textarea/TextPositions.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QtTest>

using namespace textarea;
using namespace Qt::StringLiterals;

namespace {

// Rows of a fixed number of units, each unit 10 px wide and each row 10 px high: a
// line is cut every `width` units, whatever the characters.
class FixedRows : public RowLayout
{
public:
    static constexpr qreal unit = 10;

    FixedRows(const TextDocument &document, qsizetype width) : m_document(document), m_width(width) {}

    RowSpan rowAt(qsizetype position) override
    {
        const TextStorage &text = m_document.storage();
        const qsizetype line = text.lineAt(position);
        const qsizetype start = text.lineStart(line);
        const qsizetype length = text.lineEnd(line) - start;
        const qsizetype last = length == 0 ? 0 : (length - 1) / m_width;
        const qsizetype index = std::min((position - start) / m_width, last);
        const qsizetype rowStart = start + index * m_width;
        return {rowStart, std::min(m_width, start + length - rowStart), index == last};
    }
    std::optional<RowSpan> rowAfter(const RowSpan &row) override
    {
        const TextStorage &text = m_document.storage();
        if (!row.lastOfLine)
            return rowAt(row.end());
        if (row.end() >= text.size())
            return std::nullopt;
        return rowAt(text.lineStart(text.lineAt(row.end()) + 1));
    }
    std::optional<RowSpan> rowBefore(const RowSpan &row) override
    {
        const TextStorage &text = m_document.storage();
        if (row.start == 0)
            return std::nullopt;
        const qsizetype line = text.lineAt(row.start);
        if (row.start == text.lineStart(line))
            return rowAt(text.lineEnd(line - 1));
        return rowAt(row.start - 1);
    }
    qreal xOf(const RowSpan &row, qsizetype position) override { return (position - row.start) * unit; }
    qsizetype positionAt(const RowSpan &row, qreal x) override
    {
        return row.start + std::clamp<qsizetype>(qRound(x / unit), 0, row.length);
    }
    qreal height(const RowSpan &) override { return unit; }
    qreal pageHeight() override { return pageRows * unit; }

    int pageRows = 3;

private:
    const TextDocument &m_document;
    qsizetype m_width;
};

// A text with the caret written as '|' and the anchor, where it differs, as '^'.
struct Marked
{
    QString text;
    qsizetype anchor = 0;
    qsizetype caret = 0;
};

Marked parse(const QString &marked)
{
    Marked result;
    qsizetype anchor = -1;
    for (const QChar c : marked) {
        if (c == u'|')
            result.caret = result.text.size();
        else if (c == u'^')
            anchor = result.text.size();
        else
            result.text += c;
    }
    result.anchor = anchor < 0 ? result.caret : anchor;
    return result;
}

QString marked(const Caret &caret)
{
    QString text = caret.document()->storage().text();
    if (caret.hasSelection()) {
        const bool anchorFirst = caret.anchor() < caret.position();
        text.insert(caret.selectionEnd(), anchorFirst ? u'|' : u'^');
        text.insert(caret.selectionStart(), anchorFirst ? u'^' : u'|');
    } else {
        text.insert(caret.position(), u'|');
    }
    return text;
}

// The model with a fresh document, rows of ten units.
struct Fixture
{
    explicit Fixture(const QString &markedText)
    {
        const Marked start = parse(markedText);
        document.setText(start.text);
        caret.setSelection(start.anchor, start.caret);
    }

    TextDocument document;
    FixedRows rows{document, 10};
    Caret caret{&document, &rows};
};

// Runs steps written as a move's name (with "Shift+" to select), a key
// ("Backspace", "Ctrl+Delete", "Enter", "Tab", "undo"), or a command with its text:
// "type:x", "paste:x", "paste@N:x", "insert:x", "drop@N:x", "move@N", "commit:x",
// "commit@S,L:x". Returns how far page moves went.
qreal run(Caret &caret, const QStringList &steps)
{
    const QMetaEnum moves = QMetaEnum::fromType<Caret::Move>();
    qreal scrolled = 0;
    for (const QString &step : steps) {
        const qsizetype colon = step.indexOf(u':');
        const QString name = colon < 0 ? step : step.first(colon);
        const QString text = colon < 0 ? QString() : step.sliced(colon + 1);
        const QString at = name.section(u'@', 1);
        const QString command = name.section(u'@', 0, 0);
        const bool select = command.startsWith(u"Shift+");
        const QByteArray move = (select ? command.sliced(6) : command).toLatin1();
        bool isMove = false;
        const int where = moves.keyToValue(move.constData(), &isMove);
        if (isMove)
            scrolled += caret.move(Caret::Move(where), select);
        else if (command == u"Backspace")
            caret.erase(Caret::Deletion::PreviousCharacter);
        else if (command == u"Delete")
            caret.erase(Caret::Deletion::NextCharacter);
        else if (command == u"Ctrl+Backspace")
            caret.erase(Caret::Deletion::PreviousWord);
        else if (command == u"Ctrl+Delete")
            caret.erase(Caret::Deletion::NextWord);
        else if (command == u"Enter")
            caret.insertLineBreak();
        else if (command == u"Tab")
            caret.type(u"\t"_s);
        else if (command == u"type")
            caret.type(text);
        else if (command == u"paste")
            caret.paste(text, at.isEmpty() ? -1 : at.toLongLong());
        else if (command == u"insert")
            caret.insertText(text);
        else if (command == u"drop")
            caret.drop(at.toLongLong(), text);
        else if (command == u"move")
            caret.moveSelection(at.toLongLong());
        else if (command == u"commit")
            caret.commitInput(text, at.section(u',', 0, 0).toLongLong(), at.section(u',', 1).toLongLong());
        else if (command == u"undo")
            caret.undo();
        else if (command == u"redo")
            caret.redo();
        else
            qFatal("unknown step %s", qPrintable(step));
    }
    return scrolled;
}

} // namespace

class tst_Caret : public QObject
{
    Q_OBJECT

private slots:
    void movesByCharacterWordLineAndDocument_data();
    void movesByCharacterWordLineAndDocument();
    void movesByRowAndPage_data();
    void movesByRowAndPage();
    void theRememberedColumn_data();
    void theRememberedColumn();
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
    void selectionsNeverEndWithinAPair();
    void wordUnderAPosition_data();
    void wordUnderAPosition();
};
// Moves

void tst_Caret::movesByCharacterWordLineAndDocument_data()
{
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
    QTest::newRow("Right steps over a lone CR") << u"a|\rb"_s << QStringList{u"NextCharacter"_s} << u"a\r|b"_s;
    QTest::newRow("Left steps back over a surrogate pair whole")
        << u"a😀|b"_s << QStringList{u"PreviousCharacter"_s} << u"a|😀b"_s;
    QTest::newRow("Left steps back over a CR LF whole")
        << u"a\r\n|b"_s << QStringList{u"PreviousCharacter"_s} << u"a|\r\nb"_s;
    QTest::newRow("Left steps back over an accent with its letter")
        << u"e\u0301|x"_s << QStringList{u"PreviousCharacter"_s} << u"|e\u0301x"_s;
    QTest::newRow("Right at the end stays") << u"ab|"_s << QStringList{u"NextCharacter"_s} << u"ab|"_s;
    QTest::newRow("Left at the start stays") << u"|ab"_s << QStringList{u"PreviousCharacter"_s} << u"|ab"_s;
    QTest::newRow("Right with a selection goes to its end")
        << u"a|bc^d"_s << QStringList{u"NextCharacter"_s} << u"abc|d"_s;
    QTest::newRow("Left with a selection goes to its start")
        << u"a^bc|d"_s << QStringList{u"PreviousCharacter"_s} << u"a|bcd"_s;
    QTest::newRow("Shift+Right moves the caret and keeps the anchor")
        << u"a^b|cd"_s << QStringList{u"Shift+NextCharacter"_s} << u"a^bc|d"_s;
    QTest::newRow("Shift+Left goes on past the anchor")
        << u"ab|cd"_s << QStringList{u"Shift+PreviousCharacter"_s, u"Shift+PreviousCharacter"_s} << u"|ab^cd"_s;
    QTest::newRow("Shift+Right selects a surrogate pair whole")
        << u"|😀"_s << QStringList{u"Shift+NextCharacter"_s} << u"^😀|"_s;
    QTest::newRow("Shift+Right at the end selects nothing")
        << u"ab|"_s << QStringList{u"Shift+NextCharacter"_s} << u"ab|"_s;

    // By word
    QTest::newRow("Ctrl+Right goes over a word and the blanks after it")
        << u"|one  two"_s << QStringList{u"NextWord"_s} << u"one  |two"_s;
    QTest::newRow("Ctrl+Right stops at punctuation after a word")
        << u"|one, two"_s << QStringList{u"NextWord"_s} << u"one|, two"_s;
    QTest::newRow("Ctrl+Right goes over a run of punctuation and its blanks")
        << u"|.., two"_s << QStringList{u"NextWord"_s} << u".., |two"_s;
    QTest::newRow("Ctrl+Right from blanks goes to the next word")
        << u"one| two"_s << QStringList{u"NextWord"_s} << u"one |two"_s;
    QTest::newRow("Ctrl+Right stops at a line break after blanks")
        << u"one|  \r\ntwo"_s << QStringList{u"NextWord"_s} << u"one  |\r\ntwo"_s;
    QTest::newRow("Ctrl+Right steps over a line break alone")
        << u"one|\r\ntwo"_s << QStringList{u"NextWord"_s} << u"one\r\n|two"_s;
    QTest::newRow("Ctrl+Right takes digits, underscores and accents as a word")
        << u"|a_1e\u0301.b"_s << QStringList{u"NextWord"_s} << u"a_1e\u0301|.b"_s;
    QTest::newRow("Ctrl+Right takes symbols beyond the BMP as punctuation")
        << u"|😀😀 x"_s << QStringList{u"NextWord"_s} << u"😀😀 |x"_s;
    QTest::newRow("Ctrl+Right at the end stays") << u"one|"_s << QStringList{u"NextWord"_s} << u"one|"_s;
    QTest::newRow("Ctrl+Right with a selection moves on from the caret")
        << u"^on|e two"_s << QStringList{u"NextWord"_s} << u"one |two"_s;
    QTest::newRow("Shift+Ctrl+Right keeps the anchor")
        << u"|one two"_s << QStringList{u"Shift+NextWord"_s, u"Shift+NextWord"_s} << u"^one two|"_s;
    QTest::newRow("Ctrl+Left goes back over a word")
        << u"one  two|"_s << QStringList{u"PreviousWord"_s} << u"one  |two"_s;
    QTest::newRow("Ctrl+Left goes back over blanks and the word before them")
        << u"one  |two"_s << QStringList{u"PreviousWord"_s} << u"|one  two"_s;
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

    const QString lines = u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7"_s;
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
    QTest::newRow("End on a line's last row goes to the line's end")
        << u"0123456789ab|c\r\nx"_s << QStringList{u"RowEnd"_s} << u"0123456789abc|\r\nx"_s << 0.0;
    QTest::newRow("End on a wrapped row stops before the blank it wrapped at")
        << u"o|ne two a three"_s << QStringList{u"RowEnd"_s} << u"one two a| three"_s << 0.0;
    QTest::newRow("End on a wrapped row without a blank goes to the next row's start")
        << u"01|23456789abc"_s << QStringList{u"RowEnd"_s} << u"0123456789|abc"_s << 0.0;

    // Up and Down
    QTest::newRow("Down keeps the column into the next row of a wrapped line")
        << u"012|3456789abcdefghij"_s << QStringList{u"NextRow"_s} << u"0123456789abc|defghij"_s << 0.0;
    QTest::newRow("Down onto a shorter row goes to its end")
        << u"0123456789abcdef|ghij012"_s << QStringList{u"NextRow"_s} << u"0123456789abcdefghij012|"_s << 0.0;
    QTest::newRow("Down into a wrapped row past its end stops before its last character")
        << u"0123456789|\r\nabcdefghijklm"_s << QStringList{u"NextRow"_s} << u"0123456789\r\nabcdefghi|jklm"_s
        << 0.0;
    QTest::newRow("Down goes across an empty line")
        << u"ab|\r\n\r\ncd"_s << QStringList{u"NextRow"_s} << u"ab\r\n|\r\ncd"_s << 0.0;
    QTest::newRow("Down never lands within a surrogate pair")
        << u"a|bc\r\n😀😀"_s << QStringList{u"NextRow"_s} << u"abc\r\n|😀😀"_s << 0.0;
    QTest::newRow("Down from the last row goes to the text's end")
        << u"ab\r\nc|d"_s << QStringList{u"NextRow"_s} << u"ab\r\ncd|"_s << 0.0;
    QTest::newRow("Up goes to the previous line's last row")
        << u"0123456789abc\r\nx|y"_s << QStringList{u"PreviousRow"_s} << u"0123456789a|bc\r\nxy"_s << 0.0;
    QTest::newRow("Up from the first row goes to the text's start")
        << u"a|b\r\ncd"_s << QStringList{u"PreviousRow"_s} << u"|ab\r\ncd"_s << 0.0;
    QTest::newRow("Shift+Down keeps the anchor")
        << u"a|b\r\ncd"_s << QStringList{u"Shift+NextRow"_s} << u"a^b\r\nc|d"_s << 0.0;

    // PageUp and PageDown: whole rows, as many as a page holds, and the distance scrolled
    QTest::newRow("PageDown goes a page of rows at the same column")
        << at(0, 1) << QStringList{u"NextPage"_s} << at(3, 1) << 30.0;
    QTest::newRow("PageDown near the end goes as far as the rows go")
        << at(6, 1) << QStringList{u"NextPage"_s} << at(7, 1) << 10.0;
    QTest::newRow("PageDown on the last row goes to the text's end and does not scroll")
        << at(7, 0) << QStringList{u"NextPage"_s} << at(7, 2) << 0.0;
    QTest::newRow("PageUp goes a page of rows back")
        << at(7, 2) << QStringList{u"PreviousPage"_s} << at(4, 2) << -30.0;
    QTest::newRow("PageUp on the first row goes to the text's start")
        << at(0, 2) << QStringList{u"PreviousPage"_s} << at(0, 0) << 0.0;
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
    QCOMPARE(run(fixture.caret, steps), scrolled);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_Caret::theRememberedColumn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    const QString threeLines = u"01234|56789\r\nab\r\n0123456789"_s;
    QTest::newRow("Down twice keeps the column across a shorter line")
        << threeLines << QStringList{u"NextRow"_s, u"NextRow"_s} << u"0123456789\r\nab\r\n01234|56789"_s;
    QTest::newRow("Up twice keeps it too")
        << u"0123456789\r\nab\r\n01234|56789"_s << QStringList{u"PreviousRow"_s, u"PreviousRow"_s} << threeLines;
    QTest::newRow("a move along the row forgets the column")
        << threeLines << QStringList{u"NextRow"_s, u"PreviousCharacter"_s, u"NextRow"_s}
        << u"0123456789\r\nab\r\n0|123456789"_s;
    QTest::newRow("typing forgets the column")
        << threeLines << QStringList{u"NextRow"_s, u"type:x"_s, u"NextRow"_s} << u"0123456789\r\nabx\r\n012|3456789"_s;
    QTest::newRow("Up to the text's start and Down again come back to the column")
        << u"012|3456789\r\n0123456789"_s << QStringList{u"PreviousRow"_s, u"NextRow"_s}
        << u"0123456789\r\n012|3456789"_s;
    QTest::newRow("Down to the text's end and Up again come back to the column")
        << u"0123456789\r\n012|3456789"_s << QStringList{u"NextRow"_s, u"PreviousRow"_s}
        << u"012|3456789\r\n0123456789"_s;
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

// Edits

void tst_Caret::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");
    const QString crLf = u"\r\n"_s;
    const QString lf = u"\n"_s;

    // Typing, Tab and overwrite mode
    QTest::newRow("typing inserts at the caret") << u"a|c"_s << false << crLf << QStringList{u"type:b"_s} << u"ab|c"_s;
    QTest::newRow("typing replaces the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"type:x"_s} << u"ax|d"_s;
    QTest::newRow("Tab types a tab") << u"a|b"_s << false << crLf << QStringList{u"Tab"_s} << u"a\t|b"_s;
    QTest::newRow("overwrite replaces the character after the caret")
        << u"a|bc"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|c"_s;
    QTest::newRow("overwrite replaces a letter with its accent whole")
        << u"|e\u0301x"_s << true << crLf << QStringList{u"type:y"_s} << u"y|x"_s;
    QTest::newRow("overwrite replaces a surrogate pair whole")
        << u"|😀x"_s << true << crLf << QStringList{u"type:y"_s} << u"y|x"_s;
    QTest::newRow("overwrite never replaces a line break")
        << u"a|\r\nb"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|\r\nb"_s;
    QTest::newRow("overwrite at the end appends") << u"a|"_s << true << crLf << QStringList{u"type:x"_s} << u"ax|"_s;
    QTest::newRow("overwrite over a selection replaces only the selection")
        << u"^ab|cd"_s << true << crLf << QStringList{u"type:x"_s} << u"x|cd"_s;
    QTest::newRow("Tab in overwrite mode replaces the character after the caret")
        << u"a|bc"_s << true << crLf << QStringList{u"Tab"_s} << u"a\t|c"_s;

    // Backspace and Delete
    QTest::newRow("Backspace deletes the character before the caret")
        << u"ab|c"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|c"_s;
    QTest::newRow("Backspace deletes a CR LF as one")
        << u"a\r\n|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
    QTest::newRow("Backspace deletes a lone CR") << u"a\r|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
    QTest::newRow("Backspace deletes a surrogate pair whole")
        << u"a😀|b"_s << false << crLf << QStringList{u"Backspace"_s} << u"a|b"_s;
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
    QTest::newRow("Ctrl+Backspace deletes the punctuation and blank before a word")
        << u"one two, |three"_s << false << crLf << QStringList{u"Ctrl+Backspace"_s} << u"one two|three"_s;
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
    QTest::newRow("paste makes every break the document's")
        << u"a|b"_s << false << lf << QStringList{u"paste:1\r\n2\r3\n4"_s} << u"a1\n2\n3\n4|b"_s;
    QTest::newRow("paste replaces the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste:xy"_s} << u"axy|d"_s;
    QTest::newRow("paste of nothing keeps the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste:"_s} << u"a^bc|d"_s;
    QTest::newRow("paste in overwrite mode inserts")
        << u"a|bc"_s << true << crLf << QStringList{u"paste:xy"_s} << u"axy|bc"_s;
    QTest::newRow("paste at a middle click goes in there, not over the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"paste@0:x"_s} << u"x|abcd"_s;
    QTest::newRow("inserting an empty text deletes the selection")
        << u"a^bc|d"_s << false << crLf << QStringList{u"insert:"_s} << u"a|d"_s;

    // Drops
    QTest::newRow("a dropped text goes in at the drop in the document's breaks, selected")
        << u"ab|"_s << false << crLf << QStringList{u"drop@1:x\ny"_s} << u"a^x\r\ny|b"_s;
    QTest::newRow("a drop of nothing does nothing")
        << u"a|b"_s << false << crLf << QStringList{u"drop@0:"_s} << u"a|b"_s;
    QTest::newRow("a selection dragged on moves there and stays selected")
        << u"^ab|cd"_s << false << crLf << QStringList{u"move@3"_s} << u"c^ab|d"_s;
    QTest::newRow("a selection dragged back moves there and stays selected")
        << u"ab^cd|"_s << false << crLf << QStringList{u"move@0"_s} << u"^cd|ab"_s;
    QTest::newRow("a selection dropped into itself stays")
        << u"^abc|d"_s << false << crLf << QStringList{u"move@1"_s} << u"^abc|d"_s;

    // Input methods
    QTest::newRow("a committed character is typed")
        << u"a|b"_s << false << crLf << QStringList{u"commit:x"_s} << u"ax|b"_s;
    QTest::newRow("a committed character overtypes in overwrite mode")
        << u"a|bc"_s << true << crLf << QStringList{u"commit:x"_s} << u"ax|c"_s;
    QTest::newRow("a committed text takes the document's breaks and never overtypes")
        << u"a|b"_s << true << crLf << QStringList{u"commit:x\ny"_s} << u"ax\r\ny|b"_s;
    QTest::newRow("a commit replaces the text the input method names")
        << u"ab|"_s << false << crLf << QStringList{u"commit@-2,2:xy"_s} << u"xy|"_s;
    QTest::newRow("an empty commit with a replacement deletes the text named")
        << u"abc|"_s << false << crLf << QStringList{u"commit@-1,1:"_s} << u"ab|"_s;
}

void tst_Caret::edits()
{
    QFETCH(QString, before);
    QFETCH(bool, overwrite);
    QFETCH(QString, lineBreak);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    Fixture fixture(before);
    fixture.document.setLineBreak(lineBreak);
    fixture.caret.setOverwriteMode(overwrite);
    run(fixture.caret, steps);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_Caret::undoSteps_data()
{
    // The steps undo takes, as today's typing, deleting and pasting make them.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    QTest::newRow("undo takes back the last word typed with the blank before it")
        << u"|"_s << false << QStringList{u"type:a"_s, u"type:b"_s, u"type: "_s, u"type:c"_s, u"undo"_s} << u"ab|"_s;
    QTest::newRow("a caret moved by hand ends the typing's step")
        << u"|"_s << false
        << QStringList{u"type:a"_s, u"type:b"_s, u"PreviousCharacter"_s, u"NextCharacter"_s, u"type:c"_s, u"undo"_s}
        << u"ab|"_s;
    QTest::newRow("typing over a selection is one step with the typing after it")
        << u"a^bc|d"_s << false << QStringList{u"type:x"_s, u"type:y"_s, u"undo"_s} << u"abc|d"_s;
    QTest::newRow("overtyped characters are one step")
        << u"|abc"_s << true << QStringList{u"type:x"_s, u"type:y"_s, u"undo"_s, u"DocumentEnd"_s} << u"abc|"_s;
    QTest::newRow("a run of Backspaces is one step")
        << u"abc|"_s << false << QStringList{u"Backspace"_s, u"Backspace"_s, u"undo"_s} << u"abc|"_s;
    QTest::newRow("a run of Deletes is one step")
        << u"|abc"_s << false << QStringList{u"Delete"_s, u"Delete"_s, u"undo"_s} << u"ab|c"_s;
    QTest::newRow("a word deleted by Ctrl+Backspace is a step of its own")
        << u"one two|"_s << false << QStringList{u"Ctrl+Backspace"_s, u"Backspace"_s, u"undo"_s} << u"one |"_s;
    QTest::newRow("a paste is a step of its own")
        << u"|"_s << false << QStringList{u"type:a"_s, u"paste:b"_s, u"type:c"_s, u"undo"_s, u"undo"_s} << u"a|"_s;
    QTest::newRow("Enter is a step of its own")
        << u"|"_s << false << QStringList{u"type:a"_s, u"Enter"_s, u"undo"_s} << u"a|"_s;
    QTest::newRow("a drop is a step of its own")
        << u"ab|"_s << false << QStringList{u"type:c"_s, u"drop@0:x"_s, u"undo"_s} << u"|abc"_s;
    QTest::newRow("a moved selection comes back in one step")
        << u"^ab|cd"_s << false << QStringList{u"move@3"_s, u"undo"_s} << u"ab|cd"_s;
    QTest::newRow("redo brings the typing back with nothing selected")
        << u"|"_s << false << QStringList{u"type:a"_s, u"type:b"_s, u"undo"_s, u"redo"_s} << u"ab|"_s;
}

void tst_Caret::undoSteps()
{
    QFETCH(QString, before);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    Fixture fixture(before);
    fixture.caret.setOverwriteMode(overwrite);
    run(fixture.caret, steps);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_Caret::readOnlyRefusesEveryEditButMoves_data()
{
    QTest::addColumn<QString>("step");
    for (const QString &step : {u"type:x"_s, u"Tab"_s, u"Backspace"_s, u"Delete"_s, u"Ctrl+Backspace"_s,
                                u"Ctrl+Delete"_s, u"Enter"_s, u"paste:x"_s, u"paste@0:x"_s, u"insert:x"_s,
                                u"drop@0:x"_s, u"move@0"_s, u"commit:x"_s, u"commit@-1,1:"_s, u"undo"_s})
        QTest::newRow(qPrintable(step)) << step;
}

void tst_Caret::readOnlyRefusesEveryEditButMoves()
{
    QFETCH(QString, step);
    const QString before = u"one t^wo|\r\nthree"_s;
    Fixture fixture(before);
    fixture.caret.setReadOnly(true);
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    run(fixture.caret, {step});
    QCOMPARE(marked(fixture.caret), before);
    QCOMPARE(moved.count(), 0);
    run(fixture.caret, {u"Shift+NextRow"_s});
    QCOMPARE(marked(fixture.caret), u"one t^wo\r\nthree|"_s);
}

// The caret and the document

void tst_Caret::changesFromOutsideMoveTheCaretWithItsText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after");

    QTest::newRow("text put in before the caret moves it on") << u"ab|c"_s << 0LL << 0LL << u"x"_s << u"xab|c"_s;
    QTest::newRow("text put in at the caret goes after it") << u"ab|c"_s << 2LL << 0LL << u"x"_s << u"ab|xc"_s;
    QTest::newRow("text put in after the caret leaves it") << u"a|bc"_s << 2LL << 0LL << u"x"_s << u"a|bxc"_s;
    QTest::newRow("a removal around the caret leaves it at the removal's start")
        << u"ab|cd"_s << 1LL << 2LL << QString() << u"a|d"_s;
    QTest::newRow("a removal before the caret moves it back") << u"abc|d"_s << 0LL << 2LL << QString() << u"c|d"_s;
    QTest::newRow("the selection moves with its text")
        << u"a^bc|d"_s << 0LL << 0LL << u"xy"_s << u"xya^bc|d"_s;
    QTest::newRow("a CR LF completed at the caret puts it before the break")
        << u"a\r|b"_s << 2LL << 0LL << u"\n"_s << u"a|\r\nb"_s;
}

void tst_Caret::changesFromOutsideMoveTheCaretWithItsText()
{
    QFETCH(QString, before);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, inserted);
    QFETCH(QString, after);
    Fixture fixture(before);
    if (removed > 0)
        fixture.document.remove(position, removed);
    if (!inserted.isEmpty())
        fixture.document.insert(position, inserted);
    QCOMPARE(marked(fixture.caret), after);
}

void tst_Caret::aWholeNewTextStartsAtTheTopWithNoColumn()
{
    Fixture fixture(u"0123456789\r\n012345|6789"_s);
    fixture.caret.move(Caret::Move::PreviousRow);
    QCOMPARE(fixture.caret.rememberedX(), 60);
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    fixture.document.setText(u"abc\r\nabc"_s); // an Open
    QCOMPARE(marked(fixture.caret), u"|abc\r\nabc"_s);
    QCOMPARE(moved.count(), 1);
    // The first Down after it is at the column of the new text's caret, not the old one's.
    fixture.caret.move(Caret::Move::NextRow);
    QCOMPARE(marked(fixture.caret), u"abc\r\n|abc"_s);

    fixture.caret.move(Caret::Move::NextCharacter);
    TextDocument other;
    other.setText(u"xy"_s);
    fixture.caret.setDocument(&other);
    QCOMPARE(marked(fixture.caret), u"|xy"_s);
    fixture.document.insert(0, u"ignored"_s);
    QCOMPARE(marked(fixture.caret), u"|xy"_s); // the first document is no longer followed
}

void tst_Caret::eachEditPlacesTheCaretOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("selectionChanges");

    QTest::newRow("typing") << u"ab|"_s << u"type:x"_s << 0;
    QTest::newRow("typing in overwrite mode") << u"|ab"_s << u"type:x"_s << 0;
    QTest::newRow("typing over a selection") << u"^ab|"_s << u"type:x"_s << 1;
    QTest::newRow("Backspace") << u"ab|"_s << u"Backspace"_s << 0;
    QTest::newRow("Backspace of a selection") << u"^ab|"_s << u"Backspace"_s << 1;
    QTest::newRow("Enter") << u"ab|"_s << u"Enter"_s << 0;
    QTest::newRow("paste over a selection") << u"^ab|"_s << u"paste:xy"_s << 1;
    QTest::newRow("undo") << u"ab|"_s << u"undo"_s << 0;
}

void tst_Caret::eachEditPlacesTheCaretOnce()
{
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(int, selectionChanges);
    Fixture fixture(before);
    fixture.caret.setOverwriteMode(QByteArray(QTest::currentDataTag()).contains("overwrite"));
    const QString text = fixture.document.storage().text();
    QSignalSpy moved(&fixture.caret, &Caret::caretMoved);
    QSignalSpy selection(&fixture.caret, &Caret::selectionChanged);
    run(fixture.caret, {step});
    QVERIFY(fixture.document.storage().text() != text);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().value<qsizetype>(), fixture.caret.position());
    QCOMPARE(selection.count(), selectionChanges);
}

void tst_Caret::selectionsNeverEndWithinAPair()
{
    Fixture fixture(u"|a\r\nb😀c"_s);
    fixture.caret.setSelection(2, 5);
    QCOMPARE(marked(fixture.caret), u"a^\r\nb|😀c"_s);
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
    QTest::newRow("at a line's end, the word before it") << u"one|\r\ntwo"_s << u"[one]\r\ntwo"_s;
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
    QCOMPARE(QString(at.text).insert(end, u']').insert(start, u'['), word);
}

QTEST_GUILESS_MAIN(tst_Caret)
#include "tst_caret.moc"
