#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform {

Twips Twips::forScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return Twips(screen ? screen->logicalDotsPerInchY() : 96.0);
}

int Twips::toPixels(double twips) const
{
    return static_cast<int>(std::lround(twips * m_dpi / 1440.0));
}

QRect Twips::toPixels(double left, double top, double width, double height) const
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace platform
