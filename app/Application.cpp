#include "Application.h"

#include "platform/DesktopTheme.h"
#include "platform/LastGuard.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Penwick"));
    setOrganizationName(QStringLiteral("Penwick"));
    setApplicationVersion(QStringLiteral("2.00"));
    // Names the desktop entry, so the desktop shows the right icon and, on Wayland,
    // the right application id.
    setDesktopFileName(QStringLiteral("io.github.penwick.Penwick"));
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
        if (!m_darkPaletteSet && !DesktopTheme::isDark(palette())) {
            setPalette(DesktopTheme::darkPalette());
            m_darkPaletteSet = true;
        }
    } else if (m_darkPaletteSet) {
        setPalette(QPalette());
        m_darkPaletteSet = false;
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
