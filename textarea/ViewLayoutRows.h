#pragma once

#include "RowLayout.h"
#include "ViewLayout.h"

#include <functional>

namespace textarea {

// The rows of a ViewLayout as the caret asks for them. x counts from the rows' left
// edge, as the layout draws them (alignment included); the page's height comes from
// the view, which knows how tall it is.
class ViewLayoutRows : public RowLayout
{
public:
    ViewLayoutRows(ViewLayout &layout, std::function<qreal()> pageHeight);

    RowSpan rowAt(qsizetype position) override;
    std::optional<RowSpan> rowAfter(const RowSpan &row) override;
    std::optional<RowSpan> rowBefore(const RowSpan &row) override;
    qreal xOf(const RowSpan &row, qsizetype position) override;
    qsizetype positionAt(const RowSpan &row, qreal x) override;
    qreal height(const RowSpan &row) override;
    qreal pageHeight() override { return m_pageHeight(); }

private:
    static RowSpan span(const Row &row);
    Row row(const RowSpan &span);

    ViewLayout &m_layout;
    std::function<qreal()> m_pageHeight;
};

} // namespace textarea
