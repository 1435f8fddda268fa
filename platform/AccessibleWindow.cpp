#include "AccessibleWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace platform {

namespace {

constexpr const char *windowProperty = "penwickAccessibleWindow";

QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && widget->property(windowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void exposeAsWindow(QWidget *window)
{
    window->setProperty(windowProperty, true);
    QAccessible::installFactory(windowInterface); // once: a factory installed already is kept
    // An interface made before this (a title set early, a screen reader asking) has
    // the plain widget's role; it is dropped, so the next request makes the window's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(window);
        made && made->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace platform
