/*
 * Shows a line as a thin child widget filled with its colour.
 */
#include "Line.h"

#include <QPainter>

Line::Line(QWidget *parent, int x1, int x2, int y, int width, QColor color)
    : QWidget(parent), m_color(color)
{
    // Width 3 starts at y - 1, width 2 at y.
    setGeometry(x1, y - (width - 1) / 2, std::max(1, x2 - x1), std::max(1, width));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
