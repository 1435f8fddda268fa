#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// Twips, 1440 to the inch, against device-independent pixels at a logical DPI.
class Twips
{
public:
    explicit constexpr Twips(double logicalDpi = 96.0) : m_dpi(logicalDpi) {}

    /// The conversion of the primary screen (96 DPI when there is no screen).
    static Twips forScreen();

    /// The largest distance in pixels, the largest size a widget can take.
    static constexpr int maxPixels = (1 << 24) - 1;

    constexpr double dpi() const { return m_dpi; }
    /// Rounded to whole pixels, and clamped to ±maxPixels.
    int toPixels(double twips) const;
    double fromPixels(int pixels) const { return pixels * 1440.0 / m_dpi; }

    QRect toPixels(double left, double top, double width, double height) const;
    QSize toPixels(QSizeF twips) const { return {toPixels(twips.width()), toPixels(twips.height())}; }

private:
    double m_dpi;
};

} // namespace platform
