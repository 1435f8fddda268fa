#include "Link.h"

#include "HandCursor.h"

#include <QMouseEvent>
#include <QWidget>

Link *Link::make(QWidget *control)
{
    return new Link(control);
}

Link::Link(QWidget *control) : QObject(control), m_control(control)
{
    QPalette palette = control->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, QColor(0x00, 0x00, 0xFF));
    control->setPalette(palette);
    QFont font = control->font();
    font.setUnderline(true);
    control->setFont(font);
    control->setCursor(handCursor());
    control->installEventFilter(this);
}

bool Link::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a release of the left button over the control it was pressed on.
    if (watched == m_control && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_control->rect().contains(mouse->position().toPoint()))
            emit Click();
    }
    return QObject::eventFilter(watched, event);
}
