#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QPalette>

#include <optional>

namespace platform {

// The desktop's colour scheme where the toolkit does not follow it by itself.
class DesktopTheme
{
public:
    /// True when the desktop asks for dark colours, false for light, nothing when it
    /// does not say (read from the desktop portal's appearance setting).
    static std::optional<bool> prefersDark();

    /// A dark palette for the application's style, used when the desktop prefers dark
    /// colours but the platform gave a light palette.
    static QPalette darkPalette();

    /// Whether a palette's windows are drawn dark.
    static bool isDark(const QPalette &palette);

    /// The contrast ratio of two colours as the web's accessibility guidelines define
    /// it, from 1 (the same) to 21 (black on white).
    static double contrast(QColor a, QColor b);
};

// Tells of each change of the desktop's colour scheme while the program runs (the
// desktop portal's SettingChanged signal for the appearance's color-scheme).
class ColorSchemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ColorSchemeWatcher(QObject *parent = nullptr);

signals:
    /// As DesktopTheme::prefersDark(): true dark, false light, nothing no preference.
    void changed(std::optional<bool> prefersDark);

private slots:
    void settingChanged(const QDBusMessage &message);
};

} // namespace platform
