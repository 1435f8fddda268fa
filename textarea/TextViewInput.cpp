// The view's input: keys, the mouse, and drag and drop.

#include "TextView.h"

#include "Characters.h"
#include "TextPositions.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>

#include <variant>
#include <vector>

namespace textarea {

// Keys

// A key the view handles: its standard binding and the other combinations that do the
// same, whether it edits (and so does nothing in a read-only view), and its command: a
// move of the caret (selecting or not), a deletion, or a function of the view.
struct TextView::KeyCommand
{
    using Move = std::pair<Caret::Move, bool>;
    QKeySequence::StandardKey key;
    std::vector<QKeyCombination> also;
    bool edits;
    std::variant<Move, Caret::Deletion, void (TextView::*)()> command;
};

// The view's keys, matched in this order (the first match wins), with the bindings of
// every platform. Moves and selections work in a read-only view too.
const std::vector<TextView::KeyCommand> &TextView::keyCommands()
{
    using M = Caret::Move;
    using D = Caret::Deletion;
    using K = QKeySequence;
    using C = QKeyCombination;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    static const std::vector<TextView::KeyCommand> commands{
        {K::Copy, {C(ctrl, Qt::Key_Insert)}, false, &TextView::copy},
        {K::SelectAll, {}, false, &TextView::selectAll},
        {K::MoveToNextChar, {}, false, std::pair(M::NextCharacter, false)},
        {K::MoveToPreviousChar, {}, false, std::pair(M::PreviousCharacter, false)},
        {K::SelectNextChar, {}, false, std::pair(M::NextCharacter, true)},
        {K::SelectPreviousChar, {}, false, std::pair(M::PreviousCharacter, true)},
        {K::MoveToNextWord, {}, false, std::pair(M::NextWord, false)},
        {K::MoveToPreviousWord, {}, false, std::pair(M::PreviousWord, false)},
        {K::SelectNextWord, {}, false, std::pair(M::NextWord, true)},
        {K::SelectPreviousWord, {}, false, std::pair(M::PreviousWord, true)},
        {K::MoveToNextLine, {}, false, std::pair(M::NextRow, false)},
        {K::MoveToPreviousLine, {}, false, std::pair(M::PreviousRow, false)},
        {K::SelectNextLine, {}, false, std::pair(M::NextRow, true)},
        {K::SelectPreviousLine, {}, false, std::pair(M::PreviousRow, true)},
        {K::MoveToStartOfLine, {}, false, std::pair(M::RowStart, false)},
        {K::MoveToEndOfLine, {}, false, std::pair(M::RowEnd, false)},
        {K::SelectStartOfLine, {}, false, std::pair(M::RowStart, true)},
        {K::SelectEndOfLine, {}, false, std::pair(M::RowEnd, true)},
        {K::MoveToStartOfBlock, {}, false, std::pair(M::LineStart, false)},
        {K::MoveToEndOfBlock, {}, false, std::pair(M::LineEnd, false)},
        {K::SelectStartOfBlock, {}, false, std::pair(M::LineStart, true)},
        {K::SelectEndOfBlock, {}, false, std::pair(M::LineEnd, true)},
        {K::MoveToStartOfDocument, {}, false, std::pair(M::DocumentStart, false)},
        {K::MoveToEndOfDocument, {}, false, std::pair(M::DocumentEnd, false)},
        {K::SelectStartOfDocument, {}, false, std::pair(M::DocumentStart, true)},
        {K::SelectEndOfDocument, {}, false, std::pair(M::DocumentEnd, true)},
        {K::MoveToNextPage, {}, false, std::pair(M::NextPage, false)},
        {K::MoveToPreviousPage, {}, false, std::pair(M::PreviousPage, false)},
        {K::SelectNextPage, {}, false, std::pair(M::NextPage, true)},
        {K::SelectPreviousPage, {}, false, std::pair(M::PreviousPage, true)},
        {K::Cut, {C(shift, Qt::Key_Delete)}, true, &TextView::cut},
        {K::Paste, {C(shift, Qt::Key_Insert)}, true, &TextView::paste},
        {K::Redo, {C(ctrl, Qt::Key_Y), C(ctrl | shift, Qt::Key_Z)}, true, &TextView::redo},
        {K::Undo, {}, true, &TextView::undo},
        {K::DeleteStartOfWord, {}, true, D::PreviousWord},
        {K::DeleteEndOfWord, {}, true, D::NextWord},
        {K::Delete, {C(none, Qt::Key_Delete)}, true, D::NextCharacter},
        // Backspace goes one code point back, so an accent typed after its letter goes alone.
        {K::UnknownKey, {C(none, Qt::Key_Backspace), C(shift, Qt::Key_Backspace)}, true, D::PreviousCharacter},
        {K::InsertParagraphSeparator, {}, true, &TextView::insertLineBreak},
        {K::InsertLineSeparator, {}, true, &TextView::insertLineBreak},
    };
    return commands;
}

namespace {

// Ctrl or Alt held without the other: Ctrl with Alt is AltGr, which types.
bool isControlOrAlt(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) != modifiers.testFlag(Qt::AltModifier);
}

} // namespace

