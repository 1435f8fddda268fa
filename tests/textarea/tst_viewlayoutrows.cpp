/*
 * Replays the same caret moves in three ways and requires them to end at the same position: as key
 * presses on a shown TextView, on a Caret over the view's own rows, and on a second Caret over
 * WholeLineRows. The reference lays out each line in one piece with QTextLayout, given the view's
 * font, device, wrap width, alignment and top margin, so a difference points at how rows are found
 * and not at the metrics. The data function supplies alignment, segment length and key sequence,
 * and the test then tries them from the possible caret positions of one mixed text.
 */
#include "textarea/Caret.h"
#include "textarea/TextPositions.h"
#include "textarea/TextView.h"
#include "textarea/ViewLayoutRows.h"

#include <QTextLayout>
#include <QtTest>

#include <deque>

using namespace textarea;
using namespace Qt::StringLiterals;

namespace {

// The rows of each line as one layout of the whole line gives them: the reference the
// view's rows, laid out a segment at a time, are held to.
class WholeLineRows : public RowLayout
{
public:
    // Lays out the text once, here; the rows do not follow later edits or a change of width, so
    // the text and the view must stay as they are while the object is used.
    WholeLineRows(const TextStorage &text, const QFont &font, QPaintDevice *device, qreal width,
                  Qt::Alignment alignment, qreal topMargin, std::function<qreal()> pageHeight)
        : m_pageHeight(std::move(pageHeight))
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(alignment);
        for (qsizetype line = 0; line < text.lineCount(); ++line) {
            const qsizetype start = text.lineStart(line);
            // The rows keep pointers to these layouts. A deque leaves its elements in place when
            // it grows at the end, where a vector would move them and leave the pointers dangling.
            QTextLayout &layout = m_layouts.emplace_back(text.text(start, text.lineEnd(line) - start), font, device);
            layout.setTextOption(option);
            layout.beginLayout();
            // Even an empty line yields one row, as QTextLayout gives a valid first line for empty
            // text.
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
                // The width decides how much text the row takes, so it must be set before the next
                // createLine() call.
                row.setLineWidth(width);
                m_rows.push_back({&layout, row.lineNumber(), start});
            }
            layout.endLayout();
            // Relies on the line having added at least one row; otherwise the flag would land on
            // the previous line's row.
            m_rows.back().lastOfLine = true;
        }
        m_topMargin = topMargin;
    }

    RowSpan rowAt(qsizetype position) override
    {
        // The last row that starts at or before the position: a line's end and its
        // break belong to its last row, since the next line starts after the break.
        int found = 0;
        // With rows starting at 0, 20 and 40, position 39 gives the second row and position 40 the
        // third.
        while (found + 1 < int(m_rows.size()) && m_rows[found + 1].start() <= position)
            ++found;
        return span(found);
    }
    std::optional<RowSpan> rowAfter(const RowSpan &row) override
    {
        return row.index + 1 < int(m_rows.size()) ? std::optional(span(row.index + 1)) : std::nullopt;
    }
    std::optional<RowSpan> rowBefore(const RowSpan &row) override
    {
        return row.index > 0 ? std::optional(span(row.index - 1)) : std::nullopt;
    }
    qreal xOf(const RowSpan &row, qsizetype position) override
    {
        // The layout counts from the start of its line, not of the row or the document, so the
        // line's start is taken off here and added back in positionAt().
        return line(row).cursorToX(int(position - m_rows[row.index].lineStart));
    }
    qsizetype positionAt(const RowSpan &row, qreal x) override
    {
        return m_rows[row.index].lineStart + line(row).xToCursor(x);
    }
    qreal height(const RowSpan &row) override
    {
        // The top margin counts as part of the first row, so page moves that sum row heights stop
        // at the same row as in the view.
        return line(row).height() + (row.index == 0 ? m_topMargin : 0);
    }
    qreal pageHeight() override { return m_pageHeight(); }

private:
    struct Shown
    {
        QTextLayout *layout;
        int line;
        qsizetype lineStart;
        bool lastOfLine = false;
        // textStart() is relative to the line's layout; adding lineStart makes it a document
        // position.
        qsizetype start() const { return lineStart + layout->lineAt(line).textStart(); }
    };

    RowSpan span(int index) const
    {
        const Shown &row = m_rows[index];
        const QTextLine shown = row.layout->lineAt(row.line);
        // The index is what the other methods look the row up by, so a span must go back to the
        // object that made it.
        return {row.start(), shown.textLength(), row.lastOfLine, nullptr, index};
    }
    QTextLine line(const RowSpan &row) const { return m_rows[row.index].layout->lineAt(m_rows[row.index].line); }

    std::deque<QTextLayout> m_layouts;
    std::vector<Shown> m_rows;
    qreal m_topMargin = 0;
    std::function<qreal()> m_pageHeight;
};

} // namespace

// The view's keys by row and page go where a caret over one layout of each whole line
// goes, and where the caret goes over the view's own rows.
class tst_ViewLayoutRows : public QObject
{
    Q_OBJECT

private slots:
    void caretMovesByRowMatchTheViewsKeys_data();
    void caretMovesByRowMatchTheViewsKeys();
};

