#pragma once

#include <QByteArray>

#include <array>
#include <optional>

// Converters from a file's bytes straight into the stored form (StoredText.h), in one
// pass and in blocks: the bytes converted are given back to the system as the stored
// text grows, so that a conversion holds little more than the stored text at any time.
namespace platform {

// Windows-1252 as the WHATWG Encoding Standard has it: 0x80..0x9F, with the five
// bytes the code page leaves unassigned mapped to the C1 controls of the same value.
inline constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A code page of one byte a character: each byte's character in the stored form.
struct ByteTable
{
    std::array<std::array<char, 4>, 256> stored{};
    std::array<unsigned char, 256> length{}; // 0: the byte stands for no character
};

/// Windows-1252, every byte mapped.
const ByteTable &windows1252();

/// The table of a code page Qt's converters know, when it has one byte a character;
/// a byte that its converter does not read, reads as a C1 control or does not write
/// back the same stands for no character. Nothing for a page of several bytes a
/// character.
std::optional<ByteTable> singleByteTable(const QByteArray &codec);

/// Decodes `bytes` from `from` on through `table` into `stored`; false, with `bytes`
/// untouched, when a byte stands for no character. `bytes` is consumed when it is not
/// shared: what is converted is given back.
bool storeSingleByte(QByteArray &bytes, qsizetype from, const ByteTable &table, QByteArray &stored);

/// Decodes the UTF-16 code units of `bytes` from `from` on (an even count) in the
/// file's byte order into `stored`, unpaired surrogates included; `bytes` is consumed
/// as storeSingleByte consumes it.
void storeUtf16(QByteArray &bytes, qsizetype from, bool littleEndian, QByteArray &stored);

/// Reads and decodes the open file `fd` of `size` bytes when it is a large UTF-16 file
/// with its mark, a block at a time, into `stored`, and tells its byte order; nothing
/// (and `stored` of no use) for any other file, or when a read failed or the file
/// changed meanwhile. The file's offset stays where it was.
std::optional<bool> storeUtf16File(int fd, qsizetype size, QByteArray &stored);

} // namespace platform
