// The view's editing: caret movement, keys, mouse, clipboard, drag and drop, input
// methods and the context menu.

#include "TextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

namespace textarea {

namespace {

const QString plainText = QStringLiteral("text/plain");

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }
bool isBlank(QChar c) { return !isBreak(c) && c.isSpace(); }

// How far word moves and word selection look; a longer word is taken in pieces.
constexpr qsizetype wordReach = 1024;

// The text of a selection, taken when it is copied and read only when a program asks
// for it: a snapshot of the storage, which shares the text rather than copying it.
class SnapshotMimeData : public QMimeData
{
public:
    explicit SnapshotMimeData(TextStorage text) : m_text(std::move(text)) {}

    QStringList formats() const override { return {plainText}; }
    bool hasFormat(const QString &type) const override { return type == plainText; }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type == plainText || type.startsWith(plainText + u';'))
            return m_text.text();
        return {};
    }

private:
    TextStorage m_text;
};

bool hasPlainText(const QMimeData *data)
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        return format == plainText || format.startsWith(plainText + u';');
    });
}

} // namespace

// Positions

qsizetype TextView::snapped(qsizetype position) const
{
    const TextStorage &text = m_document->storage();
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (position > 0 && position < text.size()) {
        const QChar here(text.at(position));
        const QChar before(text.at(position - 1));
        if ((here == u'\n' && before == u'\r') || (here.isLowSurrogate() && before.isHighSurrogate()))
            --position;
    }
    return position;
}

qsizetype TextView::nextCharacter(qsizetype position) const
{
    // A grapheme at a time: never within a surrogate pair, a CR LF or a combined letter.
    const TextStorage &text = m_document->storage();
    if (position >= text.size())
        return text.size();
    const QString ahead = text.text(position, 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, ahead);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    return position + (next > 0 ? next : ahead.size());
}

qsizetype TextView::previousCharacter(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const qsizetype from = std::max<qsizetype>(0, position - 64);
    const QString behind = m_document->storage().text(from, position - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, behind);
    finder.setPosition(behind.size());
    const qsizetype previous = finder.toPreviousBoundary();
    return snapped(from + std::max<qsizetype>(previous, 0));
}

qsizetype TextView::nextWord(qsizetype position) const
{
    // To the start of the next word: over the word or run of punctuation, then blanks;
    // a line break is a step of its own.
    const TextStorage &text = m_document->storage();
    if (position >= text.size())
        return text.size();
    const QString ahead = text.text(position, wordReach);
    if (isBreak(ahead[0]))
        return nextCharacter(position);
    qsizetype i = 0;
    if (isWordCharacter(ahead[0])) {
        while (i < ahead.size() && isWordCharacter(ahead[i]))
            ++i;
    } else if (!isBlank(ahead[0])) {
        while (i < ahead.size() && !isWordCharacter(ahead[i]) && !isBlank(ahead[i]) && !isBreak(ahead[i]))
            ++i;
    }
    while (i < ahead.size() && isBlank(ahead[i]))
        ++i;
    qsizetype next = position + i;
    if (next < text.size() && QChar(text.at(next)).isLowSurrogate())
        ++next;
    return next;
}

qsizetype TextView::previousWord(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const qsizetype from = std::max<qsizetype>(0, position - wordReach);
    const QString behind = m_document->storage().text(from, position - from);
    qsizetype i = behind.size();
    if (isBreak(behind[i - 1]))
        return previousCharacter(position);
    while (i > 0 && isBlank(behind[i - 1]))
        --i;
    if (i > 0 && isWordCharacter(behind[i - 1])) {
        while (i > 0 && isWordCharacter(behind[i - 1]))
            --i;
    } else {
        while (i > 0 && !isWordCharacter(behind[i - 1]) && !isBlank(behind[i - 1]) && !isBreak(behind[i - 1]))
            --i;
    }
    return snapped(from + i);
}

