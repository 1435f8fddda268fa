/*
 * Keeps a caret and an anchor in a TextDocument, moves them and edits the text around them. A move
 * runs from move() through target(), which asks the text or the RowLayout for the new position, to
 * place(), which stores it, closes the undo step and emits the signals. Edits change the document
 * under an OwnEdit guard and set the caret afterwards, while changes made elsewhere arrive in
 * documentChanged() and shift both ends. Moves by row and page share m_desiredX, the column they
 * aim for; a negative value means none is kept.
 */
#include "Caret.h"

#include "Characters.h"
#include "RowLayout.h"
#include "TextDocument.h"
#include "TextPositions.h"

#include <QTextBoundaryFinder>

namespace textarea {

namespace {

// The position at `x` in `row`; past a wrapped row's end is its last character, not
// the next row's start.
qsizetype positionInRow(RowLayout &layout, const TextStorage &text, const RowSpan &row, qreal x)
{
    qsizetype position = layout.positionAt(row, x);
    // A wrapped row from 10 to 20, hit beyond its end, yields 20, which is already the next row's
    // start. It becomes 19, or less if the last character takes more units, but not less than the
    // row's start.
    if (position >= row.end() && !row.lastOfLine && row.length > 0)
        position = std::max(row.start, previousCharacter(text, row.end()));
    return snapped(text, position);
}

} // namespace

// While a command edits, the document's change signals are its own: the command
// places the caret when it is done, so the change handler leaves the caret alone.
struct Caret::OwnEdit
{
    // A count rather than a flag, so guards can nest and the change handler stays quiet until the
    // last one is gone.
    explicit OwnEdit(Caret &caret) : caret(caret) { ++caret.m_ownEdits; }
    ~OwnEdit() { --caret.m_ownEdits; }
    // A copy would lower the count a second time on destruction.
    OwnEdit(const OwnEdit &) = delete;
    OwnEdit &operator=(const OwnEdit &) = delete;
    Caret &caret;
};

Caret::Caret(TextDocument *document, RowLayout *layout, QObject *parent)
    : QObject(parent), m_document(document), m_layout(layout)
{
    if (m_document)
        m_changed = connect(m_document, &TextDocument::changed, this, &Caret::documentChanged);
}

Caret::~Caret() = default;

void Caret::setDocument(TextDocument *document)
{
    // Without this, changes in the former document would go on shifting the caret in the new one.
    disconnect(m_changed);
    m_document = document;
    if (m_document)
        m_changed = connect(m_document, &TextDocument::changed, this, &Caret::documentChanged);
    m_caret = m_anchor = 0;
    m_desiredX = -1;
    emit caretMoved(0);
    emit selectionChanged();
}

QString Caret::selectedText() const
{
    return m_document->storage().text(selectionStart(), selectionEnd() - selectionStart());
}

void Caret::setOverwriteMode(bool overwrite)
{
    if (overwrite == m_overwrite)
        return;
    m_overwrite = overwrite;
    emit overwriteModeChanged(overwrite);
}

// Returns where a position lies after a change; text is the storage as it is after that change.
// With 3 units removed at 5 and 1 inserted, 10 becomes 8, 6 lay in the removed part and becomes 5,
// and 3 stays.
qsizetype Caret::followChange(const TextStorage &text, qsizetype at, qsizetype position, qsizetype removed,
                              qsizetype inserted)
{
    // Positions after the change move with their text; one where text was put stays
    // before it. A whole new text starts at its top.
    if (position == 0 && inserted == text.size())
        return 0;
    // The first condition matters for a pure insertion: with nothing removed, a caret exactly at
    // the insertion point would otherwise be pushed behind the new text.
    if (at > position && at >= position + removed)
        return snapped(text, at + inserted - removed);
    return snapped(text, std::min(at, position));
}

void Caret::documentChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    if (m_ownEdits > 0)
        return;
    const TextStorage &text = m_document->storage();
    const qsizetype caret = m_caret;
    const qsizetype anchor = m_anchor;
    m_caret = followChange(text, m_caret, position, removed, inserted);
    m_anchor = followChange(text, m_anchor, position, removed, inserted);
    // The column belonged to the rows before the change (after a whole new text, to
    // another document's).
    m_desiredX = -1;
    // Signals go out after both ends are updated, so a slot that reads the selection sees a
    // consistent pair.
    if (m_caret != caret)
        emit caretMoved(m_caret);
    // An empty selection that merely shifts, from 10 to 8 say, is a caret move but no change of
    // selection.
    if ((m_caret != caret || m_anchor != anchor) && (caret != anchor || m_caret != m_anchor))
        emit selectionChanged();
}

