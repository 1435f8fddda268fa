#include "TextView.h"

#include "TextPositions.h"
#include "TextViewAccessible.h"

#include <QApplication>
#include <QInputMethod>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace textarea {

namespace {

// Room at the left and right of the rows, so the caret shows at a full row's end.
constexpr qreal margin = 4;

} // namespace

TextView::TextView(QWidget *parent) : TextView(nullptr, parent) {}

TextView::TextView(TextDocument *document, QWidget *parent)
    : QAbstractScrollArea(parent),
      m_layout(std::make_unique<ViewLayout>(nullptr)),
      m_rows(*m_layout, [this] { return pageHeight(); }),
      m_cursor(nullptr, &m_rows)
{
    // Rows wrap at the right edge, so only the vertical bar is ever needed; it is always
    // shown, so that the width to wrap at does not change with the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    m_layout->setPaintDevice(viewport());
    m_layout->setFont(font());
    m_layout->setWidth(wrapWidth());
    m_layout->setTopMargin(margin);

    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::actionTriggered, this, &TextView::scrollBarAction);
    connect(bar, &QScrollBar::valueChanged, this, &TextView::scrollBarMoved);

    TextViewAccessible::install();
    connect(this, &TextView::caretMoved, this, [this] {
        // An input method's window follows the caret, and its surrounding text with it.
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
        TextViewAccessible::caretMoved(this);
    });
    connect(this, &TextView::selectionChanged, this, [this] { TextViewAccessible::selectionChanged(this); });
    connect(&m_cursor, &Caret::caretMoved, this, &TextView::caretPlaced);
    connect(&m_cursor, &Caret::selectionChanged, this, &TextView::caretSelectionChanged);
    connect(&m_cursor, &Caret::overwriteModeChanged, this, [this](bool overwrite) {
        viewport()->update();
        emit overwriteModeChanged(overwrite);
    });

    setDocument(document);
}

TextView::~TextView()
{
    // The document is disconnected before it is deleted, or its destroyed signal would call
    // setDocument on a view that is itself going away. A document with another parent, or none, is
    // left alone.
    if (m_document) {
        disconnect(m_document, nullptr, this, nullptr);
        if (m_document->parent() == this)
            delete m_document;
    }
}

void TextView::setDocument(TextDocument *document)
{
    disconnect(m_changedConnection);
    TextDocument *old = m_document;
    if (old)
        disconnect(old, nullptr, this, nullptr);
    m_document = document ? document : new TextDocument(this);
    if (old && old != m_document && old->parent() == this)
        delete old;
    connectDocument();
    m_layout->setFont(font());
    m_layout->setWidth(wrapWidth());
    m_layout->setStorage(&m_document->storage());
    if (old && old != m_document)
        TextViewAccessible::textChanged(this, m_told, 0, m_told.size(), m_document->storage().size());
    m_told = m_document->storage();
    m_top = 0;
    m_topOffset = 0;
    m_preedit.clear();
    m_layout->setPreedit(0, {}, {});
    invalidateShown();
    m_bottomTop = -1;
    m_barDirty = true;
    viewport()->update();
    // The caret's handler of changes comes after the view's, which sees the caret as it
    // was; the last one tells that the change is followed.
    m_followingChange = true;
    m_cursor.setDocument(m_document);
    m_followingChange = false;
    m_changeToldConnection = connect(m_document, &TextDocument::changed, this, [this] { m_followingChange = false; });
}

void TextView::connectDocument()
{
    disconnect(m_changeToldConnection);
    m_changedConnection = connect(m_document, &TextDocument::changed, this, &TextView::documentChanged);
    connect(m_document, &QObject::destroyed, this, [this](QObject *gone) {
        if (gone == m_document) {
            m_document = nullptr;
            setDocument(nullptr);
        }
    });
}

