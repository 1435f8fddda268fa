#pragma once

#include "TextStorage.h"

#include <QByteArray>
#include <QString>

// The text as other programs are handed it (the clipboard, the primary selection, a
// drag, screen readers): every line break, CR LF, lone CR or lone LF, is one LF, as on
// every Linux desktop. The document keeps its own breaks; only what goes out changes.

namespace textarea {

/// `text` with each of its breaks made one LF.
QString lfText(QString text);
/// The UTF-8 of `text` with each of its breaks made one LF, in one buffer no larger than
/// the text's own bytes; an unpaired surrogate becomes U+FFFD, as UTF-8 has no form for it.
QByteArray lfUtf8(const TextStorage &text);

} // namespace textarea
