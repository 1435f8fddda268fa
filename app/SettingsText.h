#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The text forms of the values kept in the settings store. A reader returns
// nothing for a text that is not of its type, so the caller can use the default.
namespace SettingsText {

/// "True" or "False" in any letter case, or a decimal number (0 is false).
std::optional<bool> toBool(const QString &text);
QString fromBool(bool value);

/// Decimal text by the locale's rules (the C locale's are accepted too).
std::optional<float> toSingle(const QString &text, const QLocale &locale = QLocale::system());
/// At most seven significant digits, no trailing zeros, the locale's decimal separator;
/// the digits and the sign are always "0" to "9" and "-".
QString fromSingle(float value, const QLocale &locale = QLocale::system());

/// The decimal text of a signed 32-bit colour value.
std::optional<qint32> toColor(const QString &text);
QString fromColor(qint32 value);

} // namespace SettingsText
