#include "Link.h"

#include "HandCursor.h"

#include <QFontMetricsF>
#include <QLineEdit>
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

void fitFontToWidth(QWidget *control, const QString &text)
{
    int room = control->contentsRect().width();
    if (const auto *edit = qobject_cast<QLineEdit *>(control)) {
        const QMargins margins = edit->textMargins();
        // A line edit keeps two pixels on each side and one for its caret.
        room -= margins.left() + margins.right() + 2 * 2 + 1;
    }
    QFont font = control->font();
    while (font.pointSizeF() > 6 && QFontMetricsF(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    control->setFont(font);
}
