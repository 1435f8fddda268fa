#include "ToolBar.h"

#include "CustomizeToolbarDialog.h"
#include "ImageList.h"

#include <QAction>
#include <QActionGroup>
#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

QList<ToolBar::Button> ToolBar::defaultButtons()
{
    using S = Style;
    // The tool tips are translated here, as the buttons are made.
    return {
        {u"New"_s, tr("New"), u"New"_s, S::Normal, false},
        {u"Open"_s, tr("Open"), u"Open"_s, S::Normal, false},
        {u"Save"_s, tr("Save"), u"Save"_s, S::Normal, false},
        {{}, {}, {}, S::Separator, false},
        {u"Print"_s, tr("Print"), u"Print"_s, S::Normal, false},
        {{}, {}, {}, S::Separator, false},
        {u"Cut"_s, tr("Cut"), u"Cut"_s, S::Normal, false},
        {u"Copy"_s, tr("Copy"), u"Copy"_s, S::Normal, false},
        {u"Paste"_s, tr("Paste"), u"Paste"_s, S::Normal, false},
        {{}, {}, {}, S::Separator, false},
        {u"Spell"_s, tr("Spell Check"), u"Spell"_s, S::Normal, false},
        {{}, {}, {}, S::Separator, false},
        {u"Left"_s, tr("Align Left"), u"Align Left"_s, S::Group, true},
        {u"Center"_s, tr("Center"), u"Center"_s, S::Group, false},
        {u"Right"_s, tr("Align Right"), u"Align Right"_s, S::Group, false},
    };
}

ToolBar::ToolBar(const ImageList &images, QWidget *parent) : QToolBar(parent), m_images(images)
{
    setObjectName(u"tbToolBar"_s);
    setAccessibleName(tr("Toolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(images.imageSize());
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The right button opens the customise dialog (MouseUp), never a menu of the toolkit's.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setButtons(defaultButtons());
}

void ToolBar::setButtons(const QList<Button> &buttons)
{
    const QString pressedKey = [this] {
        for (qsizetype i = 0; i < m_actions.size(); ++i) {
            if (m_buttons[i].style == Style::Group && m_actions[i]->isChecked())
                return m_buttons[i].key;
        }
        return QString();
    }();
    clear();
    // The toolbar only lets go of its buttons; they are its children still.
    qDeleteAll(m_actions);
    m_actions.clear();
    delete m_group;
    m_group = new QActionGroup(this);
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    m_buttons = buttons;

    for (const Button &button : std::as_const(m_buttons)) {
        QAction *action = nullptr;
        if (button.style == Style::Separator) {
            action = addSeparator();
        } else {
            action = addAction(m_images.image(button.imageKey), QString());
            action->setObjectName(button.key);
            action->setToolTip(button.toolTip);
            action->setIconText(button.toolTip);
            action->setData(button.key);
            if (button.style == Style::Group) {
                action->setCheckable(true);
                m_group->addAction(action);
                action->setChecked(pressedKey.isNull() ? button.pressed : button.key == pressedKey);
            }
            const QString key = button.key;
            connect(action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
            if (QWidget *widget = widgetForAction(action)) {
                widget->setObjectName(button.key);
                widget->setAccessibleName(button.toolTip);
                widget->setFixedSize(23, 22);
                widget->installEventFilter(this);
            }
        }
        m_actions.append(action);
    }
}

QList<ToolBar::Button> ToolBar::buttons() const
{
    QList<Button> current = m_buttons;
    for (qsizetype i = 0; i < current.size(); ++i)
        current[i].pressed = current[i].style == Style::Group && m_actions[i]->isChecked();
    return current;
}

QAction *ToolBar::button(const QString &key) const
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].style != Style::Separator && m_buttons[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return m_actions[i];
    }
    return nullptr;
}

int ToolBar::value(const QString &key) const
{
    const QAction *action = button(key);
    return action && action->isChecked() ? 1 : 0;
}

void ToolBar::setValue(const QString &key, int value)
{
    if (QAction *action = button(key); action && action->isCheckable())
        action->setChecked(value != 0);
}

void ToolBar::Customize()
{
    CustomizeToolbarDialog dialog(*this, window());
    dialog.exec();
}

void ToolBar::emitMouseUp(const QMouseEvent &release)
{
    int button = 0;
    switch (release.button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::RightButton: button = 2; break;
    case Qt::MiddleButton: button = 4; break;
    default: return;
    }
    // Raised once the release has been handled: a handler may open the customise
    // dialog, which may remove the very button that is still handling the release.
    QMetaObject::invokeMethod(this, [this, button] { emit MouseUp(button); }, Qt::QueuedConnection);
}

bool ToolBar::eventFilter(QObject *watched, QEvent *event)
{
    // A release over a button is a release over the toolbar too.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        lastButtonRelease = {release->timestamp(), release->button()};
        emitMouseUp(*release);
    }
    return QToolBar::eventFilter(watched, event);
}

void ToolBar::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that a button ignored (a right click, say) comes on to the toolbar as
    // a copy with the same time stamp: its MouseUp has been raised already.
    if (lastButtonRelease != std::pair{event->timestamp(), event->button()})
        emitMouseUp(*event);
    lastButtonRelease = {};
    QToolBar::mouseReleaseEvent(event);
}
