#pragma once

#include <QColor>
#include <QWidget>

// A horizontal line drawn in one colour: a control of its own, so it has a name and a
// place like the other controls of its window.
class Line : public QWidget
{
public:
    /// From (x1, y) to (x2, y) in pixels, `width` pixels thick, centred on y.
    Line(QWidget *parent, int x1, int x2, int y, int width, QColor color);

    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
