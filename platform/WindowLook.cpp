/*
 * Builds the icon from two resource files, and the font by replacing only the families and size in
 * a copy of the fallback.
 */
#include "WindowLook.h"

using namespace Qt::StringLiterals;

namespace platform {

QIcon applicationIcon()
{
    QIcon icon(u":/icons/penwick.svg"_s);
    icon.addFile(u":/icons/penwick-32.png"_s, QSize(32, 32));
    return icon;
}

QFont classicFont(double points, const QFont &fallback)
{
    QFont font = fallback;
    font.setFamilies({u"MS Sans Serif"_s, fallback.family()});
    font.setPointSizeF(points);
    return font;
}

} // namespace platform
