// The view's editing: caret movement, selection, edits, the clipboard, input methods
// and the context menu.

#include "TextView.h"

#include "Characters.h"
#include "LfText.h"
#include "TextPositions.h"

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
    // The semicolon keeps out types whose names merely begin the same way. Only the names are
    // looked at, so the data itself need not be fetched.
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        return format == plainText || format.startsWith(plainText + u';');
    });
}

// Selection and caret

void TextView::setCaretPosition(qsizetype position)
{
    setSelection(position, position);
}

void TextView::setSelection(qsizetype anchor, qsizetype caret)
{
    m_cursor.setSelection(anchor, caret);
    ensureCaretVisible();
}

void TextView::selectAll()
{
    m_cursor.selectAll();
    ensureCaretVisible();
}

void TextView::caretPlaced(qsizetype position)
{
    ++m_edits;
    // A caret that follows a change it did not make is drawn by the change's repaint.
    if (!m_followingChange) {
        restartBlink();
        updateCaretArea(m_paintedCaret);
        updateCaretArea(position);
    }
    m_paintedCaret = position;
    emit caretMoved(position);
}

void TextView::caretSelectionChanged()
{
    ++m_edits;
    if (m_followingChange) {
        emit selectionChanged();
        return;
    }
    viewport()->update(); // the selection's rows, wherever they were
    emit selectionChanged();
    // A selection made with the mouse is offered when the button is let go.
    if (m_press == Press::None)
        updatePrimarySelection();
}

void TextView::updatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty selection offers nothing new and leaves the earlier offer in place. Platforms
    // without a separate selection clipboard are passed over.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(mimeForSelection(), QClipboard::Selection);
}

QMimeData *TextView::mimeForSelection() const
{
    // Whoever receives this, the clipboard or a drag, takes ownership. Later edits to the document
    // do not change it.
    return new SnapshotMimeData(
        m_document->storage().mid(selectionStart(), selectionEnd() - selectionStart()));
}

// Editing

void TextView::insertText(const QString &text)
{
    edit([&] { m_cursor.insertText(text); });
}

void TextView::deleteSelection()
{
    edit([&] { m_cursor.deleteSelection(); });
}

void TextView::undo()
{
    edit([&] { m_cursor.undo(); });
}

void TextView::redo()
{
    edit([&] { m_cursor.redo(); });
}

void TextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(mimeForSelection(), QClipboard::Clipboard);
}

void TextView::cut()
{
    if (isReadOnly() || !hasSelection())
        return;
    copy();
    deleteSelection();
}

bool TextView::canPaste() const
{
    return !isReadOnly() && hasPlainText(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TextView::paste()
{
    if (!isReadOnly())
        pasteFrom(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), -1);
}

void TextView::pasteFrom(const QMimeData *data, qsizetype position)
{
    // No mime data at all, or none with text: nothing to paste.
    if (isReadOnly() || !hasPlainText(data))
        return;
    edit([&] { m_cursor.paste(data->text(), position); });
}

// Input methods

void TextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        edit([&] {
            m_cursor.commitInput(event->commitString(), event->replacementStart(), event->replacementLength());
        });
    setPreedit(*event);
    event->accept();
}

void TextView::setPreedit(const QInputMethodEvent &event)
{
    // The composed text, drawn with the input method's formats and caret (underlined
    // where it gives no format).
    m_preedit = event.preeditString();
    m_preeditFormats.clear();
    m_preeditCursor = int(m_preedit.size());
    m_preeditCaretShown = true;
    for (const QInputMethodEvent::Attribute &attribute : event.attributes()) {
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
    m_layout->setPreedit(m_cursor.position(), m_preedit, m_preeditFormats);
    invalidateShown();
    m_barDirty = true;
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is the caret's line, at most a little way either side.
    const TextStorage &text = m_document->storage();
    const qsizetype caret = m_cursor.position();
    constexpr qsizetype reach = 1000;
    const auto surrounding = [&](qsizetype *start) {
        const qsizetype from = std::max<qsizetype>(0, caret - reach);
        const QString before = text.text(from, caret - from);
        qsizetype begin = before.size();
        while (begin > 0 && !isBreak(before[begin - 1]))
            --begin;
        const QString after = text.text(caret, reach);
        qsizetype end = 0;
        while (end < after.size() && !isBreak(after[end]))
            ++end;
        *start = from + begin;
        return before.sliced(begin) + after.first(end);
    };
    qsizetype start = 0;
    switch (query) {
    case Qt::ImEnabled:
        return !isReadOnly();
    case Qt::ImReadOnly:
        return isReadOnly();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle: {
        const QRectF shown = caretRect(caret);
        if (shown.isNull())
            return QRectF();
        return shown.translated(viewport()->pos());
    }
    case Qt::ImAbsolutePosition:
        return caret;
    case Qt::ImSurroundingText:
        return surrounding(&start);
    case Qt::ImCursorPosition: {
        surrounding(&start);
        return caret - start;
    }
    case Qt::ImAnchorPosition: {
        const QString around = surrounding(&start);
        return std::clamp<qsizetype>(m_cursor.anchor() - start, 0, around.size());
    }
    case Qt::ImCurrentSelection: {
        const QString around = surrounding(&start);
        const qsizetype from = std::clamp<qsizetype>(selectionStart() - start, 0, around.size());
        const qsizetype to = std::clamp<qsizetype>(selectionEnd() - start, 0, around.size());
        return around.mid(from, to - from);
    }
    case Qt::ImTextBeforeCursor: {
        const QString around = surrounding(&start);
        return around.first(caret - start);
    }
    case Qt::ImTextAfterCursor: {
        const QString around = surrounding(&start);
        return around.sliced(caret - start);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Context menu

QMenu *TextView::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    const bool editable = !isReadOnly();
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
    // popup() returns at once, so the menu has to delete itself; otherwise every one opened would
    // stay as a child until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace textarea
