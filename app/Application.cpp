#include "Application.h"

#include "platform/DesktopTheme.h"
#include "platform/LastGuard.h"

using namespace Qt::StringLiterals;

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(u"Penwick"_s);
    setOrganizationName(u"Penwick"_s);
    setApplicationVersion(u"2.00"_s);
    // Names the desktop entry, so the desktop shows the right icon and, on Wayland,
    // the right application id.
    setDesktopFileName(u"io.github.penwick.Penwick"_s);
    followDesktopColorScheme(platform::DesktopTheme::prefersDark());
    // The desktop may change its scheme while the program runs.
    connect(new platform::ColorSchemeWatcher(this), &platform::ColorSchemeWatcher::changed, this,
            &Application::followDesktopColorScheme);
}

void Application::followDesktopColorScheme(std::optional<bool> prefersDark)
{
    // Where the platform's theme gave light colours to a desktop that asks for dark
    // ones, every window takes a dark palette; system colours follow it. When the
    // desktop turns light again, the platform's own palette comes back.
    using platform::DesktopTheme;
    if (prefersDark.value_or(false)) {
        if (!darkPaletteSet && !DesktopTheme::isDark(palette())) {
            setPalette(DesktopTheme::darkPalette());
            darkPaletteSet = true;
        }
    } else if (darkPaletteSet) {
        setPalette(QPalette());
        darkPaletteSet = false;
    }
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::reportError(m_messages, std::current_exception());
    }
    return false;
}
