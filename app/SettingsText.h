#pragma once

#include <QString>

#include <optional>

// The text forms of the values kept in the settings store. A reader returns
// nothing for a text that is not of its type, so the caller can use the default.
namespace SettingsText {

/// "True" or "False" in any letter case, or a decimal number (0 is false).
std::optional<bool> toBool(const QString &text);
QString fromBool(bool value);

/// Decimal text by the system locale's rules (the C locale's are accepted too).
std::optional<float> toSingle(const QString &text);
/// At most seven significant digits, no trailing zeros, the locale's decimal separator.
QString fromSingle(float value);

/// The decimal text of a signed 32-bit colour value.
std::optional<qint32> toColor(const QString &text);
QString fromColor(qint32 value);

} // namespace SettingsText
