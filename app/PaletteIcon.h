#pragma once

#include <QIcon>

/// The SVG picture at `path` as an icon whose `currentColor` parts take the
/// application palette's button text colour each time it is drawn, so the picture
/// reads on light and dark desktops and follows a change of the colour scheme.
QIcon paletteIcon(const QString &path);
