// The view's input: keys, the mouse, and drag and drop.

#include "TextView.h"

#include "Characters.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>

namespace textarea {

namespace {

// Ctrl or Alt held without the other: Ctrl with Alt is AltGr, which types.
bool isControlOrAlt(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) != modifiers.testFlag(Qt::AltModifier);
}

} // namespace

// Keys

bool TextView::handleKey(QKeyEvent *event, bool apply)
{
    const TextStorage &text = m_document->storage();
    const auto move = [&](auto target, bool select, bool keepX = false) {
        if (apply) {
            moveCaret(target(), select, keepX);
            ensureCaretVisible();
        }
        return true;
    };
    const auto act = [&](auto action) {
        if (apply)
            action();
        return true;
    };
    const QKeyCombination combination = event->keyCombination();
    const auto is = [&](Qt::KeyboardModifiers modifiers, Qt::Key key) {
        return combination == QKeyCombination(modifiers, key);
    };

    // Clipboard and undo, with the bindings of every platform.
    if (event->matches(QKeySequence::Copy) || is(Qt::ControlModifier, Qt::Key_Insert))
        return act([this] { copy(); });
    if (event->matches(QKeySequence::SelectAll))
        return act([this] { selectAll(); });

    // Moving and selecting: allowed in a read-only view too.
    const qsizetype caret = m_caret;
    if (event->matches(QKeySequence::MoveToNextChar))
        return move([&] { return hasSelection() ? selectionEnd() : nextCharacter(caret); }, false);
    if (event->matches(QKeySequence::MoveToPreviousChar))
        return move([&] { return hasSelection() ? selectionStart() : previousCharacter(caret); }, false);
    if (event->matches(QKeySequence::SelectNextChar))
        return move([&] { return nextCharacter(caret); }, true);
    if (event->matches(QKeySequence::SelectPreviousChar))
        return move([&] { return previousCharacter(caret); }, true);
    if (event->matches(QKeySequence::MoveToNextWord))
        return move([&] { return nextWord(caret); }, false);
    if (event->matches(QKeySequence::MoveToPreviousWord))
        return move([&] { return previousWord(caret); }, false);
    if (event->matches(QKeySequence::SelectNextWord))
        return move([&] { return nextWord(caret); }, true);
    if (event->matches(QKeySequence::SelectPreviousWord))
        return move([&] { return previousWord(caret); }, true);
    if (event->matches(QKeySequence::MoveToNextLine))
        return move([&] { return rowMove(caret, 1); }, false, true);
    if (event->matches(QKeySequence::MoveToPreviousLine))
        return move([&] { return rowMove(caret, -1); }, false, true);
    if (event->matches(QKeySequence::SelectNextLine))
        return move([&] { return rowMove(caret, 1); }, true, true);
    if (event->matches(QKeySequence::SelectPreviousLine))
        return move([&] { return rowMove(caret, -1); }, true, true);
    const auto rowStart = [&] { return m_layout->rowAt(caret).start(); };
    const auto rowEnd = [&] {
        const Row row = m_layout->rowAt(caret);
        // A wrapped row's end is before the blank it wrapped at, or before its last
        // character where it has none, so the caret stays on the row.
        if (row.isLastOfLine() || row.length() == 0)
            return row.end();
        if (isBlank(QChar(text.at(row.end() - 1))))
            return row.end() - 1;
        return std::max(row.start(), previousCharacter(row.end()));
    };
    if (event->matches(QKeySequence::MoveToStartOfLine))
        return move(rowStart, false);
    if (event->matches(QKeySequence::MoveToEndOfLine))
        return move(rowEnd, false);
    if (event->matches(QKeySequence::SelectStartOfLine))
        return move(rowStart, true);
    if (event->matches(QKeySequence::SelectEndOfLine))
        return move(rowEnd, true);
    if (event->matches(QKeySequence::MoveToStartOfBlock))
        return move([&] { return lineStartOf(caret); }, false);
    if (event->matches(QKeySequence::MoveToEndOfBlock))
        return move([&] { return lineEndOf(caret); }, false);
    if (event->matches(QKeySequence::SelectStartOfBlock))
        return move([&] { return lineStartOf(caret); }, true);
    if (event->matches(QKeySequence::SelectEndOfBlock))
        return move([&] { return lineEndOf(caret); }, true);
    if (event->matches(QKeySequence::MoveToStartOfDocument))
        return move([] { return qsizetype(0); }, false);
    if (event->matches(QKeySequence::MoveToEndOfDocument))
        return move([&] { return text.size(); }, false);
    if (event->matches(QKeySequence::SelectStartOfDocument))
        return move([] { return qsizetype(0); }, true);
    if (event->matches(QKeySequence::SelectEndOfDocument))
        return move([&] { return text.size(); }, true);
    if (event->matches(QKeySequence::MoveToNextPage))
        return move([&] { return pageMove(caret, 1); }, false, true);
    if (event->matches(QKeySequence::MoveToPreviousPage))
        return move([&] { return pageMove(caret, -1); }, false, true);
    if (event->matches(QKeySequence::SelectNextPage))
        return move([&] { return pageMove(caret, 1); }, true, true);
    if (event->matches(QKeySequence::SelectPreviousPage))
        return move([&] { return pageMove(caret, -1); }, true, true);

    if (m_readOnly)
        return false; // every key from here on changes the text

    if (event->matches(QKeySequence::Cut) || is(Qt::ShiftModifier, Qt::Key_Delete))
        return act([this] { cut(); });
    if (event->matches(QKeySequence::Paste) || is(Qt::ShiftModifier, Qt::Key_Insert))
        return act([this] { paste(); });
    if (event->matches(QKeySequence::Redo) || is(Qt::ControlModifier, Qt::Key_Y)
        || is(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        return act([this] { redo(); });
    if (event->matches(QKeySequence::Undo))
        return act([this] { undo(); });
    if (event->matches(QKeySequence::DeleteStartOfWord))
        return act([&] {
            if (hasSelection())
                deleteSelection();
            else
                removeRange(previousWord(caret), caret, EditKind::Other);
        });
    if (event->matches(QKeySequence::DeleteEndOfWord))
        return act([&] {
            if (hasSelection())
                deleteSelection();
            else
                removeRange(caret, nextWord(caret), EditKind::Other);
        });
    if (event->matches(QKeySequence::Delete) || is(Qt::NoModifier, Qt::Key_Delete))
        return act([&] {
            if (hasSelection())
                deleteSelection();
            else
                removeRange(caret, nextCharacter(caret), EditKind::Delete);
        });
    if (is(Qt::NoModifier, Qt::Key_Backspace) || is(Qt::ShiftModifier, Qt::Key_Backspace))
        return act([&] {
            if (hasSelection()) {
                deleteSelection();
                return;
            }
            // One code point back, so an accent typed after its letter goes alone; a
            // surrogate pair or a CR LF goes whole.
            qsizetype from = caret - 1;
            if (from > 0) {
                const QChar c(text.at(from));
                const QChar before(text.at(from - 1));
                if ((c == u'\n' && before == u'\r') || (c.isLowSurrogate() && before.isHighSurrogate()))
                    --from;
            }
            if (from >= 0)
                removeRange(from, caret, EditKind::Backspace);
        });
    if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator))
        return act([this] { replaceSelection(m_document->lineBreak(), EditKind::Other); });

    // Typed text: printable characters and Tab, without Ctrl or Alt alone (Ctrl with Alt
    // is AltGr); Alt with a letter is a menu's mnemonic, never typing.
    const QString typed = event->text();
    if (!typed.isEmpty() && !isControlOrAlt(event->modifiers())
        && (typed.front().isPrint() || typed.front() == u'\t' || typed.front().isSurrogate()))
        return act([&] { typeText(typed); });
    return false;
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
            && !m_readOnly) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent *event)
{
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
        if (clipboard->supportsSelection() && !m_readOnly)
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
        const qsizetype start = lineStartOf(position);
        setSelectionInternal(start, nextCharacter(lineEndOf(position)));
        m_press = Press::Select;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        moveCaret(position, true);
        m_press = Press::Select;
    } else if (hasSelection() && position >= selectionStart() && position < selectionEnd()) {
        m_press = Press::DragPending; // a drag of the selection, or a click in it
        m_pressPoint = point;
        m_pressPosition = position;
    } else {
        moveCaret(position, false);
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
        qsizetype start = 0;
        qsizetype end = 0;
        wordAt(position, &start, &end);
        if (position < m_wordAnchorStart)
            setSelectionInternal(m_wordAnchorEnd, start);
        else
            setSelectionInternal(m_wordAnchorStart, std::max(end, m_wordAnchorEnd));
    } else {
        moveCaret(position, true);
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
    moveCaret(positionAt(QPointF(m_mousePoint.x(), std::clamp<qreal>(y, 0, height - 1))), true);
}