void TextView::documentChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    // The view's part of a change; the caret follows it next, in its own handler.
    m_followingChange = true;
    ++m_edits;
    const bool whole = position == 0 && inserted == m_document->storage().size();
    const bool planned = m_shownValid && !whole;
    const std::vector<RowBefore> before = planned ? rowsBefore(position, removed, inserted) : std::vector<RowBefore>();
    const QRect oldCaret = planned ? caretRect(m_cursor.position()).toAlignedRect() : QRect();
    if (whole)
        m_layout->reset(); // the whole text replaced: the view starts at its top
    else
        m_layout->textChanged(position, removed, inserted);
    followChange(position, removed, inserted);
    TextViewAccessible::textChanged(this, m_told, position, removed, inserted);
    m_told = m_document->storage();
    const qreal oldBottom = m_shownValid && !m_shown.empty() ? m_shown.back().y + m_shown.back().row.height() : -1;
    invalidateShown();
    m_bottomTop = -1;
    m_barDirty = true;
    repaintChange(before, oldCaret, oldBottom);
}

std::vector<TextView::RowBefore> TextView::rowsBefore(qsizetype position, qsizetype removed, qsizetype inserted) const
{
    // The rows on screen before, where they will be after, to repaint only what changed.
    const qsizetype oldEnd = position + removed;
    std::vector<RowBefore> before;
    for (const ShownRow &shown : m_shown) {
        const qsizetype start = shown.row.start();
        const qsizetype length = shown.row.length();
        if (start <= oldEnd && start + length >= position)
            continue; // touched by the change
        before.push_back({start >= oldEnd ? start + inserted - removed : start, length, shown.y, shown.row.height()});
    }
    return before;
}

void TextView::followChange(qsizetype position, qsizetype removed, qsizetype inserted)
{
    // Text being composed stays at the caret, where the caret will go with the change.
    const TextStorage &text = m_document->storage();
    if (!m_preedit.isEmpty())
        m_layout->setPreedit(Caret::followChange(text, m_cursor.position(), position, removed, inserted), m_preedit,
                             m_preeditFormats);
    const qsizetype oldEnd = position + removed;
    if (position == 0 && inserted == text.size()) {
        m_top = 0;
        m_topOffset = 0;
    } else if (m_top > oldEnd) {
        m_top += inserted - removed;
    } else if (m_top > position) {
        m_top = position;
    }
    m_top = m_layout->rowAt(m_top).start();
}

void TextView::repaintChange(const std::vector<RowBefore> &before, const QRect &oldCaret, qreal oldBottom)
{
    if (oldBottom < 0) {
        viewport()->update();
        return;
    }
    QRegion dirty(oldCaret.adjusted(-2, 0, 2, 0));
    const int width = viewport()->width();
    const std::vector<ShownRow> &now = shownRows();
    for (const ShownRow &shown : now) {
        const qsizetype start = shown.row.start();
        const qsizetype length = shown.row.length();
        const qreal height = shown.row.height();
        const bool same = std::any_of(before.begin(), before.end(), [&](const RowBefore &row) {
            return row.start == start && row.length == length && row.y == shown.y && row.height == height;
        });
        if (!same)
            dirty += QRect(0, int(std::floor(shown.y)), width, int(std::ceil(height)) + 1);
    }
    const qreal newBottom = now.back().y + now.back().row.height();
    if (newBottom != oldBottom)
        dirty += QRect(0, int(std::floor(std::min(newBottom, oldBottom))), width, viewport()->height());
    viewport()->update(dirty);
}

qreal TextView::wrapWidth() const
{
    // Both margins come off the width, so a viewport of 300 wraps at 292. It does not go below 1,
    // however narrow the view.
    return std::max<qreal>(viewport()->width() - 2 * margin, 1);
}

qreal TextView::leftMargin() const { return margin; }

qreal TextView::pageHeight() const
{
    // What a page key or a click in the bar moves: the view's height less a row.
    const qreal row = m_layout->rowHeight();
    return std::max(row, viewport()->height() - row);
}

Qt::Alignment TextView::qtAlignment() const
{
    // AlignAbsolute keeps left and right as they are in right-to-left text, where Qt would
    // otherwise swap them.
    if (m_alignment == 1)
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (m_alignment == 2)
        return Qt::AlignHCenter;
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

void TextView::setAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2 || alignment == m_alignment)
        return;
    m_alignment = alignment;
    m_layout->setAlignment(qtAlignment());
    invalidateShown();
    viewport()->update();
}

void TextView::setReadOnly(bool readOnly)
{
    if (readOnly == m_cursor.isReadOnly())
        return;
    m_cursor.setReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    m_preedit.clear();
    m_layout->setPreedit(0, {}, {});
    invalidateShown();
    viewport()->update();
}

