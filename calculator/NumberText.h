#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calculator {

// The calculator's two conversions. Both use "." as the decimal point whatever the
// locale, because the point key always enters ".".

/// Reads a display text: optional "-", digits with at most one point, optional
/// exponent ("E+15"). A text without digits (a lone point, "") reads as 0, a value
/// too small for a double as 0 with its sign; nullopt when it lies beyond the
/// largest double.
std::optional<double> textToNumber(std::string_view text);

/// The text a finite value shows as: rounded to 15 significant digits, general
/// format ("0.5", "1E+15", "1E-05"), no trailing zeros or point, "0" for -0.
std::string numberToText(double value);

} // namespace calculator