void TextView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool selecting = m_press == Press::Select;
    if (m_press == Press::DragPending)
        moveCaret(m_pressPosition, false); // a click in the selection places the caret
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
    qsizetype start = 0;
    qsizetype end = 0;
    wordAt(position, &start, &end);
    setSelectionInternal(start, end);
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
    return !m_readOnly && hasPlainText(data) && !data->hasUrls();
}

void TextView::startDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeForSelection());
    m_droppedInside = false;
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    const Qt::DropActions actions = m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction done = drag->exec(actions, m_readOnly ? Qt::CopyAction : Qt::MoveAction);
    // Moved to another program: the text leaves here (a move within the view is done).
    if (done == Qt::MoveAction && !m_droppedInside && !m_readOnly && end <= m_document->storage().size()) {
        setSelectionInternal(start, end);
        deleteSelection();
    }
}

void TextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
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
    qsizetype position = positionAt(event->position());
    const bool inside = event->source() == this && event->dropAction() != Qt::CopyAction;
    if (inside) {
        // Moved within the view: out of its place and in at the drop, one undo step.
        m_droppedInside = true;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        const qsizetype start = selectionStart();
        const qsizetype end = selectionEnd();
        if (position >= start && position <= end)
            return;
        const QString moved = selectedText();
        m_document->beginEdit();
        m_document->remove(start, end - start);
        if (position > end)
            position -= end - start;
        m_document->insert(position, moved);
        m_document->endEdit();
        setSelection(position, position + moved.size());
        return;
    }
    const QString text = m_document->withLineBreaks(data->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (text.isEmpty())
        return;
    m_document->closeUndoStep();
    m_document->insert(position, text);
    m_document->closeUndoStep();
    setFocus(Qt::OtherFocusReason);
    setSelection(position, position + text.size());
}

} // namespace textarea