// Placing

void Caret::place(qsizetype anchor, qsizetype caret, bool keepX)
{
    // Both flags compare with the old values and must be worked out before the members are
    // overwritten. Going from 4 to 9 without a selection reports a caret move only; collapsing a
    // selection of 4 to 9 onto 9 reports a selection change only.
    const bool caretChanged = caret != m_caret;
    const bool selectionChanges =
        (anchor != m_anchor || caret != m_caret) && (anchor != caret || m_anchor != m_caret);
    if (!keepX)
        m_desiredX = -1;
    m_anchor = anchor;
    m_caret = caret;
    // A caret moved by hand ends the undo step that typing was filling.
    m_document->closeUndoStep();
    if (caretChanged)
        emit caretMoved(caret);
    if (selectionChanges)
        emit selectionChanged();
}

// Unlike place(), it reports a caret move even if the position is the same, as after deleting
// forwards.
void Caret::placeAfterEdit(qsizetype caret, bool hadSelection)
{
    // Typing goes on in its undo step: the step stays open.
    m_anchor = m_caret = caret;
    m_desiredX = -1;
    emit caretMoved(caret);
    if (hadSelection)
        emit selectionChanged();
}

void Caret::setSelection(qsizetype anchor, qsizetype caret)
{
    const TextStorage &text = m_document->storage();
    place(snapped(text, anchor), snapped(text, caret));
}

void Caret::moveTo(qsizetype position, bool select)
{
    position = snapped(m_document->storage(), position);
    place(select ? m_anchor : position, position);
}

void Caret::selectAll()
{
    place(0, m_document->storage().size());
}

// Returns the signed distance a page move passed over, and 0 for other moves.
qreal Caret::move(Move where, bool select)
{
    qreal scrolled = 0;
    // target() reads the current caret and may record the column, so it has to run before place().
    const qsizetype position = snapped(m_document->storage(), target(where, select, &scrolled));
    // Vertical moves keep the column for the next one; any other move drops it.
    const bool keepX = where == Move::NextRow || where == Move::PreviousRow || where == Move::NextPage
                       || where == Move::PreviousPage;
    place(select ? m_anchor : position, position, keepX);
    return scrolled;
}

qsizetype Caret::target(Move where, bool select, qreal *scrolled)
{
    const TextStorage &text = m_document->storage();
    // Left and Right without Shift first drop a selection, at its side they go to.
    const bool collapse = hasSelection() && !select;
    switch (where) {
    case Move::NextCharacter:
        // With 3 to 8 selected, Right goes to 8 and Left to 3, without a further step. Moves by
        // word or row start from the caret itself.
        return collapse ? selectionEnd() : nextCharacter(text, m_caret);
    case Move::PreviousCharacter:
        return collapse ? selectionStart() : previousCharacter(text, m_caret);
    case Move::NextWord:
        return nextWord(text, m_caret);
    case Move::PreviousWord:
        return previousWord(text, m_caret);
    case Move::NextRow:
        return rowMove(1);
    case Move::PreviousRow:
        return rowMove(-1);
    case Move::NextPage:
        return pageMove(1, scrolled);
    case Move::PreviousPage:
        return pageMove(-1, scrolled);
    case Move::RowStart:
        return m_layout->rowAt(m_caret).start;
    case Move::RowEnd:
        return rowEnd();
    case Move::LineStart:
        return lineStartOf(text, m_caret);
    case Move::LineEnd:
        return lineEndOf(text, m_caret);
    case Move::DocumentStart:
        return 0;
    case Move::DocumentEnd:
        return text.size();
    }
    return m_caret;
}

qsizetype Caret::rowMove(int direction)
{
    const TextStorage &text = m_document->storage();
    const RowSpan row = m_layout->rowAt(m_caret);
    // The first vertical move records the column and later ones reuse it, so passing a short row
    // does not pull the caret to the left for good. The clamp keeps the measured position inside
    // the row.
    if (m_desiredX < 0)
        m_desiredX = m_layout->xOf(row, std::clamp(m_caret, row.start, row.end()));
    const std::optional<RowSpan> next = direction > 0 ? m_layout->rowAfter(row) : m_layout->rowBefore(row);
    // On the last row Down goes to the text's end, and on the first row Up goes to its start. The
    // column is still kept, so moving back returns to it.
    if (!next)
        return direction > 0 ? text.size() : 0;
    return positionInRow(*m_layout, text, *next, m_desiredX);
}

