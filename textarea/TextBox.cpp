#include "TextBox.h"

#include "platform/ColorValue.h"
#include "platform/Error.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString crLf = QStringLiteral("\r\n");

// Qt 6.4's text control crashes when it pastes from a clipboard that holds no data at
// all, as on a fresh login where no program owns the clipboard yet; a paste without
// text inserts nothing anyway, so the text area only pastes what holds text.
bool holdsText(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    return data && data->hasText();
}

} // namespace

TextBox::TextBox(QWidget *parent)
    : QWidget(parent),
      m_editor(new QPlainTextEdit(this)),
      m_foreColor(ColorValue::systemWindowText),
      m_backColor(ColorValue::systemWindowBackground)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);

    // Lines wrap at the right edge, so only the vertical scroll bar is ever needed.
    // It is always shown: a bar that appears narrows the text, and re-wrapping makes
    // the engine lay out every line again, a long pause and much memory on a large file.
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setObjectName(QStringLiteral("txtNotepadEditor"));
    // The text area shows no label of its own: screen readers announce this name.
    m_editor->setAccessibleName(tr("Text"));
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    applyColors();
}

QString TextBox::text() const
{
    // The raw text keeps every character as typed; only the engine's paragraph
    // separators become the CR LF line breaks of the document.
    const QTextDocument *document = m_editor->document();
    const QString raw = document->toRawText();
    // Each block but the last ends in one separator, so the count needs no pass
    // over the text.
    const qsizetype breaks = document->blockCount() - 1;
    if (breaks == 0)
        return raw;
    // Built in one pass: replacing each separator in place grows the string once per
    // line, which takes seconds on a text of millions of lines.
    QString text;
    text.reserve(raw.size() + breaks);
    qsizetype from = 0;
    for (qsizetype at = raw.indexOf(QChar::ParagraphSeparator); at >= 0;
         from = at + 1, at = raw.indexOf(QChar::ParagraphSeparator, from)) {
        text.append(QStringView(raw).sliced(from, at - from));
        text.append(crLf);
    }
    text.append(QStringView(raw).sliced(from));
    return text;
}

void TextBox::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

bool TextBox::forEachStoredPiece(const std::function<bool(QByteArrayView)> &put) const
{
    // This engine keeps no line ends of its own: each break is given in the style of
    // the document's.
    if (m_lineBreak == crLf)
        return forEachPiece([&](QStringView piece) { return put(piece.toUtf8()); });
    return forEachPiece([&](QStringView piece) { return put(piece.toString().replace(crLf, m_lineBreak).toUtf8()); });
}

void TextBox::loadStoredText(const QByteArray &utf8, qsizetype from, qsizetype length, const QString &lineBreak)
{
    m_lineBreak = lineBreak;
    m_editor->setPlainText(QString::fromUtf8(QByteArrayView(utf8).sliced(from, length)));
}

qsizetype TextBox::textLength() const
{
    const QTextDocument *document = m_editor->document();
    return qsizetype(document->characterCount() - 1) + qsizetype(document->blockCount() - 1);
}

bool TextBox::forEachPiece(const std::function<bool(QStringView)> &put) const
{
    // Lines are gathered into pieces of about this size, so the text is never copied
    // whole; a longer line is a piece of its own.
    constexpr qsizetype pieceSize = qsizetype(1) << 16;
    QString piece;
    piece.reserve(pieceSize + crLf.size());
    const auto flush = [&] {
        if (piece.isEmpty())
            return true;
        const bool more = put(piece);
        piece.truncate(0);
        return more;
    };
    const QTextDocument *document = m_editor->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            piece.append(crLf);
        const QString line = block.text();
        if (line.size() >= pieceSize) {
            if (!flush() || !put(line))
                return false;
            continue;
        }
        piece.append(line);
        if (piece.size() >= pieceSize && !flush())
            return false;
    }
    return flush();
}

qsizetype TextBox::fromEnginePosition(int position) const
{
    return position + m_editor->document()->findBlock(position).blockNumber();
}

