#include "ViewLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <vector>

namespace textarea {

namespace {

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
    m_segmentLength = std::max(length, minimumSegmentLength);
    reset();
}

void ViewLayout::reset()
{
    m_cuts.clear();
    m_noMeeting.clear();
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
    return std::clamp<qsizetype>(qsizetype(2 * m_width / average) + 64, minimumCutReach, rowReach);
}

qsizetype ViewLayout::walk(qsizetype from, qsizetype lineStart, qsizetype lineEnd, qsizetype threshold)
{
    // Row by row from the row start `from` to the first row start at or past
    // `threshold` (the line's end where none is), keeping the cut of every threshold
    // passed on the way.
    const qsizetype length = m_segmentLength;
    qsizetype next = lineStart + ((from - lineStart) / length + 1) * length;
    const auto reached = [&](qsizetype start) {
        for (; next <= start && next < lineEnd; next += length)
            m_cuts[next] = start;
        return start >= threshold || start == lineEnd;
    };
    qsizetype window = 1024;
    qsizetype rowStart = from;
    QByteArray bytes;
    for (;;) {
        const auto ahead = [&] {
            return std::min({lineEnd - rowStart, std::max<qsizetype>(threshold - rowStart, 0) + window, walkPiece});
        };
        // ASCII goes by its bytes as stored, without a UTF-16 copy; the rest as text.
        qsizetype take = ahead();
        bytes.resize(0);
        m_storage->forEachPiece([&](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        }, rowStart, take);
        bool asText = bytes.size() != take;
        qsizetype at = 0;
        while (!asText) {
            const qsizetype end = m_breaker.asciiRowEnd(bytes, at);
            if (end == -1 && rowStart + take < lineEnd)
                break; // on with the bytes after these
            if (end < 0) {
                asText = true;
                break;
            }
            if (reached(rowStart + end))
                return rowStart + end;
            at = end;
        }
        if (!asText) {
            if (at == 0)
                window *= 2;
            rowStart += at;
            continue;
        }
        rowStart += at;
        take = ahead();
        const QString text = m_storage->text(rowStart, take);
        const bool complete = rowStart + take == lineEnd;
        at = 0;
        for (;;) {
            const qsizetype end = m_breaker.rowEnd(text, at, complete);
            if (end < 0)
                break;
            const qsizetype start = end >= text.size() && complete ? lineEnd : rowStart + end;
            if (reached(start))
                return start;
            at = end;
        }
        // The text at hand ran out within a row: on from that row's start.
        if (at == 0)
            window *= 2;
        rowStart += at;
    }
}

qsizetype ViewLayout::coalescedRowStart(qsizetype threshold, qsizetype lineStart, qsizetype lineEnd)
{
    if (m_noMeeting.contains(threshold))
        return -1;
    const qsizetype found = meetingRowStart(threshold, lineStart, lineEnd);
    if (found < 0)
        m_noMeeting.insert(threshold); // not tried again while the text stays the same
    return found;
}

qsizetype ViewLayout::meetingRowStart(qsizetype threshold, qsizetype lineStart, qsizetype lineEnd)
{
    // A row start of the line found without the rows before it: from a word's start q
    // some way back, the line's own row over q ends at one of the word starts the row
    // from q reaches (a row cut inside a word holds no word start). Rows laid from
    // each of them that all meet at one start meet the line's rows there too.
    const qsizetype length = m_segmentLength;
    const qsizetype from = std::max(lineStart, threshold - meetingReach);
    const QString text = m_storage->text(from, std::min(threshold + length, lineEnd) - from);
    const bool complete = from + text.size() == lineEnd;
    const auto isBlank = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\t'; };
    qsizetype q = 1;
    while (q < length && q < text.size() && !(isBlank(q - 1) && !isBlank(q)))
        ++q;
    if (q >= length || q >= text.size())
        return -1;
    const qsizetype reach = m_breaker.rowEnd(text, q, complete);
    if (reach <= q || reach >= text.size() || !isBlank(reach - 1))
        return -1; // no row end after a blank within reach: the rows may cut words anywhere
    std::vector<qsizetype> starts{q};
    for (qsizetype i = q + 1; i <= reach; ++i) {
        if (isBlank(i - 1) && !isBlank(i))
            starts.push_back(i);
    }
    while (starts.front() != starts.back()) {
        // The rows that are furthest behind go on by a row.
        const qsizetype end = m_breaker.rowEnd(text, starts.front(), complete);
        if (end < 0 || end >= text.size() || from + end >= threshold)
            return -1;
        starts.erase(starts.begin());
        starts.insert(std::lower_bound(starts.begin(), starts.end(), end), end);
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    return from + starts.front();
}

qsizetype ViewLayout::cutFor(qsizetype lineStart, qsizetype lineEnd, qsizetype index)
{
    // The first row start at or after the index-th threshold of the line.
    const qsizetype threshold = lineStart + index * m_segmentLength;
    if (index == 0)
        return lineStart;
    if (threshold >= lineEnd)
        return lineEnd;
    if (const auto known = m_cuts.find(threshold); known != m_cuts.end())
        return known->second;
    // On from the nearest row start known before it, or one found near it.
    qsizetype from = lineStart;
    for (auto known = m_cuts.lower_bound(threshold); known != m_cuts.begin();) {
        --known;
        if (known->first < lineStart)
            break;
        if (known->second < threshold) {
            from = known->second;
            break;
        }
    }
    if (threshold - from > 3 * m_segmentLength) {
        const qsizetype near = coalescedRowStart(threshold, lineStart, lineEnd);
        if (near > from && near < threshold)
            from = near;
    }
    return walk(from, lineStart, lineEnd, threshold);
}

ViewLayout::Span ViewLayout::spanAt(qsizetype position)
{
    const qsizetype line = m_storage->lineAt(position);
    const qsizetype lineStart = m_storage->lineStart(line);
    const qsizetype lineEnd = m_storage->lineEnd(line);
    if (lineEnd - lineStart <= m_segmentLength)
        return {lineStart, lineEnd, true, lineStart};
    // Between the cut at or before the position and the next one after that.
    qsizetype index = (position - lineStart) / m_segmentLength;
    qsizetype start = cutFor(lineStart, lineEnd, index);
    while (start > position || start == lineEnd) // no row starts at the line's end
        start = cutFor(lineStart, lineEnd, --index);
    qsizetype end = start;
    while (end <= start && end < lineEnd)
        end = cutFor(lineStart, lineEnd, ++index);
    return {start, end, end == lineEnd, lineStart};
}

bool ViewLayout::rowsKnownNear(qsizetype position) const
{
    const qsizetype line = m_storage->lineAt(position);
    const qsizetype lineStart = m_storage->lineStart(line);
    if (m_storage->lineEnd(line) - lineStart <= m_segmentLength)
        return true;
    const qsizetype threshold = lineStart + (position - lineStart) / m_segmentLength * m_segmentLength;
    const auto known = m_cuts.upper_bound(threshold);
    return threshold == lineStart
        || (known != m_cuts.begin() && std::prev(known)->first >= lineStart
            && threshold - std::prev(known)->first <= knownCutReach * m_segmentLength);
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

std::shared_ptr<Segment> ViewLayout::segmentAt(qsizetype position)
{
    // A laid-out segment is the text's as it stands, so one that holds the position
    // needs no looking for its line.
    if (auto cached = m_cache.upper_bound(position); cached != m_cache.begin()) {
        const std::shared_ptr<Segment> &segment = std::prev(cached)->second;
        if (position < segment->end() || (position == segment->end() && segment->endsLine)) {
            segment->used = ++m_clock;
            return segment;
        }
    }
    return segmentFor(spanAt(position));
}

Row ViewLayout::rowAt(qsizetype position)
{
    const qsizetype size = m_storage->size();
    position = std::clamp<qsizetype>(position, 0, size);
    if (position > 0 && position < size && m_storage->at(position) == u'\n' && m_storage->at(position - 1) == u'\r')
        --position;
    return rowIn(segmentAt(position), position);
}

std::optional<Row> ViewLayout::next(const Row &row)
{
    const std::shared_ptr<Segment> &segment = row.segment;
    if (row.index + 1 < segment->rowCount)
        return Row{segment, row.index + 1};
    const qsizetype end = segment->end();
    if (!segment->endsLine)
        return Row{segmentAt(end), 0};
    const qsizetype size = m_storage->size();
    if (end >= size)
        return std::nullopt;
    const bool crLf = m_storage->at(end) == u'\r' && end + 1 < size && m_storage->at(end + 1) == u'\n';
    return Row{segmentAt(end + (crLf ? 2 : 1)), 0};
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
    const std::shared_ptr<Segment> before = segmentAt(start - 1);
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
    if (span.start == span.lineStart && (text.size() >= directionReach || span.endsLine))
        return QStringView(text).first(std::min(text.size(), directionReach)).isRightToLeft();
    return m_storage->text(span.lineStart, std::min(directionReach, span.end - span.lineStart)).isRightToLeft();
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
    m_noMeeting.clear();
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
