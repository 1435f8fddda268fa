#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calculator {

class CalculatorHost;

// The state of one calculator. Operands are display texts; the flags hold 0 or 1.
struct CalculatorState
{
    std::string FirstOperand;          // "" = none
    std::string SecondOperand;         // set only right before ComputeNumber
    double LastAnswer = 0;             // result of the last operation carried out
    std::string PendingOperator;       // "+", "-", "*", "/" or "" for none
    std::int16_t EntryStarted = 0;     // 1: the next digit or point is appended
    std::int16_t ClearOnNextEntry = 0; // 1: the next digit or point first blanks the display
};

// The four-function calculator, driven by key texts: "0"-"9", ".", "+", "-", "*",
// "/", "=" and "C". The engine keeps the display text and hands each new one to the
// host, which only shows it.
class CalculatorEngine : private CalculatorState
{
public:
    static constexpr std::string_view divideByZeroMessage = "Cant divide by zero.";
    static constexpr std::string_view tooLargeMessage = "The result is too large.";

    explicit CalculatorEngine(CalculatorHost &host) : host(host) {}

    const CalculatorState &state() const { return *this; }
    /// The text the display shows: "0." until the first key.
    const std::string &displayText() const { return display; }

    void PressKey(std::string_view key);
    void ShowDisplay(std::string_view ButtonPress);
    void CheckSign(std::string_view ButtonPress);
    void ComputeNumber();
    void ResetCalculator();

private:
    void carryOutPendingOperation();
    void setDisplay(std::string text);

    CalculatorHost &host;
    std::string display = "0.";
};

} // namespace calculator
