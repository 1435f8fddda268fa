#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

namespace textarea {

// A visual row as the caret sees it: the units it shows, and whether its line ends
// with it (a wrapped row's end is the next row's start).
struct RowSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool lastOfLine = true;
    // What the layout finds the row by again, without a search; the caret never looks
    // into it.
    std::shared_ptr<const void> handle;
    int index = 0;

    qsizetype end() const { return start + length; }
};

// What the caret's moves by row and by page ask of the layout that draws the rows.
// Positions count UTF-16 units; x is in pixels from the rows' left edge, as drawn. A
// row handed out is good until the text or the layout changes.
class RowLayout
{
public:
    virtual ~RowLayout() = default;

    /// The row that shows `position`: the one it starts or lies in, or the last row of
    /// its line for the line's end (a position within a CR LF counts as the line end).
    virtual RowSpan rowAt(qsizetype position) = 0;
    /// The row after `row`, or none after the text's last row.
    virtual std::optional<RowSpan> rowAfter(const RowSpan &row) = 0;
    /// The row before `row`, or none before the text's first row.
    virtual std::optional<RowSpan> rowBefore(const RowSpan &row) = 0;
    /// Where the caret is drawn for `position`, which lies in `row` (its end included).
    virtual qreal xOf(const RowSpan &row, qsizetype position) = 0;
    /// The position in `row` nearest to `x`, from its start to its end, both included.
    virtual qsizetype positionAt(const RowSpan &row, qreal x) = 0;
    /// How tall `row` is drawn, in pixels.
    virtual qreal height(const RowSpan &row) = 0;
    /// How far a page key moves, in pixels: the view's height less a row.
    virtual qreal pageHeight() = 0;
};

} // namespace textarea
