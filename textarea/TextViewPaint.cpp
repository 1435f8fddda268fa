// The view's painting: the rows shown, the selection, the caret and composed text.

#include "TextView.h"

#include "TextPositions.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextCharFormat>

namespace textarea {

// Paints from the bottom up: each segment's text with its selection, then the drop caret, then the
// text caret. What comes later lies on top, so the order matters. The early returns near the end
// skip caret drawing only, so anything that must show without focus has to come before them.
void TextView::paintEvent(QPaintEvent *event)
{
    if (m_barDirty)
        updateScrollBar();
    QPainter painter(viewport());
    const QPalette colors = palette();
    painter.setPen(colors.color(QPalette::Text));
    const std::vector<ShownRow> &shown = shownRows();
    const qsizetype selectionFrom = selectionStart();
    const qsizetype selectionTo = selectionEnd();
    QTextCharFormat selected;
    selected.setBackground(colors.brush(QPalette::Highlight));
    selected.setForeground(colors.brush(QPalette::HighlightedText));
    const QRectF exposed = event->rect();
    const qreal left = leftMargin();

    for (size_t first = 0; first < shown.size();) {
        // The rows shown of one segment, drawn by its layout at once.
        size_t last = first;
        // Rows are grouped by segment identity, which relies on a segment's rows standing next to
        // each other. Rows of segments A, A, A, B give the runs 0 to 2 and 3 to 3.
        while (last + 1 < shown.size() && shown[last + 1].row.segment == shown[first].row.segment)
            ++last;
        const Segment &segment = *shown[first].row.segment;
        // Where the layout's own y of 0 falls in the viewport. The first row shown need not be the
        // segment's first: if its line lies at 40 in the layout and its text belongs at 0, the
        // layout is drawn from -40.
        const qreal top = shown[first].y + shown[first].row.textTop() - shown[first].row.line().y();
        const qreal from = std::max(shown[first].y, exposed.top());
        const qreal to = std::min(shown[last].y + shown[last].row.height(), exposed.bottom() + 1);
        if (to > from) {
            QList<QTextLayout::FormatRange> selections;
            // Strict comparisons leave out a selection that only touches the segment's edge, so no
            // empty range is made.
            if (selectionTo > segment.start && selectionFrom < segment.end()) {
                QTextLayout::FormatRange range;
                range.start = segment.toLayout(std::max(selectionFrom, segment.start) - segment.start);
                // Both ends are converted to layout offsets before subtracting, as composed text
                // can shift them differently. With a segment from 100 to 112 and a selection from
                // 105 to 120, the offsets to convert are 5 and 12.
                range.length = segment.toLayout(std::min(selectionTo, segment.end()) - segment.start) - range.start;
                range.format = selected;
                selections.append(range);
            }
            const QRectF clip(exposed.left(), from, exposed.width(), to - from);
            painter.save();
            painter.setClipRect(clip);
            // The layout picks its lines by this rectangle. Its bottom is a hair short, so that a
            // row which only starts at the band's lower edge is not picked.
            segment.layout->draw(&painter, QPointF(left, top), selections, clip.adjusted(0, 0, 0, -0.01));
            painter.restore();
            // A selected line break shows as a space's width after its line: past the
            // row's last glyph in the line's direction, so it covers none.
            const Row &end = shown[last].row;
            // The selection must hold the position of the break itself. For a row ending at 12, a
            // selection from 5 to 12 shows no mark, while one from 12 to 13 does.
            if (end.isLastOfLine() && selectionFrom <= end.end() && selectionTo > end.end()) {
                const qreal width = QFontMetricsF(font(), viewport()).horizontalAdvance(u' ');
                const QRectF drawn = end.line().naturalTextRect();
                const qreal atEnd = caretX(end, end.end());
                const qreal x = segment.rightToLeft ? std::min(atEnd, drawn.left()) - width
                                                    : std::max(atEnd, drawn.right());
                painter.fillRect(QRectF(left + x, shown[last].y + end.textTop(), width, end.line().height()),
                                 colors.brush(QPalette::Highlight));
            }
        }
        first = last + 1;
    }

    // A negative position means that there is no drop caret. It is drawn whether or not the view
    // has focus.
    if (m_dropCaret >= 0) {
        const QRectF at = caretRect(m_dropCaret);
        if (!at.isNull())
            painter.fillRect(at, colors.brush(QPalette::Text));
    }
    if (!hasFocus() || !m_caretShown)
        return;
    const qsizetype position = m_cursor.position();
    QRectF caret = caretRect(position);
    if (caret.isNull())
        return;
    if (!m_preedit.isEmpty()) {
        // Within text being composed: the input method's caret, if it shows one.
        if (m_preeditCaretShown)
            painter.fillRect(caret, colors.brush(QPalette::Text));
        return;
    }
    const TextStorage &text = m_document->storage();
    if (overwriteMode() && !hasSelection() && position < text.size() && text.at(position) != u'\r'
        && text.at(position) != u'\n') {
        // Overwriting: a box over the character that the next key replaces.
        const QRectF next = caretRect(nextCharacter(text, position));
        // The box needs the next character's edge on the same row and further right. At the end of
        // a wrapped row or in right-to-left text this fails, and the plain caret below is drawn.
        if (!next.isNull() && next.top() == caret.top() && next.left() > caret.left()) {
            caret.setRight(next.left());
            painter.save();
            // Exclusive-or with white inverts the pixels, so the character stays readable under
            // the box. The mode is restored so that it affects nothing else.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(caret, Qt::white);
            painter.restore();
            return;
        }
    }
    painter.fillRect(caret, colors.brush(QPalette::Text));
}

} // namespace textarea