// Three layouts with eight key sequences each make 24 cases. The longer sequences pass through
// short and empty rows, where a column that was not remembered would be lost.
void tst_ViewLayoutRows::caretMovesByRowMatchTheViewsKeys_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<qsizetype>("segmentLength"); // 0: as the view lays out
    QTest::addColumn<QList<int>>("keys");
    const QList<int> down{Qt::Key_Down}, up{Qt::Key_Up}, home{Qt::Key_Home}, end{Qt::Key_End};
    for (const auto &[alignment, segmentLength, side] :
         {std::tuple(0, qsizetype(0), " on the left"), std::tuple(2, qsizetype(0), " centred"),
          std::tuple(0, qsizetype(40), " in segments of 40 units")}) {
        QTest::newRow(QByteArray("Down") + side) << alignment << segmentLength << down;
        QTest::newRow(QByteArray("Up") + side) << alignment << segmentLength << up;
        QTest::newRow(QByteArray("Home") + side) << alignment << segmentLength << home;
        QTest::newRow(QByteArray("End") + side) << alignment << segmentLength << end;
        QTest::newRow(QByteArray("PageDown") + side) << alignment << segmentLength << QList<int>{Qt::Key_PageDown};
        QTest::newRow(QByteArray("PageUp") + side) << alignment << segmentLength << QList<int>{Qt::Key_PageUp};
        QTest::newRow(QByteArray("Down, Down, Up keep the column") + side)
            << alignment << segmentLength << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up};
        QTest::newRow(QByteArray("Down, PageDown keep the column") + side)
            << alignment << segmentLength << QList<int>{Qt::Key_Down, Qt::Key_PageDown};
    }
}

void tst_ViewLayoutRows::caretMovesByRowMatchTheViewsKeys()
{
    QFETCH(int, alignment);
    QFETCH(qsizetype, segmentLength);
    QFETCH(QList<int>, keys);
    TextView view;
    view.resize(260, 120);
    view.show();
    // Wrapping and page height depend on the viewport's size, so the window has to be up before
    // anything is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setAlignment(alignment);
    if (segmentLength > 0)
        view.rowLayout().setSegmentLength(segmentLength);
    // Wrapped words, a run with no break opportunity, short and empty lines, a pair.
    const QString hex = u"0123456789abcdef"_s.repeated(6);
    // Mixes both kinds of line break and a character of two UTF-16 units, so that some offsets are
    // no caret position.
    view.document()->setText(u"The quick brown fox jumps over the lazy dog again and again\r\nab\r\n\r\n"_s + hex
                             + u"\r\nx 😀 y\nend of the text, which wraps once more at the edge"_s);

    ViewLayout &layout = view.rowLayout();
    // A page is the viewport less one row, but at least one row: rows of 16 in a viewport of 120
    // give 104, and in a viewport of 20 give 16 rather than 4.
    ViewLayoutRows rows(layout, [&] {
        return std::max(layout.rowHeight(), view.viewport()->height() - layout.rowHeight());
    });
    Caret caret(view.document(), &rows);
    const TextStorage &text = view.document()->storage();
    const auto pageHeight = [&] { return std::max(layout.rowHeight(), view.viewport()->height() - layout.rowHeight()); };
    const Row first = layout.rowAt(0);
    // Indexed by the view's alignment number: 0 is left, 1 right and 2 centred.
    const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                        Qt::AlignHCenter};
    WholeLineRows whole(text, view.font(), view.viewport(), view.wrapWidth(), alignments[alignment],
                        first.height() - first.line().height(), pageHeight);
    Caret reference(view.document(), &whole);
    const auto move = [](int key) {
        switch (key) {
        case Qt::Key_Down: return Caret::Move::NextRow;
        case Qt::Key_Up: return Caret::Move::PreviousRow;
        case Qt::Key_Home: return Caret::Move::RowStart;
        case Qt::Key_End: return Caret::Move::RowEnd;
        case Qt::Key_PageDown: return Caret::Move::NextPage;
        default: return Caret::Move::PreviousPage;
        }
    };
    int tried = 0;
    for (qsizetype start = 0; start <= text.size(); ++start) {
        // Skips offsets that snapping would move, such as the middle of a surrogate pair.
        if (snapped(text, start) != start)
            continue;
        // All three start afresh from the same place; setSelection() also drops the column the
        // carets kept from the round before.
        view.setCaretPosition(start);
        caret.setSelection(start, start);
        reference.setSelection(start, start);
        // Positions are compared after the whole sequence, so a column kept from one key to the
        // next is part of the result.
        for (int key : keys) {
            QTest::keyClick(&view, Qt::Key(key));
            caret.move(move(key));
            reference.move(move(key));
        }
        QVERIFY2(reference.position() == view.caretPosition(),
                 qPrintable(u"from %1: over whole lines at %2, the view at %3"_s.arg(start).arg(reference.position()).arg(
                     view.caretPosition())));
        QVERIFY2(caret.position() == view.caretPosition(),
                 qPrintable(u"from %1: the caret at %2, the view at %3"_s.arg(start).arg(caret.position()).arg(
                     view.caretPosition())));
        ++tried;
    }
    // Guards against a loop that skipped nearly everything. The string has 222 UTF-16 units, hence
    // 223 offsets, of which a few are skipped.
    QVERIFY(tried > 200);
}

QTEST_MAIN(tst_ViewLayoutRows)
#include "tst_viewlayoutrows.moc"
