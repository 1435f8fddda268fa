/*
 * Answers row questions by turning a RowSpan back into the layout's Row, asking the ViewLayout or
 * the row's QTextLine, and wrapping any row that comes back as a span again. A span carries its
 * segment as an untyped shared handle, so stepping through rows need not look up the starting row
 * each time.
 */
#include "ViewLayoutRows.h"

namespace textarea {

ViewLayoutRows::ViewLayoutRows(ViewLayout &layout, std::function<qreal()> pageHeight)
    : m_layout(layout), m_pageHeight(std::move(pageHeight))
{
}

RowSpan ViewLayoutRows::span(const Row &row)
{
    // The handle shares ownership of the segment, so the span's row can still be read after the
    // layout drops that segment from its cache.
    return {row.start(), row.length(), row.isLastOfLine(), row.segment, row.index};
}

Row ViewLayoutRows::row(const RowSpan &span)
{
    // A span this adapter made holds its row's segment; any other is looked up.
    if (auto segment = std::static_pointer_cast<Segment>(std::const_pointer_cast<void>(span.handle)))
        return {std::move(segment), span.index};
    return m_layout.rowAt(span.start);
}

RowSpan ViewLayoutRows::rowAt(qsizetype position)
{
    return span(m_layout.rowAt(position));
}

std::optional<RowSpan> ViewLayoutRows::rowAfter(const RowSpan &row)
{
    const std::optional<Row> next = m_layout.next(this->row(row));
    return next ? std::optional(span(*next)) : std::nullopt;
}

std::optional<RowSpan> ViewLayoutRows::rowBefore(const RowSpan &row)
{
    const std::optional<Row> previous = m_layout.previous(this->row(row));
    return previous ? std::optional(span(*previous)) : std::nullopt;
}

qreal ViewLayoutRows::xOf(const RowSpan &span, qsizetype position)
{
    const Row shown = row(span);
    return shown.line().cursorToX(int(position - shown.segment->start));
}

qsizetype ViewLayoutRows::positionAt(const RowSpan &span, qreal x)
{
    const Row shown = row(span);
    return shown.segment->start + shown.line().xToCursor(x);
}

qreal ViewLayoutRows::height(const RowSpan &span)
{
    return row(span).height();
}

} // namespace textarea
