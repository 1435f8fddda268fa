#pragma once

class QWidget;

namespace platform {

/// Makes a top-level plain widget a window to assistive technology (the frame role a
/// main window has), not a "filler"; its accessible name stays its title.
void exposeAsWindow(QWidget *window);

} // namespace platform
