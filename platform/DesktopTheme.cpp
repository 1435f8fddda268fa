/*
 * Reads the desktop's light or dark preference over D-Bus, follows its changes, and supplies a
 * dark palette with measures for judging colours. The preference arrives in two ways, by a
 * blocking call in prefersDark and by a signal to ColorSchemeWatcher; schemeOf decodes both, so
 * they give the same three answers: dark, light or none. The palette functions use no D-Bus and
 * work on the colours they are given.
 */
#include "DesktopTheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearance = u"org.freedesktop.appearance"_s;
const QString colorScheme = u"color-scheme"_s;

// 0 no preference, 1 dark, 2 light; the value may come wrapped in variants.
std::optional<bool> schemeOf(QVariant value)
{
    // A loop rather than a single step, because the number of wrappers may differ between the
    // call's reply and the signal.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // Tells a value that is not a number from a real 0; both end as no preference, as does a
    // number above 2.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<bool> DesktopTheme::prefersDark()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       u"Read"_s);
    call << appearance << colorScheme;
    // A desktop without the portal answers at once with an error; never wait long for one.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // A timeout, like a missing portal, comes back as an error message and so ends as no answer.
    // The empty check guards constFirst below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemeOf(reply.arguments().constFirst());
}

// Subscribes to the portal's signal for as long as this object lives. Qt matches the slot by its
// text at run time, so renaming settingChanged or changing its parameter means changing the SLOT
// text too.
ColorSchemeWatcher::ColorSchemeWatcher(QObject *parent) : QObject(parent)
{
    // Without a session bus there is nothing to follow; the scheme read at start stays.
    // The signal is taken from whichever program serves the portal's path: the portal
    // may start, or start again, after the program.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The slot takes the whole message: its argument types need no registering first.
    if (bus.isConnected())
        bus.connect(QString(), portalPath, settingsInterface, u"SettingChanged"_s, this,
                    SLOT(settingChanged(QDBusMessage)));
}

void ColorSchemeWatcher::settingChanged(const QDBusMessage &message)
{
    // SettingChanged(namespace, key, value)
    const QList<QVariant> arguments = message.arguments();
    // The signal also reports other settings, which are passed over. The size is tested first
    // because the indexing after it relies on three arguments.
    if (arguments.size() == 3 && arguments[0].toString() == appearance && arguments[1].toString() == colorScheme)
        emit changed(schemeOf(arguments[2]));
}

bool DesktopTheme::isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so the limit is the middle. The window colour of darkPalette,
    // with channels 43 to 48, comes out near 45 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

double DesktopTheme::contrast(QColor a, QColor b)
{
    // Each channel, from 0 to 1, is made linear before weighting. The three weights add up to 1,
    // so white gives 1 and black 0.
    const auto luminance = [](QColor color) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    // Sorting the two makes the result the same whichever colour is passed first.
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // White on black gives 1.05 / 0.05 = 21, and equal colours give 1. The added 0.05 also keeps
    // the divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

QPalette DesktopTheme::darkPalette()
{
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xc4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xf0));
    // setColor without a group writes all groups, so the disabled colours must come after the
    // general ones or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

} // namespace platform
