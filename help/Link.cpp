#include "Link.h"

#include "HandCursor.h"
#include "PaletteRule.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// The style's focus frame over a control that draws none itself (a label, a frameless
// box), so a keyboard user sees where the focus is.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(parentWidget());
        option.rect = rect();
        option.backgroundColor = parentWidget()->palette().color(parentWidget()->backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, parentWidget());
    }
};

// A link as screen readers meet it: the role Link, its text as its name (or its
// accessible name, with the text it shows as its description), and Press to click it.
class LinkAccessible : public QAccessibleWidget
{
public:
    LinkAccessible(QWidget *control, Link *link) : QAccessibleWidget(control, QAccessible::Link), m_link(link) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString own = widget()->accessibleName();
        switch (kind) {
        case QAccessible::Name:
            return own.isEmpty() ? shownText() : own;
        case QAccessible::Description:
            return own.isEmpty() || own == shownText() ? QAccessibleWidget::text(kind) : shownText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            emit m_link->Click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QString shownText() const
    {
        if (const auto *label = qobject_cast<const QLabel *>(widget()))
            return label->text();
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget()))
            return edit->text();
        return {};
    }

    Link *m_link;
};

QAccessibleInterface *linkInterface(const QString &, QObject *object)
{
    auto *control = qobject_cast<QWidget *>(object);
    if (!control)
        return nullptr;
    Link *link = control->findChild<Link *>(QString(), Qt::FindDirectChildrenOnly);
    return link ? new LinkAccessible(control, link) : nullptr;
}

bool activatesLink(const QKeyEvent &key)
{
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space);
}

} // namespace

Link *Link::make(QWidget *control)
{
    return new Link(control);
}

Link::Link(QWidget *control) : QObject(control), m_control(control), focusFrame(new FocusFrame(control))
{
    followPalette(control, [](QPalette &own, const QPalette &inherited) {
        const QColor color = readableColor(inherited, QColor(0x00, 0x00, 0xFF), QPalette::Link);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            own.setColor(role, color);
    });
    QFont font = control->font();
    font.setUnderline(true);
    control->setFont(font);
    control->setCursor(handCursor());
    // After the controls of the window's own tab order, as the last ones made.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);

    QAccessible::installFactory(linkInterface); // once: a factory installed already is kept
    // An interface made before this (the label's text set, a screen reader asking) has
    // the plain control's role; it is dropped, so the next request makes the link's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(control);
        made && made->role() != QAccessible::Link)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

bool Link::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a release of the left button over the control it was pressed on.
    if (watched != m_control)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_control->rect().contains(mouse->position().toPoint()))
            emit Click();
        break;
    }
    case QEvent::KeyPress: {
        // Taken here, so Enter clicks the link and not the window's default button.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (activatesLink(*key)) {
            if (!key->isAutoRepeat())
                emit Click();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        focusFrame->setGeometry(m_control->rect());
        focusFrame->show();
        focusFrame->raise();
        break;
    case QEvent::FocusOut:
        focusFrame->hide();
        break;
    case QEvent::Resize:
        focusFrame->setGeometry(m_control->rect());
        break;
    default:
        break;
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
