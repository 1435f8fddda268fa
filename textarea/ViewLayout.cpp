#include "ViewLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <vector>

namespace textarea {

namespace {

// Laid-out segments kept, counted in units (an empty line counts as a few).
constexpr qsizetype cacheBudget = 200'000;
constexpr qsizetype segmentCost = 64;
// How far past a row start the text may decide it, at most.
constexpr qsizetype rowReach = 4096;

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

} // namespace

ViewLayout::ViewLayout(const TextStorage *storage) : m_storage(storage)
{
    // A word longer than the width, and text with no break opportunity, breaks at any
    // character; left and right stay where they are in right-to-left text.
    m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_breaker.setFont(m_font, m_device);
    m_breaker.setWidth(m_width);
    m_breaker.setTabStop(m_option.tabStopDistance());
}

ViewLayout::~ViewLayout() = default;

void ViewLayout::setStorage(const TextStorage *storage)
{
    m_storage = storage;
    reset();
}

void ViewLayout::setFont(const QFont &font)
{
    m_font = font;
    m_rowHeight = -1;
    m_breaker.setFont(m_font, m_device);
    reset();
}

void ViewLayout::setWidth(qreal width)
{
    m_width = std::max<qreal>(width, 1);
    m_breaker.setWidth(m_width);
    reset();
}

void ViewLayout::setAlignment(Qt::Alignment alignment)
{
    // Rows break where they did: only their places within the width change.
    m_option.setAlignment(alignment);
    forgetLayouts();
}

void ViewLayout::setPaintDevice(QPaintDevice *device)
{
    m_device = device;
    m_rowHeight = -1;
    m_breaker.setFont(m_font, m_device);
    reset();
}

void ViewLayout::setTopMargin(qreal margin)
{
    m_topMargin = margin;
    forgetLayouts();
}

void ViewLayout::setSegmentLength(qsizetype length)
{
    m_segmentLength = std::max<qsizetype>(length, 16);
    reset();
}

void ViewLayout::reset()
{
    m_cuts.clear();
    forgetLayouts();
}

void ViewLayout::forgetLayouts()
{
    m_cache.clear();
    m_cachedUnits = 0;
}

qreal ViewLayout::rowHeight() const
{
    // As a laid-out row of the font is high, which is rounded to whole pixels.
    if (m_rowHeight < 0) {
        QTextLayout layout(QStringLiteral(" "), m_font, m_device);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        m_rowHeight = line.height();
    }
    return m_rowHeight;
}

bool ViewLayout::isLineStart(qsizetype position) const
{
    if (position <= 0)
        return true;
    const char16_t before = m_storage->at(position - 1);
    if (!isBreak(before))
        return false;
    return !(before == u'\r' && position < m_storage->size() && m_storage->at(position) == u'\n');
}

qsizetype ViewLayout::cutReach() const
{
    // Two rows' worth of average characters: a row of narrow ones holds more.
    const qreal average = std::max<qreal>(QFontMetricsF(m_font, m_device).averageCharWidth(), 1);
    return std::clamp<qsizetype>(qsizetype(2 * m_width / average) + 64, 256, rowReach);
}

qsizetype ViewLayout::nextCut(qsizetype start, qsizetype lineEnd)
{
    // The first row start a segment's length on from `start`, a row start itself; the
    // line's end where its last row starts before that.
    const qsizetype target = start + m_segmentLength;
    qsizetype window = 1024;
    qsizetype from = start;
    for (;;) {
        const qsizetype length = std::min(lineEnd - from, std::max(target - from, qsizetype(0)) + window);
        const QString text = m_storage->text(from, length);
        const bool complete = from + length == lineEnd;
        qsizetype at = 0;
        for (;;) {
            const qsizetype end = m_breaker.rowEnd(text, at, complete);
            if (end < 0)
                break;
            if (end >= text.size() && complete)
                return lineEnd;
            if (from + end >= target)
                return from + end;
            at = end;
        }
        // The text at hand ran out within a row: on from that row's start.
        if (at == 0)
            window *= 2;
        from += at;
    }
}

ViewLayout::Span ViewLayout::spanAt(qsizetype position)
{
    const qsizetype line = m_storage->lineAt(position);
    const qsizetype lineStart = m_storage->lineStart(line);
    const qsizetype lineEnd = m_storage->lineEnd(line);
    if (lineEnd - lineStart <= m_segmentLength)
        return {lineStart, lineEnd, true, lineStart};
    // On from the last cut known in this line, or from its start.
    qsizetype start = lineStart;
    if (auto after = m_cuts.upper_bound(position); after != m_cuts.begin()) {
        const auto cut = std::prev(after);
        if (cut->first >= lineStart) {
            if (position < cut->second || cut->second == lineEnd)
                return {cut->first, cut->second, cut->second == lineEnd, lineStart};
            start = cut->second;
        }
    }
    for (;;) {
        const qsizetype end = nextCut(start, lineEnd);
        m_cuts.emplace(start, end);
        if (position < end || end == lineEnd)
            return {start, end, end == lineEnd, lineStart};
        start = end;
    }
}

bool ViewLayout::rowsKnownNear(qsizetype position) const
{
    const qsizetype line = m_storage->lineAt(position);
    const qsizetype lineStart = m_storage->lineStart(line);
    qsizetype known = lineStart;
    if (auto after = m_cuts.upper_bound(position); after != m_cuts.begin() && std::prev(after)->first >= lineStart)
        known = std::prev(after)->second;
    return position - known <= 4 * m_segmentLength;
}

void ViewLayout::setPreedit(qsizetype position, const QString &text, const QList<QTextLayout::FormatRange> &formats)
{
    // The segments that showed it and that will show it are laid out anew.
    for (const qsizetype at : {m_preeditPosition, position}) {
        if (at < 0)
            continue;
        auto cached = m_cache.upper_bound(at);
        if (cached != m_cache.begin() && std::prev(cached)->second->end() >= at)
            dropCached(std::prev(cached)->first);
    }
    m_preeditPosition = text.isEmpty() ? -1 : position;
    m_preedit = text;
    m_preeditFormats = formats;
}

Row ViewLayout::rowIn(const std::shared_ptr<Segment> &segment, qsizetype position) const
{
    const qsizetype offset = segment->toLayout(position - segment->start);
    int low = 0;
    int high = segment->rowCount - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (segment->layout->lineAt(middle).textStart() <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return Row{segment, low};
}

Row ViewLayout::rowAt(qsizetype position)
{
    const qsizetype size = m_storage->size();
    position = std::clamp<qsizetype>(position, 0, size);
    if (position > 0 && position < size && m_storage->at(position) == u'\n' && m_storage->at(position - 1) == u'\r')
        --position;
    return rowIn(segmentFor(spanAt(position)), position);
}

std::optional<Row> ViewLayout::next(const Row &row)
{
    const std::shared_ptr<Segment> &segment = row.segment;
    if (row.index + 1 < segment->rowCount)
        return Row{segment, row.index + 1};
    const qsizetype end = segment->end();
    if (!segment->endsLine)
        return Row{segmentFor(spanAt(end)), 0};
    const qsizetype size = m_storage->size();
    if (end >= size)
        return std::nullopt;
    const bool crLf = m_storage->at(end) == u'\r' && end + 1 < size && m_storage->at(end + 1) == u'\n';
    return Row{segmentFor(spanAt(end + (crLf ? 2 : 1))), 0};
}

std::optional<Row> ViewLayout::previous(const Row &row)
{
    if (row.index > 0)
        return Row{row.segment, row.index - 1};
    const qsizetype start = row.segment->start;
    if (start == 0)
        return std::nullopt;
    if (isLineStart(start))
        return rowAt(start - 1); // the line before's end (within its CR LF counts)
    const std::shared_ptr<Segment> before = segmentFor(spanAt(start - 1));
    return Row{before, before->rowCount - 1};
}

std::shared_ptr<Segment> ViewLayout::segmentFor(const Span &span)
{
    const auto cached = m_cache.find(span.start);
    if (cached != m_cache.end() && cached->second->end() == span.end && cached->second->endsLine == span.endsLine) {
        cached->second->used = ++m_clock;
        return cached->second;
    }
    auto segment = std::make_shared<Segment>();
    segment->start = span.start;
    const bool composing = m_preeditPosition >= span.start
        && (m_preeditPosition < span.end || (m_preeditPosition == span.end && span.endsLine));
    if (composing) {
        segment->preeditAt = int(m_preeditPosition - span.start);
        segment->preeditLength = int(m_preedit.size());
    }
    const QString text = m_storage->text(span.start, span.end - span.start);
    segment->rightToLeft = isRightToLeftLine(span, text);
    layOut(*segment, text);
    const QTextLayout &layout = *segment->layout;
    segment->rowCount = layout.lineCount();
    segment->length = span.end - span.start;
    segment->endsLine = span.endsLine;
    const QTextLine last = layout.lineAt(segment->rowCount - 1);
    segment->topMargin = span.start == 0 ? m_topMargin : 0;
    segment->height = last.y() + last.height() + segment->topMargin;
    dropCached(span.start);
    remember(segment);
    return segment;
}

bool ViewLayout::isRightToLeftLine(const Span &span, const QString &text) const
{
    // The first strong letter within reach of the line's start decides.
    constexpr qsizetype reach = 4096;
    if (span.start == span.lineStart && (text.size() >= reach || span.endsLine))
        return QStringView(text).first(std::min(text.size(), reach)).isRightToLeft();
    return m_storage->text(span.lineStart, std::min(reach, span.end - span.lineStart)).isRightToLeft();
}

void ViewLayout::layOut(Segment &segment, const QString &text) const
{
    segment.layout = std::make_unique<QTextLayout>(text, m_font, m_device);
    QTextLayout &layout = *segment.layout;
    // Every segment of a line takes the line's direction, not its own text's.
    QTextOption option = m_option;
    option.setTextDirection(segment.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    if (segment.preeditAt >= 0) {
        // Composed text pushes the text after it aside, drawn as the input method says.
        layout.setPreeditArea(segment.preeditAt, m_preedit);
        QList<QTextLayout::FormatRange> formats = m_preeditFormats;
        for (QTextLayout::FormatRange &range : formats)
            range.start += segment.preeditAt;
        layout.setFormats(formats);
    }
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

void ViewLayout::remember(const std::shared_ptr<Segment> &segment)
{
    segment->used = ++m_clock;
    m_cache[segment->start] = segment;
    m_cachedUnits += segment->length + segmentCost;
    if (m_cachedUnits <= cacheBudget)
        return;
    // Drop the least recently used until a quarter of the budget is free again.
    std::vector<std::pair<quint64, qsizetype>> byUse;
    byUse.reserve(m_cache.size());
    for (const auto &[start, cached] : m_cache)
        byUse.emplace_back(cached->used, start);
    std::sort(byUse.begin(), byUse.end());
    for (const auto &[used, start] : byUse) {
        if (m_cachedUnits <= cacheBudget * 3 / 4 || used == segment->used)
            break;
        dropCached(start);
    }
}

void ViewLayout::dropCached(qsizetype start)
{
    const auto cached = m_cache.find(start);
    if (cached == m_cache.end())
        return;
    m_cachedUnits -= cached->second->length + segmentCost;
    m_cache.erase(cached);
}

void ViewLayout::textChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    const qsizetype oldEnd = position + removed;
    const qsizetype delta = inserted - removed;
    // Cuts and layouts of the edited line from a row's reach before the edit on are gone
    // (a shortened word may fit on the row before); those of the lines after it move.
    const qsizetype reach = cutReach();
    const qsizetype keptBefore = std::max(m_storage->lineStart(m_storage->lineAt(position)), position - reach);
    const qsizetype lineEnd = m_storage->lineEnd(m_storage->lineAt(position + inserted));
    const auto later = [&](qsizetype start) { return start > oldEnd && start + delta > lineEnd; };

    std::vector<decltype(m_cuts)::node_type> moved;
    for (auto cut = m_cuts.lower_bound(keptBefore - rowReach - m_segmentLength); cut != m_cuts.end();) {
        const auto next = std::next(cut);
        if (later(cut->first))
            moved.push_back(m_cuts.extract(cut));
        else if (cut->second >= keptBefore)
            m_cuts.erase(cut);
        cut = next;
    }
    for (auto &node : moved) {
        node.key() += delta;
        node.mapped() += delta;
        m_cuts.insert(m_cuts.end(), std::move(node));
    }

    std::vector<decltype(m_cache)::node_type> shifted;
    for (auto cached = m_cache.begin(); cached != m_cache.end();) {
        const auto next = std::next(cached);
        const Segment &segment = *cached->second;
        if (later(segment.start))
            shifted.push_back(m_cache.extract(cached));
        else if (segment.end() >= keptBefore)
            dropCached(segment.start);
        cached = next;
    }
    for (auto &node : shifted) {
        node.key() += delta;
        node.mapped()->start += delta;
        m_cache.insert(m_cache.end(), std::move(node));
    }
}

} // namespace textarea
