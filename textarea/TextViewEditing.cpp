// The view's editing: caret movement, selection, edits, the clipboard, input methods
// and the context menu.

#include "TextView.h"

#include "Characters.h"
#include "LfText.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

namespace textarea {

namespace {

const QString plainText = QStringLiteral("text/plain");
// Named too, so a program that asks for UTF-8 by name (as Wayland's do) gets the bytes
// made straight from the storage.
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

// How far word moves and word selection look; a longer word is taken in pieces.
constexpr qsizetype wordReach = 1024;

// The text of a selection, taken when it is copied and read only when a program asks
// for it: a snapshot of the storage, which shares the text rather than copying it. It
// goes out with LF breaks; another program gets its UTF-8 made in one pass straight
// from the storage, with no UTF-16 copy on the way.
class SnapshotMimeData : public QMimeData
{
public:
    explicit SnapshotMimeData(TextStorage text) : m_text(std::move(text)) {}

    QStringList formats() const override { return {plainText, utf8Text}; }
    bool hasFormat(const QString &type) const override { return type == plainText || type == utf8Text; }

protected:
    QVariant retrieveData(const QString &type, QMetaType wanted) const override
    {
        if (type != plainText && !type.startsWith(plainText + u';'))
            return {};
        if (wanted.id() == QMetaType::QByteArray)
            return lfUtf8(m_text);
        return lfText(m_text.text());
    }

private:
    TextStorage m_text;
};

} // namespace

bool TextView::hasPlainText(const QMimeData *data)
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        return format == plainText || format.startsWith(plainText + u';');
    });
}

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
    qsizetype moved = target->positionAt(m_desiredX);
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
    qsizetype target = row.positionAt(m_desiredX);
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
        // A selection made with the mouse is offered when the button is let go.
        if (m_press == Press::None)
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
    if (start != end)
        m_document->remove(start, end - start, EditKind::Other);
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

void TextView::removeRange(qsizetype start, qsizetype end, EditKind kind)
{
    if (m_readOnly || start >= end)
        return;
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
    // The document groups typed characters into words for undo.
    const qsizetype at = m_caret;
    if (m_overwrite && m_caret < storage.size() && !isBreak(QChar(storage.at(m_caret)))) {
        // The character under the caret gives way, in the same undo step as the typing.
        m_document->beginEdit();
        m_document->remove(m_caret, nextCharacter(m_caret) - m_caret, EditKind::Delete);
        m_document->insert(at, text, EditKind::Typing);
        m_document->endEdit();
    } else {
        m_document->insert(at, text, EditKind::Typing);
    }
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
    // The composed text, drawn with the input method's formats and caret (underlined
    // where it gives no format).
    m_preedit = event->preeditString();
    m_preeditFormats.clear();
    m_preeditCursor = int(m_preedit.size());
    m_preeditCaretShown = true;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                m_preeditFormats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = std::clamp(attribute.start, 0, int(m_preedit.size()));
            m_preeditCaretShown = attribute.length != 0;
        }
    }
    if (!m_preedit.isEmpty() && m_preeditFormats.isEmpty()) {
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        m_preeditFormats.append({0, int(m_preedit.size()), underlined});
    }
    m_layout->setPreedit(m_caret, m_preedit, m_preeditFormats);
    invalidateShown();
    m_barDirty = true;
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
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
