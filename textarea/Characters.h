#pragma once

#include <QChar>

namespace textarea {

// The kinds of character that caret moves, word moves and selections tell apart.
inline bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }
inline bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }
inline bool isBlank(QChar c) { return !isBreak(c) && c.isSpace(); }

} // namespace textarea
