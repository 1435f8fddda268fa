#include "Decoders.h"

#include "ParallelRead.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// The bytes converted between two hand-backs of what was read: whole large pages, which
// the system frees at once (a part of one is freed only when memory runs short).
constexpr qsizetype blockBytes = qsizetype(2) << 20;

bool isC1Control(char16_t unit) { return unit >= 0x80 && unit < 0xA0; }
bool isSurrogate(char16_t unit) { return (unit & 0xF800) == 0xD800; }

void setStored(ByteTable &table, int byte, char16_t unit)
{
    auto &out = table.stored[byte];
    if (unit < 0x80) {
        out[0] = char(unit);
        table.length[byte] = 1;
    } else if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        table.length[byte] = 2;
    } else {
        out[0] = char(0xE0 | (unit >> 12));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        table.length[byte] = 3;
    }
}

// A growing text is copied when it outgrows its room, which doubles the memory for a
// moment: a conversion takes room for the most it can make, which costs only address
// space (the pages never written take no memory), up to a bound; past it, `likely`.
qsizetype room(qsizetype likely, qsizetype most)
{
    constexpr qsizetype bound = qsizetype(2) << 30;
    return most <= bound ? most : std::max(likely, bound);
}

// The stored text as it grows: room is made ahead of the writes, and what is left
// given back at the end.
class StoredOutput
{
public:
    StoredOutput(QByteArray &out, qsizetype estimate) : m_out(out)
    {
        m_out = QByteArray();
        m_out.resize(std::max<qsizetype>(estimate, 64));
        adviseLargePages(m_out.data(), m_out.size());
    }
    // At least `size` bytes free from the end of what was written.
    char *room(char *end, qsizetype size)
    {
        const qsizetype used = end - m_out.data();
        if (used + size > m_out.size())
            m_out.resize(std::max(used + size, m_out.size() + m_out.size() / 2));
        return m_out.data() + used;
    }
    void finish(char *end)
    {
        m_out.truncate(end - m_out.data());
        m_out.squeeze();
    }
    char *begin() { return m_out.data(); }

private:
    QByteArray &m_out;
};

// Gives back the input's pages up to `to` once they are converted, when no one else holds them.
class InputRelease
{
public:
    explicit InputRelease(QByteArray &bytes) : m_bytes(bytes), m_owned(bytes.isDetached()) {}
    void upTo(qsizetype to)
    {
        if (m_owned && to > m_released)
            m_released = releasePages(m_bytes.data(), m_released, to);
    }

private:
    QByteArray &m_bytes;
    bool m_owned;
    qsizetype m_released = 0;
};

// The count of ASCII bytes the 16 at `p` start with.
int asciiPrefix16(const unsigned char *p)
{
#if defined(__SSE2__)
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
    return mask == 0 ? 16 : __builtin_ctz(mask);
#else
    int n = 0;
    while (n < 16 && p[n] < 0x80)
        ++n;
    return n;
#endif
}

} // namespace

const ByteTable &windows1252()
{
    static const ByteTable table = [] {
        ByteTable t;
        for (int byte = 0; byte < 256; ++byte)
            setStored(t, byte, byte >= 0x80 && byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte));
        return t;
    }();
    return table;
}

std::optional<ByteTable> singleByteTable(const QByteArray &codec)
{
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid() || !encoder.isValid())
        return std::nullopt;
    // An error stays with a converter through resetState, so a fresh one follows it.
    auto decoded = [&](QByteArrayView bytes, bool &error) {
        decoder.resetState();
        if (decoder.hasError())
            decoder = QStringDecoder(codec.constData(), QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        error = decoder.hasError();
        return text;
    };
    ByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const char pair[2] = {char(byte), char(byte)};
        bool error = false;
        bool pairError = false;
        const QString alone = decoded(QByteArrayView(pair, 1), error);
        // A byte that starts a character of two bytes gives none alone, or one with a second.
        if (alone.size() != 1 || decoded(QByteArrayView(pair, 2), pairError).size() != 2)
            return std::nullopt;
        const char16_t unit = alone[0].unicode();
        // ASCII as itself, or the page is one of shifts and escapes.
        if (byte < 0x80 && (error || unit != byte))
            return std::nullopt;
        if (error || isC1Control(unit) || isSurrogate(unit))
            continue;
        encoder.resetState();
        if (encoder.hasError())
            encoder = QStringEncoder(codec.constData(), QStringConverter::Flag::Stateless);
        const QByteArray back = encoder.encode(alone);
        if (encoder.hasError() || back != QByteArrayView(pair, 1))
            continue;
        setStored(table, byte, unit);
    }
    return table;
}

