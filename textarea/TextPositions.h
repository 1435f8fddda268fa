#pragma once

#include "TextStorage.h"

#include <utility>

namespace textarea {

// Where the caret may stand and where its moves by character, word and line take it.
// Plain functions of the text: positions count UTF-16 units and are clamped to it.

/// `position` clamped to the text and moved off the middle of a surrogate pair or a
/// CR LF, to its start: the caret never stands within either.
qsizetype snapped(const TextStorage &text, qsizetype position);

/// The next and previous grapheme boundaries: a surrogate pair, a CR LF and a letter
/// with its combining marks are each one step.
qsizetype nextCharacter(const TextStorage &text, qsizetype position);
qsizetype previousCharacter(const TextStorage &text, qsizetype position);
/// One code point back, as Backspace deletes: a combining mark goes on its own, a
/// surrogate pair or a CR LF whole. -1 at the start.
qsizetype previousCodePoint(const TextStorage &text, qsizetype position);

/// To the start of the next word: over the word or run of punctuation, then the blanks
/// after it. A line break is a step of its own.
qsizetype nextWord(const TextStorage &text, qsizetype position);
/// Back over blanks, then the word or run of punctuation before them.
qsizetype previousWord(const TextStorage &text, qsizetype position);
/// The word, run of blanks or run of punctuation under `position` (at a line's end the
/// one before it; an empty range on an empty line), as a double click selects it.
std::pair<qsizetype, qsizetype> wordAt(const TextStorage &text, qsizetype position);

/// The start of the logical line of `position`, and the position of its break.
qsizetype lineStartOf(const TextStorage &text, qsizetype position);
qsizetype lineEndOf(const TextStorage &text, qsizetype position);

} // namespace textarea