bool TextView::handleKey(QKeyEvent *event, bool apply)
{
    const QKeyCombination combination = event->keyCombination();
    for (const KeyCommand &row : keyCommands()) {
        if (row.edits && isReadOnly())
            return false; // every key from here on changes the text
        const bool matches = (row.key != QKeySequence::UnknownKey && event->matches(row.key))
            || std::find(row.also.begin(), row.also.end(), combination) != row.also.end();
        if (!matches)
            continue;
        if (apply)
            run(row);
        return true;
    }
    // Typed text: printable characters and Tab, without Ctrl or Alt alone (Ctrl with Alt
    // is AltGr); Alt with a letter is a menu's mnemonic, never typing.
    const QString typed = event->text();
    if (isReadOnly() || typed.isEmpty() || isControlOrAlt(event->modifiers())
        || !(typed.front().isPrint() || typed.front() == u'\t' || typed.front().isSurrogate()))
        return false;
    if (apply)
        edit([&] { m_cursor.type(typed); });
    return true;
}

void TextView::run(const KeyCommand &row)
{
    if (const auto *move = std::get_if<KeyCommand::Move>(&row.command)) {
        // A page move scrolls the view by as far as the caret went.
        if (const qreal scrolled = m_cursor.move(move->first, move->second); scrolled != 0)
            scrollByPixels(scrolled);
        ensureCaretVisible();
    } else if (const auto *deletion = std::get_if<Caret::Deletion>(&row.command)) {
        edit([&] { m_cursor.erase(*deletion); });
    } else {
        (this->*std::get<void (TextView::*)()>(row.command))();
    }
}

void TextView::insertLineBreak()
{
    edit([&] { m_cursor.insertLineBreak(); });
}

bool TextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The view claims the editing keys it handles, as a text box does, so a window's
        // shortcut on the same keys does not take them; the reserved ones it leaves, and
        // every key with Alt (without Ctrl), which is the menus' mnemonics and the
        // window's shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool alt = modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier);
        if (alt) {
            key->ignore();
            return true;
        }
        if (!m_reserved.contains(key->keyCombination()) && handleKey(key, false)) {
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::ScreenChangeInternal && m_document) {
        // Another screen may have another resolution: the rows are measured again.
        m_layout->setPaintDevice(viewport());
        m_bottomTop = -1;
        clampTop();
        relayout();
    } else if (event->type() == QEvent::KeyPress) {
        // Tab types a tab rather than moving the focus on.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && !isReadOnly()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    // An ignored key goes on to the parent widget.
    if (handleKey(event, true))
        event->accept();
    else
        event->ignore();
}

// Mouse