bool storeSingleByte(QByteArray &bytes, qsizetype from, const ByteTable &table, QByteArray &stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (std::find(table.length.begin(), table.length.end(), 0) != table.length.end()) {
        for (qsizetype i = from; i < size; ++i) {
            if (table.length[p[i]] == 0)
                return false;
        }
    }
    InputRelease release(bytes);
    StoredOutput output(stored, room(size - from + (size - from) / 8, 3 * (size - from) + 16));
    char *out = output.begin();
    for (qsizetype block = from; block < size; block += blockBytes) {
        const qsizetype end = std::min(size, block + blockBytes);
        out = output.room(out, 3 * (end - block) + 16);
        qsizetype i = block;
        while (i < end) {
            // ASCII as it is, 16 bytes at a time or up to the next other byte.
            if (i + 16 <= end) {
                const int ascii = asciiPrefix16(p + i);
                std::memcpy(out, p + i, 16);
                out += ascii;
                i += ascii;
                if (ascii == 16)
                    continue;
            }
            // The other bytes' bytes written whole, the pointer moved by their length.
            const qsizetype stop = std::min(end, i + 4);
            for (; i < stop; ++i) {
                std::memcpy(out, table.stored[p[i]].data(), 4);
                out += table.length[p[i]];
            }
        }
        release.upTo(end);
    }
    output.finish(out);
    return true;
}

void storeUtf16(QByteArray &bytes, qsizetype from, bool littleEndian, QByteArray &stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype count = (bytes.size() - from) / 2;
    p += from;
    auto unitAt = [p, littleEndian](qsizetype i) {
        return littleEndian ? char16_t(p[2 * i] | (p[2 * i + 1] << 8)) : char16_t((p[2 * i] << 8) | p[2 * i + 1]);
    };
    InputRelease release(bytes);
    StoredOutput output(stored, room(count, 3 * count + 4));
    char *out = output.begin();
    const qsizetype blockUnits = blockBytes / 2;
    for (qsizetype block = 0; block < count; block += blockUnits) {
        const qsizetype end = std::min(count, block + blockUnits);
        // A pair cut by the block's end is taken whole, one unit past it.
        out = output.room(out, 3 * (end - block) + 4);
        qsizetype i = block;
        while (i < end) {
#if defined(__SSE2__)
            // ASCII units eight at a time, or up to the next other unit.
            if (i + 8 <= end) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2 * i));
                if (!littleEndian)
                    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                const unsigned other = unsigned(_mm_movemask_epi8(
                                           _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128())))
                                       ^ 0xFFFFu;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
                const int ascii = other == 0 ? 8 : __builtin_ctz(other) / 2;
                out += ascii;
                i += ascii;
                if (ascii == 8)
                    continue;
            }
#endif
            const char16_t u = unitAt(i++);
            if (u < 0x80) {
                *out++ = char(u);
            } else if (u < 0x800) {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
            } else if ((u & 0xFC00) == 0xD800 && i < count && (unitAt(i) & 0xFC00) == 0xDC00) {
                const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unitAt(i++) - 0xDC00);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else {
                // Three bytes, unpaired surrogates included.
                *out++ = char(0xE0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            }
        }
        // The units converted so far, and the bytes before them.
        release.upTo(from + 2 * std::min(i, end));
        block = i - blockUnits;
        if (i >= count)
            break;
    }
    output.finish(out);
}

} // namespace platform
