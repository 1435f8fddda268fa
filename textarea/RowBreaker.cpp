#include "RowBreaker.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace textarea {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

constexpr qint32 unknown = std::numeric_limits<qint32>::min();

qint32 toUnits(qreal pixels)
{
    return qint32(std::lround(pixels * 64));
}

char32_t codeAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

QString fromCode(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

} // namespace

void RowBreaker::setWidth(qreal width)
{
    m_width = width;
    m_widthUnits = toUnits(width);
}

void RowBreaker::setFont(const QFont &font, QPaintDevice *device)
{
    m_font = font;
    m_device = device;
    m_latin.fill(Metrics{});
    m_others.clear();
    m_asciiPairs.assign(128 * 128, Pair{});
    m_pairUnits.assign(128 * 128, unknown);
    m_overhangUnits.fill(0);
    m_largestOverhang = 0;
    m_otherPairs.clear();
}

const RowBreaker::Pair &RowBreaker::pair(char32_t first, char32_t second)
{
    Pair *known = first < 128 && second < 128 ? &m_asciiPairs[first * 128 + second] : nullptr;
    if (known && known->kerning > -1e8) [[likely]]
        return *known;
    const quint64 key = quint64(first) << 32 | second;
    if (!known) {
        const auto found = m_otherPairs.constFind(key);
        if (found != m_otherPairs.constEnd())
            return *found;
    }
    const QString one = fromCode(first);
    const QString two = fromCode(second);
    QTextLayout layout(one + two, m_font, m_device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    const QFontMetricsF fontMetrics(m_font, m_device);
    Pair measured;
    // The pair's advance as shaped together (in either direction), less each alone.
    measured.kerning = fontMetrics.horizontalAdvance(one + two) - fontMetrics.horizontalAdvance(one)
        - fontMetrics.horizontalAdvance(two);
    measured.joined = glyphs == 1;
    if (known)
        return *known = measured;
    return *m_otherPairs.insert(key, measured);
}

RowBreaker::Step RowBreaker::step(QStringView text, qsizetype at, bool complete)
{
    const qsizetype size = text.size();
    // Most text is ASCII: its advances and pairs come straight from the tables.
    const char16_t c = text[at].unicode();
    if (c < 128) {
        const Metrics &glyph = m_latin[c].advance >= 0 ? m_latin[c] : metrics(text, at);
        if (at + 1 >= size)
            return complete ? Step{at + 1, glyph.advance, glyph.overhang} : Step{};
        const char16_t n = text[at + 1].unicode();
        if (n < 128) {
            const Pair &after = pair(c, n);
            if (!after.joined) {
                m_pairUnits[c * 128 + n] = toUnits(glyph.advance + after.kerning);
                m_overhangUnits[c] = toUnits(glyph.overhang);
                m_largestOverhang = std::max(m_largestOverhang, m_overhangUnits[c]);
                return Step{at + 1, glyph.advance + after.kerning, glyph.overhang};
            }
        }
    }
    Step step;
    qsizetype last = at;
    step.next = nextCharacter(text, at);
    step.advance = metrics(text, at).advance;
    step.overhang = metrics(text, at).overhang;
    if (step.next >= size) {
        if (!complete)
            step.next = -1; // its kerning with what follows is not known yet
        return step;
    }
    const Pair *after = &pair(codeAt(text, last), codeAt(text, step.next));
    if (after->joined) {
        step.advance += after->kerning + metrics(text, step.next).advance;
        step.overhang = metrics(text, step.next).overhang;
        last = step.next;
        step.next = nextCharacter(text, last);
        if (step.next >= size) {
            if (!complete)
                step.next = -1;
            return step;
        }
        after = &pair(codeAt(text, last), codeAt(text, step.next));
    }
    if (!after->joined)
        step.advance += after->kerning;
    return step;
}

const RowBreaker::Metrics &RowBreaker::metrics(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    const char32_t code = codeAt(text, at);
    Metrics *known = code < m_latin.size() ? &m_latin[code] : nullptr;
    if (!known) {
        const auto found = m_others.constFind(code);
        if (found != m_others.constEnd())
            return *found;
    } else if (known->advance >= 0) {
        return *known;
    }
    const QFontMetricsF fontMetrics(m_font, m_device);
    Metrics measured;
    if (code > 0xffff) {
        measured.advance = fontMetrics.horizontalAdvance(text.sliced(at, 2).toString());
    } else {
        measured.advance = fontMetrics.horizontalAdvance(c);
        measured.overhang = std::max<qreal>(0, -fontMetrics.rightBearing(c));
    }
    if (known)
        return *known = measured;
    return *m_others.insert(code, measured);
}

qsizetype RowBreaker::nextCharacter(QStringView text, qsizetype at) const
{
    // A row breaks between graphemes: a surrogate pair and a letter's marks stay whole.
    ++at;
    if (at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        ++at;
    while (at < text.size() && text[at].unicode() >= 0x300 && text[at].isMark())
        ++at;
    return at;
}

RowBreaker::Step RowBreaker::quickStep(QStringView text, qsizetype at, bool complete)
{
    // Two ASCII characters measured before: from the table, the rest the slow way.
    if (at + 1 < text.size()) {
        const char16_t c = text[at].unicode();
        const char16_t n = text[at + 1].unicode();
        if ((c | n) < 128) {
            const qint32 advance = m_pairUnits[c * 128 + n];
            if (advance != unknown) [[likely]]
                return Step{at + 1, advance / 64.0, m_latin[c].overhang};
        }
    }
    return step(text, at, complete);
}

qint32 RowBreaker::measurePair(char16_t c, char16_t n)
{
    // Measured once, then read from the table; unknown for a pair that joins, or a tab.
    if (c == u'\t' || n == u'\t')
        return unknown;
    const Pair &both = pair(c, n);
    if (both.joined)
        return unknown;
    const Metrics &glyph = metrics(QStringView(&c, 1), 0);
    m_overhangUnits[c] = toUnits(glyph.overhang);
    m_largestOverhang = std::max(m_largestOverhang, m_overhangUnits[c]);
    return m_pairUnits[c * 128 + n] = toUnits(glyph.advance + both.kerning);
}

template <typename Unit>
qsizetype RowBreaker::asciiRowEnd(const Unit *units, qsizetype size, qsizetype from)
{
    // The same rules as rowEnd's, in one pass over ASCII letters and spaces whose pairs
    // are in the table: -1 where the text ends first, -2 where the row holds anything
    // else, for rowEnd to take.
    const qint32 *advances = m_pairUnits.data();
    const qint64 width = m_widthUnits;
    qint64 x = 0;
    qsizetype opportunity = -1; // the last word's start after blanks on this row
    qsizetype fill = -1;        // where the row's first word is cut if it must be
    bool afterBlank = false;
    // Until the row is nearly full no overhang can matter: only the sum and the last
    // word's start are kept.
    const qint64 safe = width - m_largestOverhang;
    qsizetype at = from;
    for (; at + 1 < size; ++at) {
        const unsigned c = units[at];
        const unsigned n = units[at + 1];
        if ((c | n) >= 128)
            return -2;
        const qint32 advance = advances[c * 128 + n];
        if (advance == unknown || x + advance > safe)
            break;
        x += advance;
        const bool blank = c == u' ';
        opportunity = afterBlank && !blank ? at : opportunity;
        afterBlank = blank;
    }
    for (;;) {
        if (at + 1 >= size)
            return -1; // the last character's advance is kerned with what follows
        const char16_t c = char16_t(units[at]);
        const char16_t n = char16_t(units[at + 1]);
        if ((c | n) >= 128)
            return -2;
        qsizetype next = at + 1;
        qint32 advance = advances[c * 128 + n];
        qint32 overhang = m_overhangUnits[c];
        if (advance == unknown) [[unlikely]] {
            advance = measurePair(c, n);
            if (advance == unknown) {
                // A ligature: the two are one glyph, kerned with what follows it.
                if (c == u'\t' || n == u'\t')
                    return -2;
                if (at + 2 >= size)
                    return -1;
                const char16_t three[3] = {c, n, char16_t(units[at + 2])};
                if (three[2] >= 128)
                    return -2;
                const Step joined = step(QStringView(three, 3), 0, true);
                if (joined.next != 2)
                    return -2;
                advance = toUnits(joined.advance);
                overhang = toUnits(joined.overhang);
                next = at + 2;
            } else {
                overhang = m_overhangUnits[c];
            }
        }
        x += advance;
        if (c == u' ') {
            afterBlank = true;
            at = next;
            continue;
        }
        if (afterBlank) {
            afterBlank = false;
            opportunity = at;
        }
        const qint64 reach = x + overhang;
        if (opportunity < 0 && fill < 0 && at > from && reach > width)
            fill = at;
        if (x > width || (units[next] == ' ' && reach > width))
            return opportunity >= 0 ? opportunity : fill >= 0 ? fill : next;
        at = next;
    }
}

qsizetype RowBreaker::asciiRowEnd(QByteArrayView bytes, qsizetype from)
{
    return asciiRowEnd(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), from);
}

qsizetype RowBreaker::rowEnd(QStringView text, qsizetype from, bool complete)
{
    if (const qsizetype end = asciiRowEnd(text.utf16(), text.size(), from); end >= 0)
        return end;
    // As QTextLayout wraps at word boundaries or anywhere: a word goes on the row while
    // it fits with its last glyph's overhang; one that does not starts the next row; a
    // word wider than a row alone fills rows character by character.
    // Each advance is kerned with the character after it, so the text must reach past
    // the characters measured.
    const qsizetype size = text.size();
    qreal x = 0;
    qsizetype at = from;
    while (at < size) {
        qreal word = 0;
        qreal overhang = 0;
        qsizetype end = at;
        bool fits = true;
        qsizetype filled = -1; // where a word alone on its row is cut, found on the way
        qsizetype first = -1;  // the end of its first character, a row's least
        while (end < size && !isBlank(text[end])) {
            const Step glyph = quickStep(text, end, complete);
            if (glyph.next < 0)
                return -1; // the word may go on past the text at hand
            if (at == from && filled < 0 && end > at && word + glyph.advance + glyph.overhang > m_width)
                filled = end;
            if (end == at)
                first = glyph.next;
            word += glyph.advance;
            overhang = glyph.overhang;
            end = glyph.next;
            if (x + word > m_width) {
                fits = false;
                break;
            }
        }
        if (fits && x + word + overhang <= m_width) {
            x += word;
            for (; end < size && isBlank(text[end]); ++end) {
                const Step blank = quickStep(text, end, complete);
                if (blank.next < 0)
                    return -1; // whether the next word fits is not known yet
                if (text[end] == u'\t' && m_tabStop > 0)
                    x = (std::floor(x / m_tabStop) + 1) * m_tabStop;
                else
                    x += blank.advance;
            }
            at = end;
            continue;
        }
        if (at > from)
            return at;
        // Alone on its row and too wide: as many characters as fit, one at least.
        return filled > at ? filled : first;
    }
    return size;
}

} // namespace textarea