void TextView::wordAt(qsizetype position, qsizetype *start, qsizetype *end) const
{
    // The word, run of blanks or of punctuation under the position.
    const TextStorage &text = m_document->storage();
    const qsizetype from = std::max<qsizetype>(0, position - wordReach);
    const QString around = text.text(from, position - from + wordReach);
    qsizetype at = position - from;
    if (at >= around.size() || isBreak(around[at])) {
        if (at == 0 || isBreak(around[at - 1])) {
            *start = *end = position;
            return;
        }
        --at; // at a line's end: the word before it
    }
    const auto kind = [](QChar c) { return isWordCharacter(c) ? 0 : isBlank(c) ? 1 : isBreak(c) ? 3 : 2; };
    const int wanted = kind(around[at]);
    qsizetype first = at;
    while (first > 0 && kind(around[first - 1]) == wanted)
        --first;
    qsizetype last = at + 1;
    while (last < around.size() && kind(around[last]) == wanted)
        ++last;
    *start = snapped(from + first);
    *end = from + last;
    if (*end < text.size() && QChar(text.at(*end)).isLowSurrogate())
        ++*end;
}

qsizetype TextView::lineStartOf(qsizetype position) const
{
    const TextStorage &text = m_document->storage();
    return text.lineStart(text.lineAt(position));
}

qsizetype TextView::lineEndOf(qsizetype position) const
{
    const TextStorage &text = m_document->storage();
    return text.lineEnd(text.lineAt(position));
}

qsizetype TextView::rowMove(qsizetype position, int rows)
{
    const Row row = m_layout->rowAt(position);
    if (m_desiredX < 0)
        m_desiredX = caretX(row, position);
    const std::optional<Row> target = rows > 0 ? m_layout->next(row) : m_layout->previous(row);
    if (!target)
        return rows > 0 ? m_document->storage().size() : 0;
    qsizetype moved = target->segment->start + target->line().xToCursor(m_desiredX);
    if (moved >= target->end() && !target->isLastOfLine() && target->length() > 0)
        moved = std::max(target->start(), previousCharacter(target->end()));
    return snapped(moved);
}

qsizetype TextView::pageMove(qsizetype position, int direction)
{
    const qreal rowHeight = m_layout->rowHeight();
    const qreal page = std::max(rowHeight, viewport()->height() - rowHeight);
    Row row = m_layout->rowAt(position);
    if (m_desiredX < 0)
        m_desiredX = caretX(row, position);
    qreal moved = 0;
    for (;;) {
        const std::optional<Row> next = direction > 0 ? m_layout->next(row) : m_layout->previous(row);
        if (!next)
            break;
        const qreal step = direction > 0 ? row.height() : next->height();
        if (moved + step > page)
            break;
        moved += step;
        row = *next;
    }
    if (moved == 0)
        return direction > 0 ? m_document->storage().size() : 0;
    scrollByPixels(direction * moved);
    qsizetype target = row.segment->start + row.line().xToCursor(m_desiredX);
    if (target >= row.end() && !row.isLastOfLine() && row.length() > 0)
        target = std::max(row.start(), previousCharacter(row.end()));
    return snapped(target);
}

// Selection and caret

void TextView::setCaretPosition(qsizetype position)
{
    setSelection(position, position);
}

void TextView::setSelection(qsizetype anchor, qsizetype caret)
{
    setSelectionInternal(snapped(anchor), snapped(caret));
    ensureCaretVisible();
}

void TextView::selectAll()
{
    setSelectionInternal(0, m_document->storage().size());
    ensureCaretVisible();
}

void TextView::moveCaret(qsizetype position, bool select, bool keepX)
{
    position = snapped(position);
    setSelectionInternal(select ? m_anchor : position, position, keepX);
}

void TextView::setSelectionInternal(qsizetype anchor, qsizetype caret, bool keepX)
{
    const bool caretMoved = caret != m_caret;
    const bool selectionMoved = (anchor != m_anchor || caret != m_caret) && (anchor != caret || m_anchor != m_caret);
    if (!keepX)
        m_desiredX = -1;
    m_anchor = anchor;
    m_caret = caret;
    // A caret moved by hand ends the undo step that typing was filling.
    m_document->closeUndoStep();
    restartBlink();
    viewport()->update();
    if (caretMoved)
        emit this->caretMoved(caret);
    if (selectionMoved) {
        emit selectionChanged();
        updatePrimarySelection();
    }
}

void TextView::updatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(mimeForSelection(), QClipboard::Selection);
}

QMimeData *TextView::mimeForSelection() const
{
    return new SnapshotMimeData(
        m_document->storage().mid(selectionStart(), selectionEnd() - selectionStart()));
}

// Editing

