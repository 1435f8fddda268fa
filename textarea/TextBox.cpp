#include "TextBox.h"

#include "TextDocument.h"
#include "TextView.h"

#include "platform/ColorValue.h"
#include "platform/Error.h"
#include "platform/StoredText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

using textarea::TextStorage;
using textarea::TextView;

namespace {

const QString crLf = QStringLiteral("\r\n");

// True when every line break of `text` is already `lineBreak`.
bool hasOnlyBreaks(QStringView text, QStringView lineBreak)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype length = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        if (text.sliced(i, length) != lineBreak)
            return false;
        i += length - 1;
    }
    return true;
}

} // namespace

TextBox::TextBox(QWidget *parent)
    : QWidget(parent),
      m_view(new TextView(this)),
      m_document(m_view->document()),
      m_foreColor(ColorValue::systemWindowText),
      m_backColor(ColorValue::systemWindowBackground)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    m_view->setObjectName(QStringLiteral("txtNotepadEditor"));
    // The text area shows no label of its own: screen readers announce this name.
    m_view->setAccessibleName(tr("Text"));
    // Ctrl+X, C, V and A are the shortcuts of the window's Edit commands: the text area
    // leaves them to the menu rather than claiming them, so the keys run the commands.
    // Where no shortcut takes them, they come back to the view as key presses.
    m_view->setReservedShortcuts({QKeyCombination(Qt::ControlModifier, Qt::Key_X),
                                  QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                  QKeyCombination(Qt::ControlModifier, Qt::Key_V),
                                  QKeyCombination(Qt::ControlModifier, Qt::Key_A)});
    m_view->installEventFilter(this);
    connect(m_view, &TextView::overwriteModeChanged, this,
            [this](bool overwrite) { emit insertingChanged(!overwrite); });
    connect(m_document, &textarea::TextDocument::documentStateRestored, this, &TextBox::documentStateRestored);
    applyColors();
}

QString TextBox::text() const
{
    QString text;
    text.reserve(m_document->storage().crLfSize());
    forEachPiece([&](QStringView piece) {
        text.append(piece);
        return true;
    });
    return text;
}

void TextBox::setText(const QString &text, const QVariant &documentState)
{
    // Most texts have their breaks in the document's style already: they go in as they are.
    const QString lineBreak = m_document->lineBreak();
    if (hasOnlyBreaks(text, lineBreak))
        m_document->setText(text, documentState);
    else
        m_document->setText(textarea::withLineBreaks(text, lineBreak), documentState);
}

bool TextBox::forEachStoredPiece(const std::function<bool(QByteArrayView)> &put) const
{
    return m_document->storage().forEachPiece(put);
}

void TextBox::loadStoredText(const QByteArray &utf8, qsizetype from, qsizetype length, const QString &lineBreak,
                             const platform::TextScan &scan, const QVariant &documentState)
{
    m_document->setLineBreak(lineBreak);
    m_document->load(utf8, from, length, scan, documentState);
}

QVariant TextBox::documentState() const
{
    return m_document->documentState();
}

void TextBox::setDocumentState(const QVariant &state)
{
    m_document->setDocumentState(state);
}

QString TextBox::lineBreak() const
{
    return m_document->lineBreak();
}

void TextBox::setLineBreak(const QString &lineBreak)
{
    m_document->setLineBreak(lineBreak);
}

qsizetype TextBox::textLength() const
{
    return m_document->storage().crLfSize();
}

bool TextBox::forEachPiece(const std::function<bool(QStringView)> &put) const
{
    // The storage's pieces are gathered into pieces of about this size, so the text is
    // never copied whole and `put` is not called for every few kilobytes.
    constexpr qsizetype pieceSize = qsizetype(1) << 16;
    QString piece;
    piece.reserve(pieceSize + 4096);
    bool afterCr = false;
    bool more = true;
    const bool whole = m_document->storage().forEachPiece([&](QByteArrayView utf8) {
        textarea::appendWithLineBreaks(piece, platform::fromStored(utf8), crLf, afterCr);
        if (piece.size() < pieceSize)
            return true;
        more = put(piece);
        piece.truncate(0);
        return more;
    });
    if (!whole)
        return false;
    return piece.isEmpty() || put(piece);
}

qsizetype TextBox::fromStored(qsizetype position) const
{
    return m_document->storage().toCrLf(position);
}

qsizetype TextBox::toStored(qsizetype crLfPosition) const
{
    // A position between the CR and the LF of a break is the end of the line: the view
    // moves the caret off the middle of a CR LF to its start.
    const TextStorage &text = m_document->storage();
    return text.fromCrLf(std::clamp<qsizetype>(crLfPosition, 0, text.crLfSize()));
}

