#include "ViewLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <vector>

namespace textarea {

namespace {

// Laid-out segments kept, counted in units (an empty line counts as a few).
constexpr qsizetype cacheBudget = 200'000;
constexpr qsizetype segmentCost = 64;

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

qsizetype indexOfBreak(QStringView text)
{
    const qsizetype cr = text.indexOf(u'\r');
    const qsizetype lf = cr < 0 ? text.indexOf(u'\n') : text.first(cr).indexOf(u'\n');
    return lf >= 0 ? lf : cr;
}

} // namespace

ViewLayout::ViewLayout(const TextStorage *storage) : m_storage(storage)
{
    // A word longer than the width, and text with no break opportunity, breaks at any
    // character; left and right stay where they are in right-to-left text.
    m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

ViewLayout::~ViewLayout() = default;

void ViewLayout::setStorage(const TextStorage *storage)
{
    m_storage = storage;
    reset();
}

void ViewLayout::setFont(const QFont &font, qsizetype keep)
{
    m_font = font;
    m_rowHeight = -1;
    reset(keep);
}

void ViewLayout::setWidth(qreal width, qsizetype keep)
{
    m_width = std::max<qreal>(width, 1);
    reset(keep);
}

void ViewLayout::setAlignment(Qt::Alignment alignment, qsizetype keep)
{
    m_option.setAlignment(alignment);
    reset(keep);
}

void ViewLayout::setPaintDevice(QPaintDevice *device, qsizetype keep)
{
    m_device = device;
    m_rowHeight = -1;
    reset(keep);
}

void ViewLayout::setTopMargin(qreal margin)
{
    m_topMargin = margin;
    reset();
}

void ViewLayout::setSegmentLength(qsizetype length)
{
    m_segmentLength = std::max<qsizetype>(length, 16);
    reset();
}

void ViewLayout::reset(qsizetype keep)
{
    m_marks.clear();
    m_cache.clear();
    m_cachedUnits = 0;
    if (keep > 0 && keep < m_storage->size() && !isLineStart(keep))
        m_marks.emplace(keep, Mark::Pinned);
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

qsizetype ViewLayout::lineStartNear(qsizetype position) const
{
    // Most lines are short: look back a little, then as far as a segment chain reaches.
    for (const qsizetype reach : {qsizetype(256), 4 * m_segmentLength}) {
        const qsizetype from = std::max<qsizetype>(0, position - reach);
        const QString before = m_storage->text(from, position - from);
        for (qsizetype i = before.size() - 1; i >= 0; --i) {
            if (isBreak(before[i].unicode()))
                return from + i + 1;
        }
        if (from == 0)
            return 0;
    }
    return -1;
}

qsizetype ViewLayout::estimatedRowStart(qsizetype position, qsizetype lineStart) const
{
    // Half a row before the position, just after a space where one is near, else on a
    // character boundary; never before `lineStart` (the line's start or a bound of it).
    const qreal charWidth = std::max<qreal>(QFontMetricsF(m_font, m_device).averageCharWidth(), 1);
    const qsizetype target = std::max(lineStart, position - qsizetype(m_width / charWidth / 2));
    const qsizetype from = std::max(lineStart, target - 256);
    const QString before = m_storage->text(from, target - from);
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        if (before[i] == u' ' || before[i] == u'\t')
            return from + i + 1;
    }
    qsizetype start = target;
    while (start > lineStart && start < m_storage->size()) {
        const QChar c(m_storage->at(start));
        if (!c.isLowSurrogate() && !c.isMark())
            break;
        --start;
    }
    return start;
}

bool ViewLayout::sameLineNear(qsizetype mark, qsizetype position) const
{
    // A row start near enough to lay out from, with no break between: the line's start
    // need not be looked for.
    if (mark < 0 || position - mark > 4 * m_segmentLength)
        return false;
    return indexOfBreak(m_storage->text(mark, position - mark)) < 0;
}

Row ViewLayout::rowIn(const std::shared_ptr<Segment> &segment, qsizetype position) const
{
    const qsizetype offset = position - segment->start;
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
    auto mark = m_marks.upper_bound(position);
    qsizetype from = mark == m_marks.begin() ? -1 : std::prev(mark)->first;
    if (!sameLineNear(from, position)) {
        from = lineStartNear(position);
        if (from < 0) {
            // Far into a line that is not laid out up to here: start at an estimated row.
            from = estimatedRowStart(position, position - 4 * m_segmentLength);
            addMark(from, Mark::Pinned);
        }
    }
    std::shared_ptr<Segment> segment = segmentFrom(from);
    while (!segment->endsLine && position >= segment->end())
        segment = segmentFrom(segment->end());
    return rowIn(segment, position);
}

std::optional<Row> ViewLayout::next(const Row &row)
{
    const std::shared_ptr<Segment> &segment = row.segment;
    if (row.index + 1 < segment->rowCount)
        return Row{segment, row.index + 1};
    if (!segment->endsLine)
        return Row{segmentFrom(segment->end()), 0};
    const qsizetype end = segment->end();
    const qsizetype size = m_storage->size();
    if (end >= size)
        return std::nullopt;
    const bool crLf = m_storage->at(end) == u'\r' && end + 1 < size && m_storage->at(end + 1) == u'\n';
    return Row{segmentFrom(end + (crLf ? 2 : 1)), 0};
}

std::optional<Row> ViewLayout::previous(const Row &row)
{
    if (row.index > 0)
        return Row{row.segment, row.index - 1};
    const qsizetype start = row.segment->start;
    if (start == 0)
        return std::nullopt;
    if (isLineStart(start)) {
        qsizetype lineEnd = start - 1;
        if (lineEnd > 0 && m_storage->at(lineEnd) == u'\n' && m_storage->at(lineEnd - 1) == u'\r')
            --lineEnd;
        return rowAt(lineEnd);
    }
    // The row is shown: its start stays a row start while the rows before it are found.
    auto mark = m_marks.find(start);
    if (mark == m_marks.end())
        addMark(start, Mark::Pinned);
    else if (mark->second == Mark::Unverified)
        mark->second = Mark::Pinned;

    auto before = m_marks.lower_bound(start);
    qsizetype from = before == m_marks.begin() ? -1 : std::prev(before)->first;
    if (!sameLineNear(from, start)) {
        from = lineStartNear(start);
        if (from < 0) {
            // As far back as one segment reaches, so seams at estimated starts are few.
            from = estimatedRowStart(start - m_segmentLength * 3 / 4, start - 4 * m_segmentLength);
            addMark(from, Mark::Pinned);
        }
    }
    std::shared_ptr<Segment> segment = segmentFrom(from);
    while (!segment->endsLine && segment->end() < start)
        segment = segmentFrom(segment->end());
    if (segment->end() == start)
        return Row{segment, segment->rowCount - 1};
    return rowIn(segment, start - 1);
}

std::shared_ptr<Segment> ViewLayout::segmentFrom(qsizetype start)
{
    const auto cached = m_cache.find(start);
    if (cached != m_cache.end()) {
        cached->second->used = ++m_clock;
        return cached->second;
    }
    std::shared_ptr<Segment> segment = build(start);
    remember(segment);
    return segment;
}

std::shared_ptr<Segment> ViewLayout::build(qsizetype start)
{
    qsizetype window = m_segmentLength;
    for (;;) {
        // The text from the start to its line's end, `window` units at most.
        QString text;
        bool endsLine = false;
        for (qsizetype want = std::min<qsizetype>(256, window);; want = window) {
            text = m_storage->text(start, want + 1);
            const qsizetype lineBreak = indexOfBreak(text);
            if (lineBreak >= 0) {
                text.truncate(lineBreak);
                endsLine = true;
                break;
            }
            if (text.size() <= want) {
                endsLine = true;
                break;
            }
            if (want >= window) {
                text.truncate(window);
                if (text.back().isHighSurrogate())
                    text.chop(1);
                break;
            }
        }

        // A row start known within reach ends the segment there; one left unchecked by
        // an edit is checked against the rows laid out now.
        qsizetype limit = text.size();
        bool forced = false;
        std::vector<qsizetype> unchecked;
        std::vector<qsizetype> stale;
        for (auto mark = m_marks.upper_bound(start); mark != m_marks.end(); ++mark) {
            const qsizetype offset = mark->first - start;
            if (offset > limit)
                break;
            if (offset == limit && endsLine) {
                stale.push_back(mark->first); // a row cannot start at its line's end
                break;
            }
            // After a row start in doubt, the ones found from it are in doubt too.
            if (mark->second == Mark::Unverified || (!unchecked.empty() && mark->second == Mark::Verified)) {
                unchecked.push_back(mark->first);
                continue;
            }
            limit = offset;
            forced = true;
            break;
        }
        for (const qsizetype position : stale)
            eraseMark(position);
        if (forced) {
            text.truncate(limit);
            endsLine = false;
        }

        auto segment = std::make_shared<Segment>();
        segment->start = start;
        layOut(*segment, text);
        const QTextLayout &layout = *segment->layout;
        const int lines = layout.lineCount();
        int keep = lines;
        if (!forced && !endsLine) {
            if (lines < 2) {
                window *= 2; // one row holds the whole window: lay out more
                continue;
            }
            keep = lines - 1; // the last row may be cut short by the window
        }

        bool matched = false;
        const qsizetype naturalEnd = keep < lines ? layout.lineAt(keep).textStart() : text.size();
        for (const qsizetype position : unchecked) {
            const qsizetype offset = position - start;
            if (offset > naturalEnd)
                break; // for the next segment to check
            int row = 1;
            while (row < lines && layout.lineAt(row).textStart() < offset)
                ++row;
            if (row < lines && layout.lineAt(row).textStart() == offset) {
                keep = row;
                matched = true;
                m_marks[position] = Mark::Verified;
                break;
            }
            eraseMark(position);
        }

        segment->rowCount = keep;
        segment->length = keep < lines ? layout.lineAt(keep).textStart() : text.size();
        segment->endsLine = endsLine && keep == lines;
        const QTextLine last = layout.lineAt(keep - 1);
        segment->topMargin = start == 0 ? m_topMargin : 0;
        segment->height = last.y() + last.height() + segment->topMargin;
        if (!segment->endsLine && !matched && !forced) {
            // A row start found by laying out from a known one: the next segment's start.
            const qsizetype end = segment->end();
            addMark(end, Mark::Verified);
            auto after = m_marks.upper_bound(end);
            if (after != m_marks.end() && after->second == Mark::Verified)
                after->second = Mark::Unverified;
        }
        return segment;
    }
}

void ViewLayout::layOut(Segment &segment, const QString &text) const
{
    segment.layout = std::make_unique<QTextLayout>(text, m_font, m_device);
    QTextLayout &layout = *segment.layout;
    layout.setTextOption(m_option);
    layout.setCacheEnabled(true);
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

void ViewLayout::addMark(qsizetype position, Mark mark)
{
    m_marks[position] = mark;
}

void ViewLayout::eraseMark(qsizetype position)
{
    m_marks.erase(position);
    dropCached(position);
}

void ViewLayout::textChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    const qsizetype oldEnd = position + removed;
    const qsizetype delta = inserted - removed;

    // The row before the one edited may change too (a shortened word fits on it), so
    // an edit in a segment's first row lays out the segment before it again.
    auto after = m_marks.upper_bound(position);
    if (after != m_marks.begin()) {
        const auto mark = std::prev(after);
        const qsizetype start = mark->first;
        bool firstRow = true;
        if (const auto cached = m_cache.find(start); cached != m_cache.end())
            firstRow = position - start <= cached->second->layout->lineAt(0).textLength();
        if (firstRow && mark->second != Mark::Pinned) {
            m_marks.erase(mark);
            dropCached(start);
            // The segment that ended there ends elsewhere now.
            auto previous = m_cache.lower_bound(start);
            if (previous != m_cache.begin() && std::prev(previous)->second->end() == start)
                dropCached(std::prev(previous)->first);
        }
    }

    // Marks in the removed text go; the ones after it move with their characters, and a
    // row start kept at the edit's place stays before the characters it started.
    std::vector<decltype(m_marks)::node_type> moved;
    for (auto mark = m_marks.upper_bound(position); mark != m_marks.end();) {
        const auto next = std::next(mark);
        if (mark->first <= oldEnd)
            m_marks.erase(mark);
        else
            moved.push_back(m_marks.extract(mark));
        mark = next;
    }
    if (removed == 0 && inserted > 0) {
        const auto here = m_marks.find(position);
        if (here != m_marks.end() && here->second == Mark::Pinned)
            moved.insert(moved.begin(), m_marks.extract(here));
    }
    bool first = true;
    for (auto &node : moved) {
        node.key() += delta;
        if (first && node.mapped() == Mark::Verified)
            node.mapped() = Mark::Unverified; // the rows before it changed
        first = false;
        m_marks.insert(m_marks.end(), std::move(node));
    }
    // A row start that now follows a break is a line start, known without a mark.
    if (auto mark = m_marks.lower_bound(position); mark != m_marks.end()
        && mark->first <= position + inserted + 1 && isLineStart(mark->first))
        m_marks.erase(mark);

    // Laid-out segments the edit touches go; the ones after it move.
    std::vector<decltype(m_cache)::node_type> shifted;
    for (auto cached = m_cache.begin(); cached != m_cache.end();) {
        const auto next = std::next(cached);
        const Segment &segment = *cached->second;
        if (segment.start > oldEnd)
            shifted.push_back(m_cache.extract(cached));
        else if (segment.end() >= position)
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
