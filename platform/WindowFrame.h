#pragma once

#include <chrono>

class QWidget;

namespace platform {

/// Waits, at most `limit`, until the window manager has framed the shown top-level
/// `window` and the toolkit knows the frame's margins, so that a place and size of the
/// outer frame can be applied and read back. True at once where windows get no frame of
/// a window manager (none runs, or the desktop is not X11); false when the limit passed.
bool waitForWindowFrame(QWidget &window, std::chrono::milliseconds limit);

} // namespace platform
