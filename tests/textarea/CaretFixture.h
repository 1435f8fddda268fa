#pragma once

#include "textarea/Caret.h"
#include "textarea/RowLayout.h"
#include "textarea/engine/TextDocument.h"

#include <QMetaEnum>
#include <QtTest>

// What the caret's table tests share: rows of a fixed width, texts with the caret marked
// in them, and steps written as words.

namespace caretTest {

using namespace textarea;
using namespace Qt::StringLiterals;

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

inline Marked parse(const QString &marked)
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

inline QString marked(const Caret &caret)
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
// "commit@S,L:x", and "outside@N:x" (text the document takes from elsewhere). Returns
// how far page moves went.
inline qreal run(Caret &caret, const QStringList &steps)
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
        else if (command == u"outside")
            caret.document()->insert(at.toLongLong(), text);
        else if (command == u"undo")
            caret.undo();
        else if (command == u"redo")
            caret.redo();
        else
            qFatal("unknown step %s", qPrintable(step));
    }
    return scrolled;
}

} // namespace caretTest
