#pragma once

#include <QCursor>

/// The mouse pointer of every link: a two-colour 32 x 32 hand with a raised index
/// finger, its hot spot (6, 0) at the tip of the finger.
QCursor handCursor();
