#pragma once

#include <QStringView>

/// The words of a text as Tools > Word Count reports them: the non-empty pieces
/// between spaces plus the non-empty pieces between line feeds, minus one; 0 for
/// the empty text. Tabs and CRs separate nothing.
qsizetype wordCount(QStringView text);