qsizetype Caret::pageMove(int direction, qreal *scrolled)
{
    // As many whole rows as a page holds; none left: to the text's end.
    const TextStorage &text = m_document->storage();
    const qreal page = m_layout->pageHeight();
    RowSpan row = m_layout->rowAt(m_caret);
    if (m_desiredX < 0)
        m_desiredX = m_layout->xOf(row, std::clamp(m_caret, row.start, row.end()));
    qreal moved = 0;
    for (;;) {
        const std::optional<RowSpan> next = direction > 0 ? m_layout->rowAfter(row) : m_layout->rowBefore(row);
        if (!next)
            break;
        // The distance between the tops of two neighbouring rows is the height of the upper one:
        // the row being left on the way down, the row being entered on the way up. With a page of
        // 100 and rows of 30, three rows are passed and 90 is reported, or -90 upwards.
        const qreal step = direction > 0 ? m_layout->height(row) : m_layout->height(*next);
        if (moved + step > page)
            break;
        moved += step;
        row = *next;
    }
    // No row could be passed, so the caret goes to the text's end or start and the reported
    // distance stays 0.
    if (moved == 0)
        return direction > 0 ? text.size() : 0;
    *scrolled = direction * moved;
    return positionInRow(*m_layout, text, row, m_desiredX);
}

qsizetype Caret::rowEnd() const
{
    const RowSpan row = m_layout->rowAt(m_caret);
    // A wrapped row's end is before the blank it wrapped at, or before its last
    // character where it has none, so the caret stays on the row.
    if (row.lastOfLine || row.length == 0)
        return row.end();
    const TextStorage &text = m_document->storage();
    // A row holding "The quick " from 0 to 10 ends at 9, before its blank. The check for an empty
    // row above keeps this from reading before the row.
    if (isBlank(QChar(text.at(row.end() - 1))))
        return row.end() - 1;
    return std::max(row.start, previousCharacter(text, row.end()));
}

// Editing

void Caret::replaceSelection(const QString &text, EditKind kind)
{
    if (m_readOnly)
        return;
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    {
        // The guard covers just the document calls; it is gone before the caret signals go out, so
        // an edit made by a slot is followed as usual.
        OwnEdit own(*this);
        // Removal and insertion are bracketed when both happen, so that one undo reverts the
        // replacement.
        const bool both = start != end && !text.isEmpty();
        if (both)
            m_document->beginEdit();
        if (start != end)
            m_document->remove(start, end - start, EditKind::Other);
        if (!text.isEmpty())
            m_document->insert(start, text, kind);
        if (both)
            m_document->endEdit();
    }
    // Counts the text as passed in, which is why insertText() and paste() convert line breaks
    // beforehand.
    placeAfterEdit(start + text.size(), start != end);
}

void Caret::removeRange(qsizetype start, qsizetype end, EditKind kind)
{
    // An empty range does nothing, which lets erase() pass on a word or character step that did
    // not move.
    if (m_readOnly || start >= end)
        return;
    const bool hadSelection = hasSelection();
    {
        OwnEdit own(*this);
        m_document->remove(start, end - start, kind);
    }
    placeAfterEdit(start, hadSelection);
}

void Caret::type(const QString &text)
{
    if (m_readOnly || text.isEmpty())
        return;
    // A selection is replaced as a whole, in overwrite mode too.
    if (hasSelection()) {
        replaceSelection(text, EditKind::Typing);
        return;
    }
    // Overwriting does not eat a line break, which would join two lines, and at the text's end
    // there is nothing to replace; in both cases the text is inserted.
    const TextStorage &storage = m_document->storage();
    const qsizetype at = m_caret;
    {
        OwnEdit own(*this);
        // The document groups typed characters into words for undo.
        if (m_overwrite && at < storage.size() && !isBreak(QChar(storage.at(at)))) {
            // The character after the caret gives way, in the same undo step as the typing.
            m_document->beginEdit();
            // One character gives way however long the typed text is: typing X after the a of
            // "abc" gives "aXc" with the caret at 2.
            m_document->remove(at, nextCharacter(storage, at) - at, EditKind::Delete);
            m_document->insert(at, text, EditKind::Typing);
            m_document->endEdit();
        } else {
            m_document->insert(at, text, EditKind::Typing);
        }
    }
    placeAfterEdit(at + text.size(), false);
}

