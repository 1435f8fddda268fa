#pragma once

#include <QByteArrayView>

/// The words of a text as Tools > Word Count reports them: the non-empty pieces
/// between spaces plus the non-empty pieces between line feeds, minus one; 0 for
/// the empty text. Tabs and CRs separate nothing. The text is the text area's stored
/// UTF-8, fed piece by piece; each of its line breaks (CR LF, a lone CR or a lone LF)
/// counts as the CR LF the text area shows.
class WordCounter
{
public:
    void add(QByteArrayView stored);
    qsizetype count() const { return m_empty ? 0 : m_starts - 1; }

private:
    qsizetype m_starts = 0;
    bool m_empty = true;
    char m_last = 0;
};

/// The count of one stored text.
qsizetype wordCount(QByteArrayView stored);