void TextView::setOverwriteMode(bool overwrite)
{
    m_cursor.setOverwriteMode(overwrite);
}

void TextView::invalidateShown()
{
    m_shownValid = false;
}

// Gives the rows that cover the viewport, from the cache while it is valid. With an offset of 10,
// rows of 30 and a height of 100, their tops are -10, 20, 50 and 80. The first row is put in
// before any test, so the list is not empty even for an empty text or a view of no height.
const std::vector<TextView::ShownRow> &TextView::shownRows() const
{
    if (m_shownValid)
        return m_shown;
    m_shown.clear();
    Row row = m_layout->rowAt(m_top);
    const qreal height = viewport()->height();
    qreal y = -m_topOffset;
    for (;;) {
        m_shown.push_back({row, y});
        y += row.height();
        if (y >= height)
            break;
        std::optional<Row> next = m_layout->next(row);
        if (!next)
            break;
        row = *next;
    }
    m_shownValid = true;
    return m_shown;
}

void TextView::relayout()
{
    // The cache goes first, because updateScrollBar reads the shown rows.
    invalidateShown();
    updateScrollBar();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// A positive `dy` moves towards the end of the text. The offset may leave its row here, and
// clampTop mends it.
void TextView::scrollByPixels(qreal dy)
{
    m_topOffset += dy;
    clampTop();
    relayout();
}

// Makes m_top and m_topOffset a valid place again. With rows of 20, an offset of 45 becomes the
// row two further down with an offset of 5, and an offset of -5 becomes the row above with 15.
// Rows are walked one by one, so the cost grows with the distance; long moves set m_top first, as
// jumpTo does.
void TextView::clampTop()
{
    ViewLayout &layout = *m_layout;
    Row row = layout.rowAt(m_top);
    while (m_topOffset >= row.height()) {
        std::optional<Row> next = layout.next(row);
        // At the last row the offset may still be too large; the fill below corrects it. An offset
        // of 500 there, with rows of 20 and a view of 100, gives `filled` = -480 and an offset of
        // -80, and backing up four rows puts the last row at the bottom edge.
        if (!next)
            break;
        m_topOffset -= row.height();
        row = *next;
    }
    // Rows above the top come into view while the offset is above the view's edge.
    const auto backUpToTheOffset = [&] {
        while (m_topOffset < 0) {
            std::optional<Row> previous = layout.previous(row);
            if (!previous) {
                // The text's start is reached, so the view stops there. This is also where a text
                // shorter than the view ends up.
                m_topOffset = 0;
                break;
            }
            row = *previous;
            m_topOffset += row.height();
        }
    };
    backUpToTheOffset();
    // Not past the end: the rows from the top fill the view, unless the text is shorter.
    const qreal height = viewport()->height();
    qreal filled = -m_topOffset;
    for (Row below = row;;) {
        filled += below.height();
        if (filled >= height)
            break;
        std::optional<Row> next = layout.next(below);
        if (!next)
            break;
        below = *next;
    }
    if (filled < height) {
        m_topOffset -= height - filled;
        backUpToTheOffset();
    }
    m_top = row.start();
}

void TextView::jumpTo(qsizetype position)
{
    m_top = m_layout->rowAt(position).start();
    m_topOffset = 0;
    clampTop();
    relayout();
}

// Many positions can share one bar value once the shift is above 0. With a shift of 2, position 7
// becomes 1, and fromBar gives back 4.
int TextView::toBar(qsizetype position) const
{
    return int(position >> m_barShift);
}

qsizetype TextView::fromBar(int value) const
{
    return qsizetype(value) << m_barShift;
}

void TextView::updateScrollBar()
{
    m_barDirty = false;
    const TextStorage &text = m_document->storage();
    const qsizetype size = text.size();
    m_barShift = 0;
    while ((size >> m_barShift) > INT_MAX / 2)
        ++m_barShift;
    const std::vector<ShownRow> &shown = shownRows();
    const qsizetype visible = shown.empty() ? 1 : shown.back().row.end() - shown.front().row.start();
    if (m_bottomTop < 0 && !m_layout->rowsKnownNear(size)) {
        // The rows at the end of a long line are not known yet: the bar needs no more
        // than a view's worth of text before the end.
        m_bottomTop = std::max<qsizetype>(0, size - visible);
    } else if (m_bottomTop < 0) {
        // The top of the view when it shows the end: a view's height of rows back from it.
        const qreal height = viewport()->height();
        Row row = m_layout->rowAt(size);
        qreal filled = row.height();
        while (filled < height) {
            std::optional<Row> previous = m_layout->previous(row);
            if (!previous)
                break;
            row = *previous;
            filled += row.height();
        }
        m_bottomTop = filled < height ? 0 : row.start();
    }
    const qsizetype bottomTop = m_bottomTop;

    QScrollBar *bar = verticalScrollBar();
    m_settingBar = true;
    // The range follows the text only as closely as the bar can show, so that typing,
    // which moves the positions after it, does not redraw the bar at every key.
    const int maximum = toBar(bottomTop);
    if (qAbs(maximum - bar->maximum()) > bar->maximum() / 4096 || (maximum == 0) != (bar->maximum() == 0))
        bar->setRange(0, maximum);
    // Steps follow the text shown only roughly, so typing does not redraw the bar.
    const int page = std::max(1, toBar(visible));
    if (page > bar->pageStep() * 5 / 4 || page < bar->pageStep() * 4 / 5) {
        bar->setPageStep(page);
        bar->setSingleStep(std::max(1, page / int(std::max<size_t>(shown.size(), 1))));
    }
    if (!bar->isSliderDown())
        bar->setValue(m_top >= bottomTop ? bar->maximum() : toBar(m_top));
    m_settingBar = false;
}

void TextView::scrollBarAction(int action)
{
    const qreal row = m_layout->rowHeight();
    const qreal page = pageHeight();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollByPixels(row);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollByPixels(-row);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scrollByPixels(page);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollByPixels(-page);
        break;
    case QAbstractSlider::SliderToMinimum:
        jumpTo(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        jumpTo(m_document->storage().size());
        break;
    default:
        return; // a drag: the value it sets is taken as it comes
    }
    updateScrollBar();
    verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

void TextView::scrollBarMoved(int value)
{
    if (m_settingBar)
        return;
    QScrollBar *bar = verticalScrollBar();
    // The maximum stands for the end of the text, which rounding by the shift could miss. A value
    // that already stands for m_top is ignored, as a jump would lose the pixel offset.
    if (value == bar->maximum())
        jumpTo(m_document->storage().size());
    else if (value != toBar(m_top))
        jumpTo(fromBar(value));
}

void TextView::scrollContentsBy(int, int)
{
    // The view scrolls by rows itself; the bar only reports where to.
}

// Finds the shown row that the caret at `position` belongs to, or nothing when it is off screen.
// The end of a wrapped row is also the start of the next, and counts as the next row's; only the
// last row of a line owns its end.
std::optional<TextView::ShownRow> TextView::shownRowOf(qsizetype position) const
{
    const qsizetype size = m_document->storage().size();
    position = std::clamp<qsizetype>(position, 0, size);
    for (const ShownRow &shown : shownRows()) {
        const Row &row = shown.row;
        if (position < row.start())
            continue;
        if (position < row.end())
            return shown;
        if (row.isLastOfLine()) {
            // The line's end, and within its CR LF.
            const qsizetype end = row.end();
            if (position == end || (position == end + 1 && m_document->storage().at(end) == u'\r'
                                    && m_document->storage().at(end + 1) == u'\n'))
                return shown;
        }
    }
    return std::nullopt;
}

qreal TextView::caretX(const Row &row, qsizetype position) const
{
    // The caret of text being composed is where the input method puts it within it.
    const bool composing = position == m_cursor.position() && !m_preedit.isEmpty() && row.segment->preeditAt >= 0
        && position - row.segment->start == row.segment->preeditAt;
    return row.xOf(position, composing ? m_preeditCursor : 0);
}

QRectF TextView::caretRect(qsizetype position) const
{
    const std::optional<ShownRow> shown = shownRowOf(position);
    if (!shown)
        return {};
    const qreal width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRectF(leftMargin() + caretX(shown->row, position), shown->y + shown->row.textTop(),
                  std::max<qreal>(width, 1), shown->row.line().height());
}

qsizetype TextView::positionAt(const QPointF &point) const
{
    const std::vector<ShownRow> &shown = shownRows();
    const ShownRow *hit = &shown.front();
    for (const ShownRow &candidate : shown) {
        if (point.y() >= candidate.y)
            hit = &candidate;
    }
    const Row &row = hit->row;
    qsizetype position = row.positionAt(point.x() - leftMargin());
    // Past a wrapped row's end is its last character, not the next row's start.
    const TextStorage &text = m_document->storage();
    if (position >= row.end() && !row.isLastOfLine() && row.length() > 0)
        position = std::max(row.start(), previousCharacter(text, row.end()));
    return snapped(text, position);
}

QList<QPair<qsizetype, qsizetype>> TextView::visualRows(qsizetype line) const
{
    QList<QPair<qsizetype, qsizetype>> rows;
    Row row = m_layout->rowAt(m_document->storage().lineStart(line));
    for (;;) {
        rows.append({row.start(), row.length()});
        if (row.isLastOfLine())
            break;
        // A row that is not the last of its line has one after it, so the result is used without a
        // test.
        row = *m_layout->next(row);
    }
    return rows;
}

void TextView::ensureCaretVisible()
{
    ensureVisible(m_cursor.position());
}

void TextView::ensureVisible(qsizetype position)
{
    position = snapped(m_document->storage(), position);
    const qreal height = viewport()->height();
    if (const std::optional<ShownRow> shown = shownRowOf(position)) {
        if (shown->y < 0)
            scrollByPixels(shown->y);
        else if (shown->y + shown->row.height() > height)
            scrollByPixels(std::min(shown->y, shown->y + shown->row.height() - height));
        return;
    }
    const Row row = m_layout->rowAt(position);
    const bool above = position < m_top;
    m_top = row.start();
    m_topOffset = above ? 0 : std::min<qreal>(0, row.height() - height);
    clampTop();
    relayout();
}

void TextView::restartBlink()
{
    // The caret shows at once, so it does not vanish while it is being moved.
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time is that of a full cycle, on and off, so each half lasts 500 ms of 1000. A
    // time of 0 means no blinking, and the caret stays shown.
    if (hasFocus() && flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextView::updateCaretArea(qsizetype position)
{
    // The caret's bar, or in overwrite mode the box over the character after it.
    QRectF area = caretRect(position);
    if (area.isNull())
        return;
    if (m_cursor.overwriteMode()) {
        const QRectF next = caretRect(nextCharacter(m_document->storage(), position));
        if (!next.isNull() && next.top() == area.top() && next.left() > area.left())
            area.setRight(next.left());
    }
    viewport()->update(area.toAlignedRect().adjusted(-2, 0, 2, 0));
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!m_document)
        return; // still being made
    if (wrapWidth() != m_layout->width())
        m_layout->setWidth(wrapWidth());
    m_bottomTop = -1;
    invalidateShown();
    clampTop();
    relayout();
}

void TextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (!m_document)
        return; // still being made
    if (event->type() == QEvent::FontChange) {
        m_layout->setFont(font());
        m_bottomTop = -1;
        invalidateShown();
        clampTop();
        relayout();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
               || event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

void TextView::wheelEvent(QWheelEvent *event)
{
    // Accepted even when nothing scrolls, so that a parent widget does not scroll instead.
    event->accept();
    // Ctrl with the wheel zooms in other editors; here the font stays as it was set.
    if (event->modifiers() & Qt::ControlModifier)
        return;
    const QPoint pixels = event->pixelDelta();
    // Touchpads can give pixels, which are used as they are. A wheel gives 120 for a usual notch:
    // with 3 lines to a notch and rows of 20, turning it away from the user gives -60, which goes
    // up the text.
    qreal dy = 0;
    if (!pixels.isNull())
        dy = -pixels.y();
    else
        dy = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * m_layout->rowHeight();
    if (dy != 0)
        scrollByPixels(dy);
}

void TextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void TextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        const QRectF caret = caretRect(m_cursor.position());
        if (!caret.isNull())
            viewport()->update(QRect(0, int(std::floor(caret.top())), viewport()->width(), int(std::ceil(caret.height())) + 1));
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        autoScroll();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace textarea