qsizetype TextBox::selStart() const
{
    return fromStored(m_view->selectionStart());
}

qsizetype TextBox::selLength() const
{
    return fromStored(m_view->selectionEnd()) - fromStored(m_view->selectionStart());
}

void TextBox::setSelStart(qsizetype start)
{
    m_view->setCaretPosition(toStored(start));
}

void TextBox::setSelLength(qsizetype length)
{
    const qsizetype start = m_view->selectionStart();
    m_view->setSelection(start, toStored(fromStored(start) + std::max<qsizetype>(length, 0)));
}

QString TextBox::selectedText() const
{
    return textarea::withLineBreaks(m_view->selectedText(), crLf);
}

bool TextBox::isReadOnly() const
{
    return m_view->isReadOnly();
}

void TextBox::setReadOnly(bool readOnly)
{
    // A read-only view still shows its caret and lets the user select, copy and scroll.
    m_view->setReadOnly(readOnly);
}

int TextBox::alignment() const
{
    return m_view->alignment();
}

void TextBox::setAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2)
        throw platform::Error(tr("Invalid property value."));
    m_view->setAlignment(alignment);
}

QString TextBox::fontName() const { return m_view->font().family(); }
bool TextBox::fontBold() const { return m_view->font().bold(); }
bool TextBox::fontItalic() const { return m_view->font().italic(); }
float TextBox::fontSize() const { return float(m_view->font().pointSizeF()); }
bool TextBox::fontStrikethru() const { return m_view->font().strikeOut(); }
bool TextBox::fontUnderline() const { return m_view->font().underline(); }

void TextBox::applyFont(const QFont &font)
{
    m_view->setFont(font);
}

void TextBox::setFontName(const QString &name)
{
    QFont font = m_view->font();
    font.setFamily(name);
    applyFont(font);
}

void TextBox::setFontBold(bool bold)
{
    QFont font = m_view->font();
    font.setBold(bold);
    applyFont(font);
}

void TextBox::setFontItalic(bool italic)
{
    QFont font = m_view->font();
    font.setItalic(italic);
    applyFont(font);
}

void TextBox::setFontSize(float points)
{
    if (!(points > 0) || points > 2160)
        throw platform::Error(tr("Invalid property value."));
    QFont font = m_view->font();
    font.setPointSizeF(points);
    applyFont(font);
}

void TextBox::setFontStrikethru(bool strikethru)
{
    QFont font = m_view->font();
    font.setStrikeOut(strikethru);
    applyFont(font);
}

void TextBox::setFontUnderline(bool underline)
{
    QFont font = m_view->font();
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
    QPalette colors = m_view->palette();
    const QColor text = ColorValue::toColor(m_foreColor, desktop);
    const QColor base = ColorValue::toColor(m_backColor, desktop);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Text, text);
        colors.setColor(group, QPalette::Base, base);
    }
    colors.setColor(QPalette::Disabled, QPalette::Base, base);
    m_view->setPalette(colors);
}

void TextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

QWidget *TextBox::inputWidget() const
{
    return m_view;
}

QFont TextBox::shownFont() const
{
    return m_view->font();
}

QColor TextBox::shownTextColor() const
{
    return m_view->palette().color(QPalette::Text);
}

QColor TextBox::shownBackColor() const
{
    return m_view->palette().color(QPalette::Base);
}

QRectF TextBox::textRect() const
{
    // Rows wrap at the view's wrap width, with equal margins left and right.
    const QWidget *view = m_view->viewport();
    const qreal width = m_view->wrapWidth();
    const qreal margin = (view->width() - width) / 2;
    return QRectF(QPointF(view->mapTo(this, QPoint(0, 0))) + QPointF(margin, 0), QSizeF(width, view->height()));
}

QList<QRectF> TextBox::shownLines() const
{
    QList<QRectF> lines;
    const QWidget *view = m_view->viewport();
    const QPointF origin = QPointF(textRect().left(), view->mapTo(this, QPoint(0, 0)).y());
    textarea::ViewLayout &layout = m_view->rowLayout();
    for (std::optional<textarea::Row> row = layout.rowAt(m_view->topPosition()); row; row = layout.next(*row)) {
        // The caret's place at the row's start gives the row's place in the view.
        const QRectF caret = m_view->caretRect(row->start());
        if (caret.isNull() || caret.top() >= view->height())
            break;
        const QRectF drawn = row->line().naturalTextRect();
        const QRectF shown(origin + QPointF(drawn.left(), caret.top()), drawn.size());
        if (shown.bottom() > origin.y())
            lines.append(shown);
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
    return !m_view->overwriteMode();
}

bool TextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Insert key switches between inserting and overwriting, as on any text box.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            m_view->setOverwriteMode(!m_view->overwriteMode());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
