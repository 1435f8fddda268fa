#pragma once

#include <chrono>

class QWidget;

namespace platform {

/// Waits, at most `limit`, until the window manager has framed the shown top-level
/// `window` and the toolkit knows the frame's margins, so that a place and size of the
/// outer frame can be applied and read back. True at once where windows get no frame of
/// a window manager (none runs, or the desktop is not X11); false when the limit passed.
bool waitForWindowFrame(QWidget &window, std::chrono::milliseconds limit);

/// Moves the `dialog`, about to be shown, so that its frame is centred on its owner's
/// frame, and then only as far as needed to lie whole on the owner's screen. A dialog
/// without an owner stays where it is.
void centreOnOwner(QWidget &dialog);

} // namespace platform