void TextView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    m_mousePoint = point;
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && !isReadOnly())
            pasteFrom(clipboard->mimeData(QClipboard::Selection), positionAt(point));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qsizetype position = positionAt(point);
    m_wordSelect = false;
    if (m_tripleClick.isActive()
        && (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // The third click: the whole line with its break.
        m_tripleClick.stop();
        const TextStorage &text = m_document->storage();
        m_cursor.setSelection(lineStartOf(text, position), nextCharacter(text, lineEndOf(text, position)));
        m_press = Press::Select;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_cursor.moveTo(position, true);
        m_press = Press::Select;
    } else if (hasSelection() && position >= selectionStart() && position < selectionEnd()) {
        m_press = Press::DragPending; // a drag of the selection, or a click in it
        m_pressPoint = point;
        m_pressPosition = position;
    } else {
        m_cursor.moveTo(position, false);
        m_press = Press::Select;
    }
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent *event)
{
    m_mousePoint = event->position();
    if (m_press == Press::DragPending) {
        if ((m_mousePoint - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_press = Press::Dragging;
            startDrag();
            m_press = Press::None;
        }
        return;
    }
    if (m_press != Press::Select || !(event->buttons() & Qt::LeftButton))
        return;
    const qreal height = viewport()->height();
    if (m_mousePoint.y() < 0 || m_mousePoint.y() > height) {
        if (!m_autoScroll.isActive())
            m_autoScroll.start(50, this);
    } else {
        m_autoScroll.stop();
    }
    const qsizetype position = positionAt(m_mousePoint);
    if (m_wordSelect) {
        const auto [start, end] = wordAt(m_document->storage(), position);
        if (position < m_wordAnchorStart)
            m_cursor.setSelection(m_wordAnchorEnd, start);
        else
            m_cursor.setSelection(m_wordAnchorStart, std::max(end, m_wordAnchorEnd));
    } else {
        m_cursor.moveTo(position, true);
    }
}

void TextView::autoScroll()
{
    const qreal height = viewport()->height();
    const qreal y = m_mousePoint.y();
    if (m_press != Press::Select || (y >= 0 && y <= height)) {
        m_autoScroll.stop();
        return;
    }
    const qreal row = m_layout->rowHeight();
    scrollByPixels(y < 0 ? -row : row);
    m_cursor.moveTo(positionAt(QPointF(m_mousePoint.x(), std::clamp<qreal>(y, 0, height - 1))), true);
}

void TextView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool selecting = m_press == Press::Select;
    if (m_press == Press::DragPending)
        m_cursor.moveTo(m_pressPosition, false); // a click in the selection places the caret
    m_press = Press::None;
    m_autoScroll.stop();
    if (selecting)
        updatePrimarySelection();
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qsizetype position = positionAt(event->position());
    const auto [start, end] = wordAt(m_document->storage(), position);
    m_cursor.setSelection(start, end);
    m_wordSelect = true;
    m_wordAnchorStart = start;
    m_wordAnchorEnd = end;
    m_press = Press::Select;
    m_doubleClickPoint = event->position();
    m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    event->accept();
}

// Drag and drop

bool TextView::acceptsDrop(const QMimeData *data) const
{
    // Text is taken; a dropped file (links, with or without a text form) is not.
    return !isReadOnly() && hasPlainText(data) && !data->hasUrls();
}

void TextView::startDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeForSelection());
    m_droppedInside = false;
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    const bool readOnly = isReadOnly();
    const Qt::DropActions actions = readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction done = drag->exec(actions, readOnly ? Qt::CopyAction : Qt::MoveAction);
    // Moved to another program: the text leaves here (a move within the view is done).
    if (done == Qt::MoveAction && !m_droppedInside && !isReadOnly() && end <= m_document->storage().size()) {
        m_cursor.setSelection(start, end);
        deleteSelection();
    }
}

void TextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Text from this view is moved. A plain accept() keeps the action set here, where
    // acceptProposedAction() would put the proposed one back.
    if (event->source() == this)
        event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Where the text would land; -1 means that no drop is in progress.
    m_dropCaret = positionAt(event->position());
    viewport()->update();
    if (event->source() == this)
        event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TextView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropCaret = -1;
    viewport()->update();
    event->accept();
}

void TextView::dropEvent(QDropEvent *event)
{
    m_dropCaret = -1;
    viewport()->update();
    const QMimeData *data = event->mimeData();
    if (!acceptsDrop(data)) {
        event->ignore();
        return;
    }
    const qsizetype position = positionAt(event->position());
    const bool inside = event->source() == this && event->dropAction() != Qt::CopyAction;
    if (inside) {
        // Moved within the view: out of its place and in at the drop, one undo step.
        m_droppedInside = true;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        edit([&] { m_cursor.moveSelection(position); });
        return;
    }
    const QString text = data->text();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (text.isEmpty())
        return;
    setFocus(Qt::OtherFocusReason);
    edit([&] { m_cursor.drop(position, text); });
}

} // namespace textarea
