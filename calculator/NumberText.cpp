/*
 * Turns display texts into doubles and back with from_chars and to_chars, which ignore the locale.
 * On a range error, textToNumber asks isBeyondLargest whether the number was too large or too
 * small. Writing first formats the value in scientific form to learn its exponent after rounding,
 * then builds the scientific or the fixed text and strips trailing zeros.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace calculator {

namespace {

constexpr int significantDigits = 15;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// from_chars reports both overflow and underflow as out of range; the decimal
// exponent of the first significant digit tells them apart.
bool isBeyondLargest(std::string_view text)
{
    std::size_t i = (!text.empty() && text.front() == '-') ? 1 : 0;
    long intDigits = 0;
    long firstSignificant = 0; // decimal exponent of the first non-zero digit
    bool found = false;
    bool afterPoint = false;
    long fractionIndex = 0;
    for (; i < text.size() && (isDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint)
            ++fractionIndex;
        else
            ++intDigits;
        if (!found && text[i] != '0') {
            found = true;
            // Integer digits count up from 1 and fraction places down from -1, so the sign tells
            // them apart: "0.05" gives -2.
            firstSignificant = afterPoint ? -fractionIndex : intDigits;
        }
    }
    if (!found)
        return false;
    if (firstSignificant > 0) // counted from the left; make it the digit's exponent
        firstSignificant = intDigits - firstSignificant;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        // The cap of 100000 keeps a long run of exponent digits from overflowing the long.
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        if (negative)
            exponent = -exponent;
    }
    // The text is known to be out of range, so the sign settles it: "1E+400" gives 400,
    // "0.01E-400" gives -402.
    return firstSignificant + exponent >= 0;
}

void dropTrailingZeros(std::string &text)
{
    // Without a point the zeros belong to the number: "100" must stay "100".
    if (text.find('.') == std::string::npos)
        return;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
}

} // namespace

std::optional<double> textToNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range) {
        if (isBeyondLargest(text))
            return std::nullopt;
        return (!text.empty() && text.front() == '-') ? -0.0 : 0.0;
    }
    return value;
}

std::string numberToText(double value)
{
    char buffer[64];
    // Infinity and NaN are written without an exponent, so the search for 'e' below would find
    // nothing.
    if (!std::isfinite(value)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    }
    if (value == 0)
        return "0";

    // The exponent after rounding to 15 digits decides the form, as in printf's %G.
    const auto scientificEnd = std::to_chars(buffer, buffer + sizeof buffer, value,
                                             std::chars_format::scientific, significantDigits - 1).ptr;
    const std::string_view scientific(buffer, scientificEnd - buffer);
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    // Skips the 'e' and the sign, because from_chars does not accept a "+".
    const char *digits = scientific.data() + e + 2;
    std::from_chars(digits, scientificEnd, exponent);
    if (scientific[e + 1] == '-')
        exponent = -exponent;

    // 999999999999999.9 rounds to 1.00000000000000e+15, so its exponent is 15, not 14, and it
    // shows as "1E+15".
    if (exponent < -4 || exponent >= significantDigits) {
        std::string text(scientific.substr(0, e));
        dropTrailingZeros(text);
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
        return text;
    }
    // Keeps 15 significant digits: 0.1 + 0.2 has exponent -1, so 15 places give 0.300000000000000,
    // which ends as "0.3".
    const auto fixedEnd = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                        significantDigits - 1 - exponent).ptr;
    std::string text(buffer, fixedEnd);
    dropTrailingZeros(text);
    return text;
}

} // namespace calculator
