/*
 * Works out where the caret lands for character, word and line moves, and what a double click
 * selects, as plain functions over a TextStorage that keep no state. The grapheme and word
 * functions copy one bounded window of text beside the position, search that copy, and add the
 * window's offset to the result. A window's edge can fall inside a surrogate pair, so backward
 * results go through snapped(), which moves to the pair's start, while forward word results step
 * past the low half. Line starts and ends come from the storage's own line lookup.
 */
#include "TextPositions.h"

#include "Characters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace textarea {

namespace {

// How far a grapheme step looks; no grapheme of real text is longer.
constexpr qsizetype graphemeReach = 64;
// How far word moves and word selection look; a longer word is taken in pieces.
constexpr qsizetype wordReach = 1024;

bool splitsPair(QChar before, QChar here)
{
    return (here == u'\n' && before == u'\r') || (here.isLowSurrogate() && before.isHighSurrogate());
}

} // namespace

qsizetype snapped(const TextStorage &text, qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (position > 0 && position < text.size() && splitsPair(QChar(text.at(position - 1)), QChar(text.at(position))))
        --position;
    return position;
}

qsizetype nextCharacter(const TextStorage &text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    const QString ahead = text.text(position, graphemeReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, ahead);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    // The window begins at `position`, so the boundary found is the distance to move. Without one
    // the caret still advances, by the whole window.
    return position + (next > 0 ? next : ahead.size());
}

qsizetype previousCharacter(const TextStorage &text, qsizetype position)
{
    if (position <= 0)
        return 0;
    const qsizetype from = std::max<qsizetype>(0, position - graphemeReach);
    const QString behind = text.text(from, position - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, behind);
    finder.setPosition(behind.size());
    const qsizetype previous = finder.toPreviousBoundary();
    // No boundary comes back as -1 and counts as the window's start.
    return snapped(text, from + std::max<qsizetype>(previous, 0));
}

qsizetype previousCodePoint(const TextStorage &text, qsizetype position)
{
    qsizetype from = position - 1;
    if (from > 0 && splitsPair(QChar(text.at(from - 1)), QChar(text.at(from))))
        --from;
    return from;
}

// In "ab, cd" the stops from 0 are 2, 4 and 6: the comma ends the word, then goes together with
// the blank after it.
qsizetype nextWord(const TextStorage &text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    const QString ahead = text.text(position, wordReach);
    if (isBreak(ahead[0]))
        return nextCharacter(text, position);
    qsizetype i = 0;
    if (isWordCharacter(ahead[0])) {
        while (i < ahead.size() && isWordCharacter(ahead[i]))
            ++i;
    } else if (!isBlank(ahead[0])) {
        while (i < ahead.size() && !isWordCharacter(ahead[i]) && !isBlank(ahead[i]) && !isBreak(ahead[i]))
            ++i;
    }
    while (i < ahead.size() && isBlank(ahead[i]))
        ++i;
    qsizetype next = position + i;
    if (next < text.size() && QChar(text.at(next)).isLowSurrogate())
        ++next;
    return next;
}

qsizetype previousWord(const TextStorage &text, qsizetype position)
{
    if (position <= 0)
        return 0;
    const qsizetype from = std::max<qsizetype>(0, position - wordReach);
    const QString behind = text.text(from, position - from);
    qsizetype i = behind.size();
    if (isBreak(behind[i - 1]))
        return previousCharacter(text, position);
    // A break ends this loop and the run below: from 5 in "ab\n  cd" the move stops at 3, the
    // line's start.
    while (i > 0 && isBlank(behind[i - 1]))
        --i;
    if (i > 0 && isWordCharacter(behind[i - 1])) {
        while (i > 0 && isWordCharacter(behind[i - 1]))
            --i;
    } else {
        while (i > 0 && !isWordCharacter(behind[i - 1]) && !isBlank(behind[i - 1]) && !isBreak(behind[i - 1]))
            --i;
    }
    return snapped(text, from + i);
}

// `position` must lie within the text, as it is not clamped here.
std::pair<qsizetype, qsizetype> wordAt(const TextStorage &text, qsizetype position)
{
    const qsizetype from = std::max<qsizetype>(0, position - wordReach);
    const QString around = text.text(from, position - from + wordReach);
    qsizetype at = position - from;
    if (at >= around.size() || isBreak(around[at])) {
        if (at == 0 || isBreak(around[at - 1]))
            return {position, position};
        --at; // at a line's end: the word before it
    }
    // Breaks have a kind of their own so that a run stops at them; `at` itself is no longer on one
    // here.
    const auto kind = [](QChar c) { return isWordCharacter(c) ? 0 : isBlank(c) ? 1 : isBreak(c) ? 3 : 2; };
    const int wanted = kind(around[at]);
    qsizetype first = at;
    while (first > 0 && kind(around[first - 1]) == wanted)
        --first;
    qsizetype last = at + 1;
    while (last < around.size() && kind(around[last]) == wanted)
        ++last;
    qsizetype end = from + last;
    if (end < text.size() && QChar(text.at(end)).isLowSurrogate())
        ++end;
    return {snapped(text, from + first), end};
}

qsizetype lineStartOf(const TextStorage &text, qsizetype position)
{
    return text.lineStart(text.lineAt(position));
}

// A position between CR and LF still belongs to the line they end: in "ab\r\ncd", 3 gives 2.
qsizetype lineEndOf(const TextStorage &text, qsizetype position)
{
    return text.lineEnd(text.lineAt(position));
}

} // namespace textarea
