/*
 * Keeps a control's colours in step with the palette around it. followPalette attaches a filter
 * object that runs the rule at once and again on each PaletteChange the control receives; rules
 * can call readableColor to pick a colour for a light or dark background.
 */
#include "PaletteRule.h"

#include "platform/DesktopTheme.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class PaletteRule : public QObject
{
public:
    PaletteRule(QWidget *control, std::function<void(QPalette &, const QPalette &)> rule)
        : QObject(control), m_control(control), m_rule(std::move(rule))
    {
        apply();
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && event->type() == QEvent::PaletteChange && !m_applying)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // The parent's palette is read because the control's own already holds colours set by the
        // rule.
        const QWidget *parent = m_control->parentWidget();
        const QPalette inherited = parent ? parent->palette() : QApplication::palette(m_control);
        QPalette own = m_control->palette();
        m_rule(own, inherited);
        // setPalette sends PaletteChange to the control before it returns; without the flag the
        // filter would call apply again from inside itself.
        m_applying = true;
        m_control->setPalette(own);
        m_applying = false;
    }

    QWidget *m_control;
    std::function<void(QPalette &, const QPalette &)> m_rule;
    bool m_applying = false;
};

} // namespace

void followPalette(QWidget *control, std::function<void(QPalette &own, const QPalette &inherited)> rule)
{
    // The control owns the new object as its parent and deletes it.
    new PaletteRule(control, std::move(rule));
}

QColor readableColor(const QPalette &inherited, QColor fixed, QPalette::ColorRole darkRole)
{
    using platform::DesktopTheme;
    if (!DesktopTheme::isDark(inherited))
        return fixed;
    const QColor background = inherited.color(QPalette::Window);
    const QColor themed = inherited.color(darkRole);
    // Text wants 4.5:1 against its background.
    if (DesktopTheme::contrast(themed, background) >= 4.5)
        return themed;
    return inherited.color(QPalette::WindowText);
}
