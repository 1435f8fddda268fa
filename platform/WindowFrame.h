#pragma once

#include <chrono>

class QWidget;

namespace platform {

/// Waits, at most `limit`, until a window manager has framed the shown `window` and the
/// toolkit knows the frame; true at once where none frames it, false when time ran out.
bool waitForWindowFrame(QWidget &window, std::chrono::milliseconds limit);

/// Centres the `dialog`'s frame on its owner's, then keeps it whole on the owner's screen.
void centreOnOwner(QWidget &dialog);

} // namespace platform
