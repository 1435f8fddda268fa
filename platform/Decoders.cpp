#include "Decoders.h"

#include "DecodeBlocks.h"
#include "Utf8Scan.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

using namespace decoding;

namespace {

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


namespace {

// What a run of bytes of a one-byte page makes: the stored bytes past one a byte, and
// whether a byte stands for no character.
struct ByteCount
{
    qsizetype extra = 0;
    bool invalid = false;
};

ByteCount countBytesPortable(const unsigned char *p, qsizetype size, const ByteTable &table)
{
    ByteCount count;
    for (qsizetype i = 0; i < size; ++i) {
        const int length = table.length[p[i]];
        count.invalid |= length == 0;
        count.extra += length - 1;
    }
    return count;
}

#if defined(__x86_64__) || defined(__i386__)
// Which bytes of 0x80..0xFF are in a set, looked up by nibbles: the low nibble's entry
// holds a bit for each high nibble 8..F whose byte is in the set.
struct NibbleSet
{
    alignas(16) unsigned char low[16] = {};
};

__attribute__((target("avx2"))) ByteCount countBytesAvx2(const unsigned char *p, qsizetype size, const ByteTable &table)
{
    NibbleSet three;
    NibbleSet none;
    alignas(16) unsigned char highBit[16] = {};
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const unsigned char bit = (unsigned char)(1u << ((byte >> 4) - 8));
        highBit[byte >> 4] = bit;
        if (table.length[byte] == 3)
            three.low[byte & 15] |= bit;
        else if (table.length[byte] == 0)
            none.low[byte & 15] |= bit;
    }
    const __m256i threeLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(three.low)));
    const __m256i noneLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(none.low)));
    const __m256i highLut = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(highBit)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    ByteCount count;
    __m256i invalid = zero;
    qsizetype i = 0;
    while (i + 32 <= size) {
        __m256i extra = zero;
        // Two at most a byte a round: 127 rounds before a lane could overflow.
        for (int round = 0; round < 127 && i + 32 <= size; ++round, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
            const __m256i high = _mm256_shuffle_epi8(highLut, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            const __m256i low = _mm256_and_si256(v, nibble);
            const __m256i isThree = _mm256_min_epu8(_mm256_and_si256(_mm256_shuffle_epi8(threeLow, low), high), one);
            const __m256i isHigh = _mm256_and_si256(_mm256_srli_epi16(v, 7), one);
            extra = _mm256_add_epi8(extra, _mm256_add_epi8(isThree, isHigh));
            invalid = _mm256_or_si256(invalid, _mm256_and_si256(_mm256_shuffle_epi8(noneLow, low), high));
        }
        const __m256i sums = _mm256_sad_epu8(extra, zero);
        count.extra += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2)
                       + _mm256_extract_epi64(sums, 3);
    }
    const ByteCount rest = countBytesPortable(p + i, size - i, table);
    count.extra += rest.extra;
    count.invalid = rest.invalid || !_mm256_testz_si256(invalid, invalid);
    return count;
}
#endif

ByteCount countBytes(const unsigned char *p, qsizetype size, const ByteTable &table)
{
#if defined(__x86_64__) || defined(__i386__)
    if (canScan(ScanPath::Avx2))
        return countBytesAvx2(p, size, table);
#endif
    return countBytesPortable(p, size, table);
}

// Converts bytes [from, to) into `out`, which has room for exactly what they make:
// nothing is written past it, where the other half's text may be.
char *convertBytes(const unsigned char *p, qsizetype from, qsizetype to, const ByteTable &table, char *out,
                   InputRelease &release)
{
    for (qsizetype block = from; block < to; block += blockBytes) {
        const qsizetype end = std::min(to, block + blockBytes);
        qsizetype i = block;
        while (i + 16 <= end) {
            // ASCII as it is, 16 bytes at a time or up to the next other byte: at least
            // 16 bytes are still to come, so the 16 written are all within room.
            const int ascii = asciiPrefix16(p + i);
            std::memcpy(out, p + i, 16);
            out += ascii;
            i += ascii;
            if (ascii == 16)
                continue;
            // The next bytes' bytes written four at a time, the pointer moved by their
            // length: a few after ASCII, more where no ASCII came (a page of letters
            // beyond it, such as Cyrillic).
            for (const qsizetype stop = std::min(end - 4, i + (ascii == 0 ? 16 : 4)); i < stop; ++i) {
                std::memcpy(out, table.stored[p[i]].data(), 4);
                out += table.length[p[i]];
            }
        }
        for (; i < end; ++i) {
            std::memcpy(out, table.stored[p[i]].data(), table.length[p[i]]);
            out += table.length[p[i]];
        }
        release.upTo(end);
    }
    return out;
}

} // namespace

bool storeSingleByte(QByteArray &bytes, qsizetype from, const ByteTable &table, QByteArray &stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const bool parallel = bytes.size() - from >= parallelBytes && processorsAllowed() >= 2;
    const qsizetype bounds[3] = {from, parallel ? from + (bytes.size() - from) / 2 : bytes.size(), bytes.size()};
    ByteCount counts[2];
    inTwo(parallel, [&](int part) { counts[part] = countBytes(p + bounds[part], bounds[part + 1] - bounds[part], table); });
    if (counts[0].invalid || counts[1].invalid)
        return false;
    const qsizetype firstSize = bounds[1] - bounds[0] + counts[0].extra;
    char *out = makeRoom(stored, firstSize + bounds[2] - bounds[1] + counts[1].extra);
    char *base = bytes.isDetached() ? bytes.data() : nullptr;
    char *ends[2] = {};
    inTwo(parallel, [&](int part) {
        InputRelease release(base, bounds[part]);
        ends[part] = convertBytes(p, bounds[part], bounds[part + 1], table, out + (part ? firstSize : 0), release);
    });
    Q_ASSERT(ends[0] == out + firstSize && ends[1] == out + stored.size());
    return true;
}

} // namespace platform
