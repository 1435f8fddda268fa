#pragma once

#include "RowBreaker.h"
#include "TextStorage.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QPaintDevice;

namespace textarea {

// A piece of one logical line laid out at once: from a row start to the next segment's
// start (or the line's end), a few thousand units.
struct Segment
{
    qsizetype start = 0;
    qsizetype length = 0;  // the units its rows cover
    bool endsLine = false; // its last row ends where the line does (a break or the text's end)
    int rowCount = 0;
    qreal height = 0;
    qreal topMargin = 0;   // room above the text's first row
    std::unique_ptr<QTextLayout> layout;
    quint64 used = 0;
    // Text an input method is composing, laid out at this offset but not in the text.
    int preeditAt = -1;
    int preeditLength = 0;
    bool rightToLeft = false; // its line's direction, which its first strong letter sets

    qsizetype end() const { return start + length; }
    /// An offset in the text to one in the layout, and back (within the composed text
    /// is at its place).
    int toLayout(qsizetype offset) const
    {
        return int(preeditAt >= 0 && offset > preeditAt ? offset + preeditLength : offset);
    }
    qsizetype fromLayout(int index) const
    {
        if (preeditAt < 0 || index <= preeditAt)
            return index;
        return std::max<qsizetype>(preeditAt, index - preeditLength);
    }
};

// One visual row: a line of a segment's layout.
struct Row
{
    std::shared_ptr<Segment> segment;
    int index = 0;

    QTextLine line() const { return segment->layout->lineAt(index); }
    qsizetype start() const { return segment->start + segment->fromLayout(line().textStart()); }
    qsizetype end() const
    {
        const QTextLine shown = line();
        return segment->start + segment->fromLayout(shown.textStart() + shown.textLength());
    }
    qsizetype length() const { return end() - start(); }
    /// Where `position` (clamped to the row) is drawn, `extra` units into the layout
    /// past it (into composed text).
    qreal xOf(qsizetype position, int extra = 0) const
    {
        const qsizetype offset = std::clamp(position, start(), end()) - segment->start;
        return line().cursorToX(segment->toLayout(offset) + extra);
    }
    /// The position nearest to `x`.
    qsizetype positionAt(qreal x) const { return segment->start + segment->fromLayout(line().xToCursor(x)); }
    /// The row's height, with the room above it for the text's first row.
    qreal height() const { return line().height() + textTop(); }
    /// Where the row's text begins below its top.
    qreal textTop() const { return index == 0 ? segment->topMargin : 0; }
    bool isLastOfLine() const { return segment->endsLine && index == segment->rowCount - 1; }
    bool operator==(const Row &other) const { return segment == other.segment && index == other.index; }
};

// The visual rows of a text, laid out on demand and never all at once. A line up to a
// segment long is one segment. A longer one is cut into segments at row starts of the
// whole line: the first row start at or past each multiple of the segment length from
// the line's start, found by RowBreaker from a row start known before it, the line's
// start or one found near (where rows from every word start around meet). So every row
// is one that a layout of the whole line gives, and where a row starts depends on the
// text alone, however the view got there. Each segment is laid out by QTextLayout.
class ViewLayout
{
public:
    explicit ViewLayout(const TextStorage *storage);
    ~ViewLayout();

    void setStorage(const TextStorage *storage);
    void setFont(const QFont &font);
    void setWidth(qreal width);
    void setAlignment(Qt::Alignment alignment);
    void setPaintDevice(QPaintDevice *device);
    /// Room above the first row of the text.
    void setTopMargin(qreal margin);
    /// Forgets every layout and every cut.
    void reset();

    const QFont &font() const { return m_font; }
    qreal width() const { return m_width; }
    /// The height of a row of the font, for what is not laid out yet.
    qreal rowHeight() const;

    /// The row that shows `position`: the one it starts or lies in, or the last row of
    /// its line for the line's end (a position within a CR LF counts as the line end).
    Row rowAt(qsizetype position);
    std::optional<Row> next(const Row &row);
    std::optional<Row> previous(const Row &row);

