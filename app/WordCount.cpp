#include "WordCount.h"

#include "Services.h"
#include "textarea/TextBox.h"
#include "frmMain.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>

namespace {

// Where a piece starts, counted at byte `at` after byte `before`. A piece between
// spaces starts at a non-space after a space. A piece between line feeds starts after
// every break of the CR LF text, so here after an LF and after a CR that no LF
// follows. Both cannot hold at once, since the byte before cannot be a space and a
// break at once.
inline unsigned startsAt(unsigned char before, unsigned char at)
{
    return unsigned((at != ' ') & (before == ' ')) | unsigned(before == '\n')
           | unsigned((before == '\r') & (at != '\n'));
}

} // namespace

void WordCounter::add(QByteArrayView stored)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(stored.data());
    const qsizetype size = stored.size();
    if (size == 0)
        return;
    if (m_empty) {
        // The first character starts a piece between line feeds (the text never starts
        // with an LF of its CR LF form) and one between spaces unless it is a space.
        m_starts = 1 + (bytes[0] != ' ');
        m_empty = false;
    } else {
        m_starts += startsAt(quint8(m_last), bytes[0]);
    }
    // At most one start a byte, so an 8-bit count per block cannot overflow; the narrow
    // counter lets the compiler vectorise the loop.
    constexpr qsizetype block = 255;
    for (qsizetype begin = 1; begin < size; begin += block) {
        const qsizetype end = std::min(size, begin + block);
        std::uint8_t inBlock = 0;
        for (qsizetype i = begin; i < end; ++i)
            inBlock += std::uint8_t(startsAt(bytes[i - 1], bytes[i]));
        m_starts += inBlock;
    }
    m_last = char(bytes[size - 1]);
}

qsizetype wordCount(QByteArrayView stored)
{
    WordCounter counter;
    counter.add(stored);
    return counter.count();
}

void frmMain::mnuToolsCount_Click()
{
    WordCounter counter;
    txtNotepad->forEachStoredPiece([&](QByteArrayView piece) {
        counter.add(piece);
        return true;
    });
    const qsizetype count = counter.count();
    // tr() counts in an int, as the text area counts its characters, so the count fits.
    services.messages.show(tr("There are: %n Words", nullptr, int(count)), tr("Penwick Word Count"));
}
