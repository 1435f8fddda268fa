#pragma once

#include "TextStorage.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <map>
#include <memory>
#include <optional>

class QPaintDevice;

namespace textarea {

// A piece of one logical line laid out at once: from `start` for a few thousand units
// at most, beginning where a visual row begins. Only its first `rowCount` rows belong
// to it; a row after them, if laid out, is the start of the next piece.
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

    qsizetype end() const { return start + length; }
};

// One visual row: a line of a segment's layout.
struct Row
{
    std::shared_ptr<Segment> segment;
    int index = 0;

    QTextLine line() const { return segment->layout->lineAt(index); }
    qsizetype start() const { return segment->start + line().textStart(); }
    qsizetype length() const { return line().textLength(); }
    qsizetype end() const { return start() + length(); }
    /// The row's height, with the room above it for the text's first row.
    qreal height() const { return line().height() + textTop(); }
    /// Where the row's text begins below its top.
    qreal textTop() const { return index == 0 ? segment->topMargin : 0; }
    bool isLastOfLine() const { return segment->endsLine && index == segment->rowCount - 1; }
    bool operator==(const Row &other) const { return segment == other.segment && index == other.index; }
};

// The visual rows of a text, laid out on demand and never all at once: a line is laid
// out in segments, each started where the previous one's last whole row ends, so the
// rows are those of one layout of the whole line. Where the rows far into a long line
// are asked for first, a segment starts at an estimated row start instead, which is
// then kept so that rows shown do not move while the text stays the same.
class ViewLayout
{
public:
    explicit ViewLayout(const TextStorage *storage);
    ~ViewLayout();

    void setStorage(const TextStorage *storage);
    /// These forget every layout; `keep` stays a row start (the top of the view).
    void setFont(const QFont &font, qsizetype keep = -1);
    void setWidth(qreal width, qsizetype keep = -1);
    void setAlignment(Qt::Alignment alignment, qsizetype keep = -1);
    void setPaintDevice(QPaintDevice *device, qsizetype keep = -1);
    /// Room above the first row of the text.
    void setTopMargin(qreal margin);
    void reset(qsizetype keep = -1);

    const QFont &font() const { return m_font; }
    qreal width() const { return m_width; }
    /// The height of a row of the font, for what is not laid out yet.
    qreal rowHeight() const;

    /// The row that shows `position`: the one it starts or lies in, or the last row of
    /// its line for the line's end (a position within a CR LF counts as the line end).
    Row rowAt(qsizetype position);
    std::optional<Row> next(const Row &row);
    std::optional<Row> previous(const Row &row);

    /// The text changed as TextDocument::changed says; the storage has the new text.
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);

    /// The most units laid out at once (tests use small ones to see the seams).
    qsizetype segmentLength() const { return m_segmentLength; }
    void setSegmentLength(qsizetype length);

private:
    enum class Mark {
        Verified,   // a row start found by laying out from the line's start
        Unverified, // was one before an edit ahead of it: checked when reached
        Pinned,     // an estimated row start, kept as it is
    };

    std::shared_ptr<Segment> segmentFrom(qsizetype start);
    std::shared_ptr<Segment> build(qsizetype start);
    void layOut(Segment &segment, const QString &text) const;
    void remember(const std::shared_ptr<Segment> &segment);
    void dropCached(qsizetype start);
    void addMark(qsizetype position, Mark mark);
    void eraseMark(qsizetype position);
    qsizetype lineStartNear(qsizetype position) const;
    bool sameLineNear(qsizetype mark, qsizetype position) const;
    qsizetype estimatedRowStart(qsizetype position, qsizetype lineStart) const;
    bool isLineStart(qsizetype position) const;
    Row rowIn(const std::shared_ptr<Segment> &segment, qsizetype position) const;

    const TextStorage *m_storage;
    QFont m_font;
    qreal m_width = 400;
    QTextOption m_option;
    QPaintDevice *m_device = nullptr;
    qsizetype m_segmentLength = 4000;
    qreal m_topMargin = 0;
    mutable qreal m_rowHeight = -1;

    // Row starts inside lines at which segments begin (line starts are implied).
    std::map<qsizetype, Mark> m_marks;
    // Laid-out segments by start, the least recently used dropped beyond a budget.
    std::map<qsizetype, std::shared_ptr<Segment>> m_cache;
    qsizetype m_cachedUnits = 0;
    quint64 m_clock = 0;
};

} // namespace textarea