void TextView::replaceSelection(const QString &text, EditKind kind)
{
    if (m_readOnly)
        return;
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    const bool both = start != end && !text.isEmpty();
    if (both)
        m_document->beginEdit();
    if (start != end) {
        rememberRemoved(start, end);
        m_document->remove(start, end - start, EditKind::Other);
    }
    if (!text.isEmpty())
        m_document->insert(start, text, kind);
    if (both)
        m_document->endEdit();
    placeCaretAfterEdit(start + text.size(), start != end);
}

void TextView::placeCaretAfterEdit(qsizetype caret, bool hadSelection)
{
    m_anchor = m_caret = caret;
    m_desiredX = -1;
    restartBlink();
    if (hadSelection)
        viewport()->update(); // the selection's rows, wherever they were
    else if (const QRectF shown = caretRect(caret); !shown.isNull())
        viewport()->update(shown.toAlignedRect().adjusted(-2, 0, 2, 0));
    emit caretMoved(caret);
    if (hadSelection)
        emit selectionChanged();
    ensureCaretVisible();
}

void TextView::rememberRemoved(qsizetype start, qsizetype end)
{
    m_removedAt = -1;
    if (QAccessible::isActive() && end - start <= 65536) {
        m_removedText = m_document->storage().text(start, end - start);
        m_removedAt = start;
    }
}

void TextView::removeRange(qsizetype start, qsizetype end, EditKind kind)
{
    if (m_readOnly || start >= end)
        return;
    rememberRemoved(start, end);
    const bool hadSelection = hasSelection();
    m_document->remove(start, end - start, kind);
    placeCaretAfterEdit(start, hadSelection);
}

void TextView::typeText(const QString &text)
{
    if (m_readOnly || text.isEmpty())
        return;
    const TextStorage &storage = m_document->storage();
    if (hasSelection()) {
        replaceSelection(text, EditKind::Typing);
        return;
    }
    // Typed characters make one undo step a word: a word after blanks starts a new one.
    if (m_caret > 0 && !QChar(text.front()).isSpace() && QChar(storage.at(m_caret - 1)).isSpace())
        m_document->closeUndoStep();
    if (m_overwrite && m_caret < storage.size() && !isBreak(QChar(storage.at(m_caret)))) {
        // The character under the caret gives way, in the same undo step as the typing.
        m_document->remove(m_caret, nextCharacter(m_caret) - m_caret, EditKind::Typing);
    }
    const qsizetype at = m_caret;
    m_document->insert(at, text, EditKind::Typing);
    placeCaretAfterEdit(at + text.size(), false);
}

void TextView::insertText(const QString &text)
{
    replaceSelection(m_document->withLineBreaks(text), EditKind::Other);
}

void TextView::deleteSelection()
{
    if (hasSelection())
        removeRange(selectionStart(), selectionEnd(), EditKind::Other);
}

void TextView::undo()
{
    if (m_readOnly || !m_document->canUndo())
        return;
    const Selection shown = m_document->undo();
    setSelection(shown.anchor, shown.caret);
}

void TextView::redo()
{
    if (m_readOnly || !m_document->canRedo())
        return;
    const Selection shown = m_document->redo();
    setSelection(shown.anchor, shown.caret);
}

void TextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(mimeForSelection(), QClipboard::Clipboard);
}

void TextView::cut()
{
    if (m_readOnly || !hasSelection())
        return;
    copy();
    deleteSelection();
}

bool TextView::canPaste() const
{
    return !m_readOnly && hasPlainText(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TextView::paste()
{
    if (!m_readOnly)
        pasteFrom(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), -1);
}

void TextView::pasteFrom(const QMimeData *data, qsizetype position)
{
    // No mime data at all, or none with text: nothing to paste.
    if (m_readOnly || !hasPlainText(data))
        return;
    const QString text = data->text();
    if (text.isEmpty())
        return;
    if (position >= 0)
        setSelectionInternal(position, position);
    m_document->closeUndoStep();
    replaceSelection(m_document->withLineBreaks(text), EditKind::Other);
}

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
        // A wrapped row's end is before the blank it wrapped at, so the caret stays on it.
        if (!row.isLastOfLine() && row.length() > 0 && isBlank(QChar(text.at(row.end() - 1))))
            return row.end() - 1;
        return row.end();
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

    // Typed text: printable characters and Tab, without Ctrl (Ctrl with Alt is AltGr).
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier);
    if (!typed.isEmpty() && !control && (typed.front().isPrint() || typed.front() == u'\t'
                                         || typed.front().isSurrogate()))
        return act([&] { typeText(typed); });
    return false;
}