void Caret::erase(Deletion what)
{
    // A selection is what gets deleted, whichever deletion was asked for.
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    const TextStorage &text = m_document->storage();
    switch (what) {
    case Deletion::PreviousCharacter:
        // Backspace goes back by one code point, so a combining accent can be removed while its
        // base letter stays. A negative result means there is nothing before the caret.
        if (const qsizetype from = previousCodePoint(text, m_caret); from >= 0)
            removeRange(from, m_caret, EditKind::Backspace);
        break;
    case Deletion::NextCharacter:
        removeRange(m_caret, nextCharacter(text, m_caret), EditKind::Delete);
        break;
    case Deletion::PreviousWord:
        removeRange(previousWord(text, m_caret), m_caret, EditKind::Other);
        break;
    case Deletion::NextWord:
        removeRange(m_caret, nextWord(text, m_caret), EditKind::Other);
        break;
    }
}

void Caret::deleteSelection()
{
    if (hasSelection())
        removeRange(selectionStart(), selectionEnd(), EditKind::Other);
}

void Caret::insertLineBreak()
{
    replaceSelection(m_document->lineBreak(), EditKind::Other);
}

void Caret::insertText(const QString &text)
{
    replaceSelection(m_document->withLineBreaks(text), EditKind::Other);
}

void Caret::paste(const QString &text, qsizetype at)
{
    if (m_readOnly || text.isEmpty())
        return;
    // A given position first collapses the selection there, so the selected text is kept; with a
    // negative one the paste replaces the selection.
    if (at >= 0) {
        at = snapped(m_document->storage(), at);
        place(at, at);
    }
    // Keeps the paste out of an undo step that typing may have left open.
    m_document->closeUndoStep();
    replaceSelection(m_document->withLineBreaks(text), EditKind::Other);
}

void Caret::commitInput(const QString &commit, qsizetype replacementStart, qsizetype replacementLength)
{
    if (m_readOnly)
        return;
    const TextStorage &text = m_document->storage();
    // The replacement range counts from the caret: with the caret at 10, a start of -3 and a
    // length of 3 select 7 to 10, which the commit then replaces. An existing selection takes
    // precedence and the range is ignored.
    if (replacementLength > 0 && !hasSelection()) {
        const qsizetype start = snapped(text, m_caret + replacementStart);
        place(start, snapped(text, start + replacementLength));
    }
    if (!commit.isEmpty()) {
        // A composed character is typing; a longer text an edit of its own.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, commit);
        // The first boundary lies at the end of the text exactly when the text is a single
        // grapheme, which may be several units long.
        if (finder.toNextBoundary() == commit.size())
            type(commit);
        else
            insertText(commit);
    } else if (hasSelection() && replacementLength > 0) {
        // An empty commit with a range asks for that range to be removed.
        deleteSelection();
    }
}

void Caret::drop(qsizetype position, const QString &text)
{
    const QString dropped = m_document->withLineBreaks(text);
    if (m_readOnly || dropped.isEmpty())
        return;
    position = snapped(m_document->storage(), position);
    {
        OwnEdit own(*this);
        // Closing the step on both sides makes the drop an undo step of its own.
        m_document->closeUndoStep();
        m_document->insert(position, dropped);
        m_document->closeUndoStep();
    }
    setSelection(position, position + dropped.size());
}

void Caret::moveSelection(qsizetype position)
{
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    // A target inside the selection or at either edge would leave the text as it is, so nothing is
    // edited.
    if (m_readOnly || !hasSelection() || (position >= start && position <= end))
        return;
    const QString moved = selectedText();
    {
        OwnEdit own(*this);
        m_document->beginEdit();
        m_document->remove(start, end - start);
        // The removal shifts what lies behind it: moving 2 to 5 to position 8 inserts at 5 and
        // then selects 5 to 8.
        if (position > end)
            position -= end - start;
        m_document->insert(position, moved);
        m_document->endEdit();
    }
    setSelection(position, position + moved.size());
}

void Caret::undo()
{
    if (m_readOnly || !m_document->canUndo())
        return;
    Selection shown;
    {
        OwnEdit own(*this);
        shown = m_document->undo();
    }
    // The document hands back the selection that belongs to the restored text. It is set after the
    // guard is gone, and snapped like any other.
    setSelection(shown.anchor, shown.caret);
}

void Caret::redo()
{
    // Mirrors undo(), with the selection again taken from the document.
    if (m_readOnly || !m_document->canRedo())
        return;
    Selection shown;
    {
        OwnEdit own(*this);
        shown = m_document->redo();
    }
    setSelection(shown.anchor, shown.caret);
}

} // namespace textarea
