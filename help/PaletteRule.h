#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

/// Sets colours of the control's own palette by `rule`, from the palette the control
/// inherits, now and again after every change of that palette (another colour scheme
/// on the desktop), so colours fixed at design follow the desktop's light or dark.
void followPalette(QWidget *control, std::function<void(QPalette &own, const QPalette &inherited)> rule);

/// `fixed` where `inherited` is light, as designed. Where it is dark a fixed dark
/// colour cannot be read: the palette's colour of `darkRole` is taken then, or its
/// window text if that does not stand out from the window either.
QColor readableColor(const QPalette &inherited, QColor fixed, QPalette::ColorRole darkRole);
