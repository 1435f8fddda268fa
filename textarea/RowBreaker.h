#pragma once

#include <QFont>
#include <QByteArrayView>
#include <QHash>
#include <QStringView>

#include <array>
#include <vector>

class QPaintDevice;

namespace textarea {

// Where QTextLayout would end each row of a line, found from the characters' advances
// alone, without shaping: two orders of magnitude faster, so the rows far into a long
// line can be found from the line's start. For text whose advances add up (no
// ligatures, no shaping across characters) it ends rows exactly where a layout of the
// whole line does; elsewhere it is close, and the rows stay a function of the text.
class RowBreaker
{
public:
    void setFont(const QFont &font, QPaintDevice *device);
    void setWidth(qreal width);
    void setTabStop(qreal distance) { m_tabStop = distance; }

    /// The end of the row that starts at `from` in `text`: after the last word that fits
    /// (its blanks hang), or after as many characters as fit where a word alone is wider
    /// than a row. -1 when the text ends before that is decided and `complete` says more
    /// text follows.
    qsizetype rowEnd(QStringView text, qsizetype from, bool complete);
    /// The same over ASCII text as stored (its bytes are its units): -1 where the text
    /// ends before the row is decided, -2 where it holds anything rowEnd must take.
    qsizetype asciiRowEnd(QByteArrayView bytes, qsizetype from);

private:
    struct Metrics
    {
        qreal advance = -1;
        qreal overhang = 0; // how far the glyph reaches past its advance
    };
    struct Pair
    {
        qreal kerning = -1e9; // what the two shaped together take less than alone; unmeasured
        bool joined = false;  // shaped into one glyph (a ligature), which no row break splits
    };
    // A step along a row: a character with its marks, or a ligature of two.
    struct Step
    {
        qsizetype next = -1; // -1 when the text at hand ends before its advance is known
        qreal advance = 0;   // kerned with what follows
        qreal overhang = 0;
    };
    const Metrics &metrics(QStringView text, qsizetype at);
    const Pair &pair(char32_t first, char32_t second);
    Step step(QStringView text, qsizetype at, bool complete);
    Step quickStep(QStringView text, qsizetype at, bool complete);
    template <typename Unit>
    qsizetype asciiRowEnd(const Unit *units, qsizetype size, qsizetype from);
    qint32 measurePair(char16_t first, char16_t second);
    qsizetype nextCharacter(QStringView text, qsizetype at) const;

    QFont m_font;
    QPaintDevice *m_device = nullptr;
    qreal m_width = 400;
    qreal m_tabStop = 80;
    std::array<Metrics, 256> m_latin;
    QHash<char32_t, Metrics> m_others;
    std::vector<Pair> m_asciiPairs;
    // An ASCII character's advance kerned with the next, by pair, in 64ths of a pixel
    // as QTextLayout sums them: unknown until measured (and where the two join); and
    // each one's overhang.
    std::vector<qint32> m_pairUnits;
    std::array<qint32, 128> m_overhangUnits{};
    qint32 m_largestOverhang = 0;
    qint32 m_widthUnits = 400 * 64;
    QHash<quint64, Pair> m_otherPairs;
};

} // namespace textarea