qsizetype TextBox::toEnginePosition(qsizetype position) const
{
    const QTextDocument *document = m_editor->document();
    position = std::clamp<qsizetype>(position, 0, textLength());
    // The last block whose start, counted with CR LF breaks, is at or before the position.
    int low = 0;
    int high = document->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (document->findBlockByNumber(middle).position() + middle <= position)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = document->findBlockByNumber(low);
    // A position between the CR and the LF of a break stays at the end of the line.
    return std::min<qsizetype>(position - low, block.position() + block.length() - 1);
}

qsizetype TextBox::selStart() const
{
    return fromEnginePosition(m_editor->textCursor().selectionStart());
}

qsizetype TextBox::selLength() const
{
    const QTextCursor cursor = m_editor->textCursor();
    return fromEnginePosition(cursor.selectionEnd()) - fromEnginePosition(cursor.selectionStart());
}

void TextBox::setSelStart(qsizetype start)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(int(toEnginePosition(start)));
    m_editor->setTextCursor(cursor);
}

void TextBox::setSelLength(qsizetype length)
{
    const qsizetype start = selStart();
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(int(toEnginePosition(start)));
    cursor.setPosition(int(toEnginePosition(start + std::max<qsizetype>(length, 0))), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

QString TextBox::selectedText() const
{
    // The engine's paragraph separators are the document's CR LF breaks.
    const QString selected = m_editor->textCursor().selectedText();
    if (!selected.contains(QChar::ParagraphSeparator))
        return selected;
    QString text;
    text.reserve(selected.size() + selected.count(QChar::ParagraphSeparator));
    for (const QChar c : selected) {
        if (c == QChar::ParagraphSeparator)
            text.append(crLf);
        else
            text.append(c);
    }
    return text;
}

bool TextBox::isReadOnly() const
{
    return m_editor->isReadOnly();
}

void TextBox::setReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
    // A read-only text area still shows its caret and lets the user select and copy.
    m_editor->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                               : Qt::TextEditorInteraction);
}

void TextBox::setAlignment(int alignment)
{
    Qt::Alignment flags = Qt::AlignLeft | Qt::AlignAbsolute;
    if (alignment == 1)
        flags = Qt::AlignRight | Qt::AlignAbsolute;
    else if (alignment == 2)
        flags = Qt::AlignHCenter;
    else if (alignment != 0)
        throw platform::Error(tr("Invalid property value."));
    QTextDocument *document = m_editor->document();
    QTextOption option = document->defaultTextOption();
    option.setAlignment(flags);
    document->setDefaultTextOption(option);
    m_alignment = alignment;
}

QString TextBox::fontName() const { return m_editor->font().family(); }
bool TextBox::fontBold() const { return m_editor->font().bold(); }
bool TextBox::fontItalic() const { return m_editor->font().italic(); }
float TextBox::fontSize() const { return float(m_editor->font().pointSizeF()); }
bool TextBox::fontStrikethru() const { return m_editor->font().strikeOut(); }
bool TextBox::fontUnderline() const { return m_editor->font().underline(); }

void TextBox::applyFont(const QFont &font)
{
    m_editor->setFont(font);
}

void TextBox::setFontName(const QString &name)
{
    QFont font = m_editor->font();
    font.setFamily(name);
    applyFont(font);
}

void TextBox::setFontBold(bool bold)
{
    QFont font = m_editor->font();
    font.setBold(bold);
    applyFont(font);
}

void TextBox::setFontItalic(bool italic)
{
    QFont font = m_editor->font();
    font.setItalic(italic);
    applyFont(font);
}

void TextBox::setFontSize(float points)
{
    if (!(points > 0) || points > 2160)
        throw platform::Error(tr("Invalid property value."));
    QFont font = m_editor->font();
    font.setPointSizeF(points);
    applyFont(font);
}

void TextBox::setFontStrikethru(bool strikethru)
{
    QFont font = m_editor->font();
    font.setStrikeOut(strikethru);
    applyFont(font);
}

void TextBox::setFontUnderline(bool underline)
{
    QFont font = m_editor->font();
    font.setUnderline(underline);
    applyFont(font);
}

void TextBox::setForeColor(qint32 color)
{
    m_foreColor = color;
    applyColors();
}

void TextBox::setBackColor(qint32 color)
{
    m_backColor = color;
    applyColors();
}

