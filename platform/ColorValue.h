#pragma once

#include <QColor>
#include <QPalette>

// Colours as the 32-bit values the settings and the dialog object use: 0x00BBGGRR,
// or a system colour index with the high bit set, resolved against the desktop palette.
namespace ColorValue {

constexpr qint32 systemWindowText = qint32(0x80000008u);
constexpr qint32 systemWindowBackground = qint32(0x80000005u);
constexpr qint32 systemButtonFace = qint32(0x8000000Fu);

constexpr bool isSystemColor(qint32 value) { return quint32(value) & 0x80000000u; }

/// The colour a value stands for; system colours take the given palette's colour.
QColor toColor(qint32 value, const QPalette &palette);
/// The 0x00BBGGRR value of a colour.
qint32 fromColor(const QColor &color);

} // namespace ColorValue
