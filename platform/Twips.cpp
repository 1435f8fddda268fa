#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

Twips Twips::forScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return Twips(screen ? screen->logicalDotsPerInchY() : 96.0);
}

int Twips::toPixels(double twips) const
{
    // Clamped first: a place of billions of twips would wrap around to one on the
    // screen, and sums of places and sizes in pixels must not overflow.
    const double pixels = twips * m_dpi / 1440.0;
    if (std::isnan(pixels))
        return 0;
    return static_cast<int>(std::lround(std::clamp(pixels, double(-maxPixels), double(maxPixels))));
}

QRect Twips::toPixels(double left, double top, double width, double height) const
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace platform
