#pragma once

#include <chrono>

class QWidget;

namespace platform {

/// Waits, at most `limit`, until a window manager has framed the shown `window` and the
/// toolkit knows the frame; true at once where none frames it, false when time ran out.
bool waitForWindowFrame(QWidget &window, std::chrono::milliseconds limit);

/// Whether the window system lets a program read and set where its top-level windows
/// stand: not on Wayland, where the compositor places them and never tells.
bool windowPlacesKnown();

/// Centres the `dialog`'s frame on its owner's, then keeps it whole on the owner's
/// screen; where window places are not known, the window system places it.
void centreOnOwner(QWidget &dialog);

} // namespace platform
