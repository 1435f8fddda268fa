#include "LfText.h"

#include <cstring>

namespace textarea {

QString lfText(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c == u'\r') {
            data[out++] = u'\n';
            if (i + 1 < size && data[i + 1] == u'\n')
                ++i;
        } else {
            data[out++] = c;
        }
    }
    text.truncate(out);
    return text;
}

QByteArray lfUtf8(const TextStorage &text)
{
    QByteArray result(text.byteSize(), Qt::Uninitialized);
    char *out = result.data();
    bool afterCr = false; // the last byte taken was a CR, whose LF is the same break
    text.forEachPiece([&](QByteArrayView piece) {
        const auto *p = reinterpret_cast<const unsigned char *>(piece.data());
        const qsizetype size = piece.size();
        qsizetype i = 0;
        if (afterCr && size > 0 && p[0] == '\n')
            i = 1;
        afterCr = false;
        // Unpaired surrogates are rare: a piece without their lead byte is searched for
        // CRs alone, at memchr's speed.
        const bool surrogates = std::memchr(p + i, 0xED, size - i) != nullptr;
        while (i < size) {
            // A run of bytes that go out as they are.
            qsizetype run = i;
            if (!surrogates) {
                const void *cr = std::memchr(p + i, '\r', size - i);
                run = cr ? static_cast<const unsigned char *>(cr) - p : size;
            } else {
                while (run < size && p[run] != '\r' && p[run] != 0xED)
                    ++run;
            }
            std::memcpy(out, p + i, run - i);
            out += run - i;
            i = run;
            if (i == size)
                break;
            if (p[i] == '\r') {
                *out++ = '\n';
                ++i;
                if (i < size && p[i] == '\n')
                    ++i;
                else if (i == size)
                    afterCr = true;
            } else if (i + 1 < size && p[i + 1] >= 0xA0) {
                // ED A0..BF xx: an unpaired surrogate (pieces end on a character's end).
                *out++ = char(0xEF);
                *out++ = char(0xBF);
                *out++ = char(0xBD);
                i += 3;
            } else {
                *out++ = char(p[i++]);
            }
        }
        return true;
    });
    result.truncate(out - result.constData());
    return result;
}

} // namespace textarea
