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
    followDesktopColorScheme();
}

void Application::followDesktopColorScheme()
{
    // Where the platform's theme gave light colours to a desktop that asks for dark
    // ones, every window takes a dark palette; system colours follow it.
    if (platform::DesktopTheme::prefersDark().value_or(false) && !platform::DesktopTheme::isDark(palette()))
        setPalette(platform::DesktopTheme::darkPalette());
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