    /// Lays out `text` at `position` as an input method's composed text, drawn with
    /// `formats` (offsets within it); an empty text ends it.
    void setPreedit(qsizetype position, const QString &text, const QList<QTextLayout::FormatRange> &formats);

    /// Whether rows near `position` are known, so the rows there are found without
    /// looking for row starts far into a long line.
    bool rowsKnownNear(qsizetype position) const;

    /// The text changed as TextDocument::changed says; the storage has the new text.
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);

    /// The most units laid out at once, about (tests use small ones to see the seams).
    qsizetype segmentLength() const { return m_segmentLength; }
    void setSegmentLength(qsizetype length);

    // What the layout is tuned by. A segment is laid out whole on every key in it, so
    // it is short, but longer than any row.
    static constexpr qsizetype defaultSegmentLength = 1000;
    static constexpr qsizetype minimumSegmentLength = 256;
    // Laid-out segments kept, counted in units (an empty line counts as segmentCost).
    static constexpr qsizetype cacheBudget = 200'000;
    static constexpr qsizetype segmentCost = 64;
    // How far back from a cut rows are laid from every word start around until they
    // meet: wide rows of short words take a few hundred rows to.
    static constexpr qsizetype meetingReach = 65536;
    // The most text the row starts are looked for in at once.
    static constexpr qsizetype walkPiece = 256 * 1024;
    // How far past a row start the text may decide it: at least, and at most.
    static constexpr qsizetype minimumCutReach = 256;
    static constexpr qsizetype rowReach = 4096;
    // A cut this many segments before a place lets the rows there be found at once.
    static constexpr qsizetype knownCutReach = 4;
    // How far into a line its first strong letter, which sets its direction, is looked for.
    static constexpr qsizetype directionReach = 4096;

private:
    struct Span
    {
        qsizetype start;
        qsizetype end;
        bool endsLine;
        qsizetype lineStart;
    };

    Span spanAt(qsizetype position);
    std::shared_ptr<Segment> segmentAt(qsizetype position);
    qsizetype walk(qsizetype from, qsizetype lineStart, qsizetype lineEnd, qsizetype threshold);
    qsizetype coalescedRowStart(qsizetype threshold, qsizetype lineStart, qsizetype lineEnd);
    qsizetype meetingRowStart(qsizetype threshold, qsizetype lineStart, qsizetype lineEnd);
    qsizetype cutFor(qsizetype lineStart, qsizetype lineEnd, qsizetype index);
    std::shared_ptr<Segment> segmentFor(const Span &span);
    void layOut(Segment &segment, const QString &text) const;
    bool isRightToLeftLine(const Span &span, const QString &text) const;
    void remember(const std::shared_ptr<Segment> &segment);
    void dropCached(qsizetype start);
    void forgetLayouts();
    bool isLineStart(qsizetype position) const;
    qsizetype cutReach() const;
    Row rowIn(const std::shared_ptr<Segment> &segment, qsizetype position) const;

    const TextStorage *m_storage;
    QFont m_font;
    qreal m_width = 400;
    QTextOption m_option;
    QPaintDevice *m_device = nullptr;
    qsizetype m_segmentLength = defaultSegmentLength;
    qreal m_topMargin = 0;
    mutable qreal m_rowHeight = -1;
    RowBreaker m_breaker;

    // The cuts of long lines: for each threshold a segment's length apart from the
    // line's start, the first row start at or past it.
    std::map<qsizetype, qsizetype> m_cuts;
    // Thresholds near which rows from the word starts around did not meet.
    std::set<qsizetype> m_noMeeting;
    // Laid-out segments by start, the least recently used dropped beyond a budget.
    std::map<qsizetype, std::shared_ptr<Segment>> m_cache;
    qsizetype m_cachedUnits = 0;
    quint64 m_clock = 0;
    qsizetype m_preeditPosition = -1;
    QString m_preedit;
    QList<QTextLayout::FormatRange> m_preeditFormats;
};

} // namespace textarea