void TextBox::applyColors()
{
    // System colours are taken from the desktop's palette, which this widget inherits.
    const QPalette desktop = palette();
    QPalette colors = m_editor->palette();
    const QColor text = ColorValue::toColor(m_foreColor, desktop);
    const QColor base = ColorValue::toColor(m_backColor, desktop);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Text, text);
        colors.setColor(group, QPalette::Base, base);
    }
    colors.setColor(QPalette::Disabled, QPalette::Base, base);
    m_editor->setPalette(colors);
}

void TextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

QWidget *TextBox::inputWidget() const
{
    return m_editor;
}

QFont TextBox::shownFont() const
{
    return m_editor->font();
}

QColor TextBox::shownTextColor() const
{
    return m_editor->palette().color(QPalette::Text);
}

QColor TextBox::shownBackColor() const
{
    return m_editor->palette().color(QPalette::Base);
}

QRectF TextBox::textRect() const
{
    const QWidget *view = m_editor->viewport();
    const qreal margin = m_editor->document()->documentMargin();
    return QRectF(view->mapTo(this, QPoint(0, 0)), QSizeF(view->size())).adjusted(margin, margin, -margin, -margin);
}

QList<QRectF> TextBox::shownLines() const
{
    QList<QRectF> lines;
    const QWidget *view = m_editor->viewport();
    const QPointF origin = view->mapTo(this, QPoint(0, 0));
    QTextDocument *document = m_editor->document();
    for (QTextBlock block = m_editor->cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        document->documentLayout()->blockBoundingRect(block); // lays the block out
        const QTextLayout *layout = block.layout();
        if (layout->lineCount() == 0)
            continue;
        // The caret's place at the block's start gives the block's place in the view.
        const qreal top = m_editor->cursorRect(QTextCursor(block)).top() - layout->lineAt(0).y();
        if (top >= view->height())
            break;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF drawn = layout->lineAt(i).naturalTextRect().translated(layout->position());
            const QRectF shown = drawn.translated(origin + QPointF(0, top));
            if (shown.bottom() > origin.y() && shown.top() < origin.y() + view->height())
                lines.append(shown);
        }
    }
    return lines;
}

void TextBox::setLeft(double twips)
{
    m_left = twips;
    emit placeChanged();
}

void TextBox::setTop(double twips)
{
    m_top = twips;
    emit placeChanged();
}

void TextBox::setWidth(double twips)
{
    if (twips < 0)
        throw platform::Error(tr("Invalid property value."));
    m_width = twips;
    emit placeChanged();
}

void TextBox::setHeight(double twips)
{
    if (twips < 0)
        throw platform::Error(tr("Invalid property value."));
    m_height = twips;
    emit placeChanged();
}

bool TextBox::isInserting() const
{
    return !m_editor->overwriteMode();
}

void TextBox::showContextMenu(const QContextMenuEvent &request)
{
    // The standard menu, with its Paste checking the clipboard again when chosen: the
    // clipboard's owner may have gone while the menu was open.
    QMenu *menu = m_editor->createStandardContextMenu(request.pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, m_editor, [editor = m_editor] {
            if (holdsText(QClipboard::Clipboard))
                editor->paste();
        });
    }
    menu->popup(request.globalPos());
}

bool TextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor || watched == m_editor->viewport()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) && !holdsText(QClipboard::Clipboard)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The middle button pastes the selection of the window system.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
                && !holdsText(QClipboard::Selection)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::ContextMenu:
            showContextMenu(*static_cast<QContextMenuEvent *>(event));
            event->accept();
            return true;
        default:
            break;
        }
    }
    if (watched == m_editor && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+X, C, V and A are the shortcuts of the window's Edit commands: the text
        // area leaves them to the menu rather than claiming them, so the keys run the
        // commands. Where no shortcut takes them, they come back here as key presses.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combination = key->keyCombination();
        for (const Qt::Key letter : {Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_A}) {
            if (combination == QKeyCombination(Qt::ControlModifier, letter)) {
                event->ignore();
                return true;
            }
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Insert key switches between inserting and overwriting, as on any text box.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            m_editor->setOverwriteMode(!m_editor->overwriteMode());
            emit insertingChanged(isInserting());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
