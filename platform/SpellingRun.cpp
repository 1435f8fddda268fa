/*
 * Walks through a text word by word, stops at the misspelt ones and applies the answers to the
 * text in place. findNext() advances while the state is Checking and stops at Misspelt with the
 * word's span recorded. An answer then replaces or skips that span, moves the position past it and
 * returns to Checking. The span holds offsets into the text as it stands, so it is used only while
 * the state is Misspelt.
 */
#include "SpellingRun.h"

#include "SpellChecker.h"

namespace platform {

namespace {

// The code point at `i` and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, int *width)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *width = 1;
    // An unpaired surrogate comes back as itself, one unit wide; being no letter, digit or mark,
    // it cannot become part of a word.
    return c.unicode();
}

bool isWordCharacter(char32_t c)
{
    // Marks count so that a letter followed by a combining accent stays in one word.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019';
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Web and mail addresses are whole chunks between blanks; they are not words.
bool isAddress(QStringView chunk)
{
    while (!chunk.isEmpty() && QStringView(u"([{<\"'\u201C\u2018\u00AB").contains(chunk.front()))
        chunk = chunk.mid(1);
    if (chunk.startsWith(u"www.", Qt::CaseInsensitive) || chunk.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    const qsizetype scheme = chunk.indexOf(u"://");
    // A scheme needs something before "://", starting with a letter; other characters than those
    // below make the chunk ordinary text.
    if (scheme > 0 && QChar::isLetter(chunk[0].unicode())) {
        bool valid = true;
        for (QChar c : chunk.first(scheme))
            valid = valid && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (valid)
            return true;
    }
    const qsizetype at = chunk.indexOf(u'@');
    return at > 0 && chunk.indexOf(u'.', at + 2) > at + 1;
}

} // namespace

TextSpan nextWord(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    qsizetype i = std::max<qsizetype>(0, from);
    while (i < size) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        // Tested only where a chunk begins, so a call that starts further along does not judge the
        // rest of a chunk by itself.
        if (i == 0 || isSpace(text[i - 1])) {
            qsizetype chunkEnd = i;
            while (chunkEnd < size && !isSpace(text[chunkEnd]))
                ++chunkEnd;
            if (isAddress(text.sliced(i, chunkEnd - i))) {
                i = chunkEnd;
                continue;
            }
        }
        int width = 1;
        const char32_t first = codePointAt(text, i, &width);
        if (!isWordCharacter(first)) {
            i += width;
            continue;
        }
        // A word runs over letters and digits, and over an apostrophe that has one
        // of them on each side ("don't", "O'Neil"); quotes around it stay outside.
        bool hasLetter = QChar::isLetter(first);
        qsizetype end = i + width;
        while (end < size) {
            const char32_t c = codePointAt(text, end, &width);
            if (isWordCharacter(c)) {
                hasLetter = hasLetter || QChar::isLetter(c);
                end += width;
                continue;
            }
            int nextWidth = 1;
            // The character before is known to belong to the word, so only the one after needs a
            // look. In "dogs' tails" a blank follows the apostrophe at 4, and the word is "dogs",
            // the span {0, 4}.
            if (isApostrophe(c) && end + 1 < size && isWordCharacter(codePointAt(text, end + 1, &nextWidth))) {
                end += width;
                continue;
            }
            break;
        }
        // "2nd" holds a letter and is a word; "1990" does not and is passed over.
        if (hasLetter)
            return {i, end - i};
        i = end; // a number
    }
    return {size, 0};
}

SpellingRun::SpellingRun(QString text, SpellChecker &checker) : m_text(std::move(text)), m_checker(&checker)
{
}

SpellingRun::State SpellingRun::findNext(QDeadlineTimer deadline)
{
    while (m_state == State::Checking) {
        const TextSpan span = nextWord(m_text, m_position);
        if (span.length == 0) {
            m_position = m_text.size();
            m_state = State::Finished;
            break;
        }
        const QString word = m_text.sliced(span.start, span.length);
        // Looked up before the checker is asked, by exact spelling: "Teh" does not match an entry
        // for "teh".
        if (const auto change = m_changeAll.constFind(word); change != m_changeAll.cend()) {
            m_text.replace(span.start, span.length, *change);
            // Goes on behind the replacement, which is not checked itself. A word at 10 replaced
            // by five characters gives 15.
            m_position = span.start + change->size();
        } else if (!m_checker->isCorrect(word)) {
            m_word = span;
            // Stays at the start of the word so that recheck() makes findNext() meet it again.
            m_position = span.start;
            m_state = State::Misspelt;
            break;
        } else {
            m_position = span.end();
        }
        // Tested after a word has been handled, so a call makes progress even with a deadline that
        // has already passed.
        if (deadline.hasExpired())
            break;
    }
    return m_state;
}

QString SpellingRun::word() const
{
    return m_state == State::Misspelt ? m_text.sliced(m_word.start, m_word.length) : QString();
}

std::pair<QString, TextSpan> SpellingRun::sentence() const
{
    if (m_state != State::Misspelt)
        return {};
    // A sentence ends at . ! or ? before a blank, or at a line break; a very long
    // one is cut to a stretch around the word.
    constexpr qsizetype reach = 240;
    // The blank is required so that the point in "3.5" does not end a sentence.
    const auto endsSentence = [&](qsizetype i) {
        const QChar c = m_text[i];
        if (c == u'\r' || c == u'\n')
            return true;
        return (c == u'.' || c == u'!' || c == u'?') && i + 1 < m_text.size() && isSpace(m_text[i + 1]);
    };
    qsizetype start = m_word.start;
    while (start > 0 && m_word.start - start < reach && !endsSentence(start - 1))
        --start;
    // The walk back stops right after the previous sentence's mark; the blanks that follow it are
    // left out.
    while (start < m_word.start && isSpace(m_text[start]))
        ++start;
    qsizetype end = m_word.end();
    // A line break stops the walk before it is taken in, while a closing mark is included.
    while (end < m_text.size() && end - m_word.end() < reach && m_text[end] != u'\r' && m_text[end] != u'\n') {
        ++end;
        if (endsSentence(end - 1))
            break;
    }
    // The span is made relative to the sentence. For "Teh" at 4 in "Hi. Teh cat." the result is
    // "Teh cat." with {0, 3}.
    return {m_text.sliced(start, end - start), {m_word.start - start, m_word.length}};
}

void SpellingRun::replaceWord(const QString &replacement)
{
    m_text.replace(m_word.start, m_word.length, replacement);
    m_position = m_word.start + replacement.size();
    m_state = State::Checking;
}

void SpellingRun::skipWord()
{
    m_position = m_word.end();
    m_state = State::Checking;
}

void SpellingRun::change(const QString &replacement)
{
    if (m_state == State::Misspelt)
        replaceWord(replacement);
}

void SpellingRun::changeAll(const QString &replacement)
{
    if (m_state != State::Misspelt)
        return;
    // word() must be read before replaceWord() changes the text and the state.
    m_changeAll.insert(word(), replacement);
    replaceWord(replacement);
}

void SpellingRun::ignoreOnce()
{
    if (m_state == State::Misspelt)
        skipWord();
}

void SpellingRun::ignoreAll()
{
    if (m_state != State::Misspelt)
        return;
    m_checker->ignore(word());
    skipWord();
}

void SpellingRun::addToDictionary()
{
    if (m_state != State::Misspelt)
        return;
    // Comes before skipWord(): if it throws, the state is still Misspelt and the word can be
    // answered again.
    m_checker->addToPersonal(word());
    skipWord();
}

void SpellingRun::recheck()
{
    if (m_state == State::Misspelt)
        m_state = State::Checking;
}

void SpellingRun::close()
{
    // findNext() does nothing from here on, and neither do the answers or recheck().
    m_state = State::Finished;
}

} // namespace platform
