/*
 * Converts between QColor and 32-bit colour values: plain ones carry red in the lowest byte,
 * system ones an index that picks a palette role.
 */
#include "ColorValue.h"

namespace ColorValue {

QColor toColor(qint32 value, const QPalette &palette)
{
    if (!isSystemColor(value)) {
        // 0x00FF8000 gives red 0, green 128 and blue 255.
        const auto bits = quint32(value);
        return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
    }
    // Only the low byte selects: 0x80000005 becomes 5, the Base colour. An index not listed takes
    // the window colour.
    switch (quint32(value) & 0xFFu) {
    case 0x05: return palette.color(QPalette::Active, QPalette::Base);
    case 0x08: return palette.color(QPalette::Active, QPalette::Text);
    case 0x0F: return palette.color(QPalette::Active, QPalette::Button);
    case 0x12: return palette.color(QPalette::Active, QPalette::ButtonText);
    case 0x0D: return palette.color(QPalette::Active, QPalette::Highlight);
    case 0x0E: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x18: return palette.color(QPalette::Active, QPalette::ToolTipBase);
    case 0x17: return palette.color(QPalette::Active, QPalette::ToolTipText);
    default: return palette.color(QPalette::Active, QPalette::Window);
    }
}

qint32 fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // Alpha is dropped and the top byte stays 0, so the result never reads as a system colour.
    return qint32(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

} // namespace ColorValue