bool TextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The view claims the editing keys it handles, as a text box does, so a window's
        // shortcut on the same keys does not take them; the reserved ones it leaves.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_reserved.contains(key->keyCombination()) && handleKey(key, false)) {
            key->accept();
            return true;
        }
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
    if (m_press == Press::DragPending)
        moveCaret(m_pressPosition, false); // a click in the selection places the caret
    m_press = Press::None;
    m_autoScroll.stop();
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

// Input methods

void TextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    if (event->replacementLength() > 0 && !hasSelection()) {
        const qsizetype start = snapped(m_caret + event->replacementStart());
        setSelectionInternal(start, snapped(start + event->replacementLength()));
    }
    if (!commit.isEmpty()) {
        // A composed character is typing; a longer text an edit of its own.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, commit);
        const bool oneCharacter = finder.toNextBoundary() == commit.size();
        if (oneCharacter)
            typeText(commit);
        else
            replaceSelection(m_document->withLineBreaks(commit), EditKind::Other);
    } else if (hasSelection() && event->replacementLength() > 0) {
        deleteSelection();
    }
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is the caret's line, at most a little way either side.
    const TextStorage &text = m_document->storage();
    constexpr qsizetype reach = 1000;
    const auto surrounding = [&](qsizetype *start) {
        const qsizetype from = std::max<qsizetype>(0, m_caret - reach);
        const QString before = text.text(from, m_caret - from);
        qsizetype begin = before.size();
        while (begin > 0 && !isBreak(before[begin - 1]))
            --begin;
        const QString after = text.text(m_caret, reach);
        qsizetype end = 0;
        while (end < after.size() && !isBreak(after[end]))
            ++end;
        *start = from + begin;
        return before.sliced(begin) + after.first(end);
    };
    qsizetype start = 0;
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImReadOnly:
        return m_readOnly;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle: {
        QRectF caret = caretRect(m_caret);
        if (caret.isNull())
            return QRectF();
        return caret.translated(viewport()->pos());
    }
    case Qt::ImAbsolutePosition:
        return m_caret;
    case Qt::ImSurroundingText:
        return surrounding(&start);
    case Qt::ImCursorPosition: {
        surrounding(&start);
        return m_caret - start;
    }
    case Qt::ImAnchorPosition: {
        const QString around = surrounding(&start);
        return std::clamp<qsizetype>(m_anchor - start, 0, around.size());
    }
    case Qt::ImCurrentSelection: {
        const QString around = surrounding(&start);
        const qsizetype from = std::clamp<qsizetype>(selectionStart() - start, 0, around.size());
        const qsizetype to = std::clamp<qsizetype>(selectionEnd() - start, 0, around.size());
        return around.mid(from, to - from);
    }
    case Qt::ImTextBeforeCursor: {
        const QString around = surrounding(&start);
        return around.first(m_caret - start);
    }
    case Qt::ImTextAfterCursor: {
        const QString around = surrounding(&start);
        return around.sliced(m_caret - start);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Context menu

QMenu *TextView::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    const bool editable = !m_readOnly;
    const auto add = [&](const QString &name, const QString &text, QKeySequence::StandardKey key, bool enabled,
                         auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(QStringLiteral("undo"), tr("&Undo"), QKeySequence::Undo, editable && m_document->canUndo(),
        &TextView::undo);
    add(QStringLiteral("redo"), tr("&Redo"), QKeySequence::Redo, editable && m_document->canRedo(),
        &TextView::redo);
    menu->addSeparator();
    add(QStringLiteral("cut"), tr("Cu&t"), QKeySequence::Cut, editable && hasSelection(), &TextView::cut);
    add(QStringLiteral("copy"), tr("&Copy"), QKeySequence::Copy, hasSelection(), &TextView::copy);
    add(QStringLiteral("paste"), tr("&Paste"), QKeySequence::Paste, canPaste(), &TextView::paste);
    add(QStringLiteral("delete"), tr("Delete"), QKeySequence::UnknownKey, editable && hasSelection(),
        &TextView::deleteSelection);
    menu->addSeparator();
    const qsizetype size = m_document->storage().size();
    add(QStringLiteral("selectAll"), tr("Select All"), QKeySequence::SelectAll,
        size > 0 && !(selectionStart() == 0 && selectionEnd() == size), &TextView::selectAll);
    return menu;
}

void TextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace textarea
