#include "WordCount.h"

#include "Services.h"
#include "textarea/TextBox.h"
#include "frmMain.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>

qsizetype wordCount(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return 0;
    // Count where pieces start instead of splitting: a piece between spaces starts at
    // a non-space that opens the text or follows a space, and likewise for line feeds.
    const char16_t *chars = text.utf16();
    qsizetype starts = (chars[0] != u' ') + (chars[0] != u'\n');
    // Past the first character at most one piece starts at a position (the character
    // before it cannot be a space and a line feed at once), so a 16-bit count per
    // block cannot overflow; the narrow counter lets the compiler vectorise the loop.
    constexpr qsizetype block = 0xFFFF;
    for (qsizetype begin = 1; begin < size; begin += block) {
        const qsizetype end = std::min(size, begin + block);
        std::uint16_t inBlock = 0;
        for (qsizetype i = begin; i < end; ++i) {
            inBlock += std::uint16_t((chars[i] != u' ') & (chars[i - 1] == u' '));
            inBlock += std::uint16_t((chars[i] != u'\n') & (chars[i - 1] == u'\n'));
        }
        starts += inBlock;
    }
    return starts - 1;
}

void frmMain::mnuToolsCount_Click()
{
    const qsizetype count = wordCount(txtNotepad->text());
    // tr() counts in an int, as the text area counts its characters, so the count fits.
    services.messages.show(tr("There are: %n Words", nullptr, int(count)), tr("Penwick Word Count"));
}
