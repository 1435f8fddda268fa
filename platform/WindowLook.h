#pragma once

#include <QFont>
#include <QIcon>

namespace platform {

/// The program's icon for a window's title bar: the drawing, with its 32-pixel picture.
QIcon applicationIcon();

/// MS Sans Serif at `points`, the face of the classic dialogs; where the desktop has
/// no such face, the family of `fallback`.
QFont classicFont(double points, const QFont &fallback = QFont());

} // namespace platform
