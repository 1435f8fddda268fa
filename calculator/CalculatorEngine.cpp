#include "CalculatorEngine.h"

#include "CalculatorHost.h"
#include "NumberText.h"

#include <cmath>
#include <utility>

namespace calculator {

namespace {

bool isOperator(std::string_view key)
{
    return key == "+" || key == "-" || key == "*" || key == "/";
}

bool isNonZeroDigit(std::string_view key)
{
    return key.size() == 1 && key.front() >= '1' && key.front() <= '9';
}

} // namespace

void CalculatorEngine::PressKey(std::string_view key)
{
    if (key == "0") {
        // A zero on the fresh display would only repeat the zero shown.
        if (display == "0." && EntryStarted == 0)
            return;
        ShowDisplay(key);
    } else if (isNonZeroDigit(key)) {
        ShowDisplay(key);
    } else if (key == ".") {
        // The text shown decides, even when the next digit will blank it. A refused
        // point still starts the entry, so "." "5" on "0." reads 0.5.
        if (display.find('.') == std::string::npos)
            ShowDisplay(key);
        else
            EntryStarted = 1;
    } else if (key == "C") {
        ResetCalculator();
    } else if (isOperator(key) || key == "=") {
        CheckSign(key);
    }
}

void CalculatorEngine::ShowDisplay(std::string_view ButtonPress)
{
    // With no operator pending, an entry starts a new calculation.
    if (PendingOperator.empty()) {
        FirstOperand.clear();
        SecondOperand.clear();
    }
    std::string text = display;
    if (ClearOnNextEntry == 1) {
        ClearOnNextEntry = 0;
        text.clear();
    }
    if (EntryStarted == 0) {
        EntryStarted = 1;
        text = ButtonPress;
    } else {
        text += ButtonPress;
    }
    setDisplay(text);
    host.focusEquals();
}

void CalculatorEngine::CheckSign(std::string_view ButtonPress)
{
    // "=" travels on as an empty operator, so a second "=" finds nothing to do.
    const std::string sign(ButtonPress == "=" ? std::string_view() : ButtonPress);
    if (FirstOperand.empty()) {
        FirstOperand = display;
        ClearOnNextEntry = 1;
        EntryStarted = 0;
        PendingOperator = sign;
    } else if (SecondOperand.empty()) {
        if (!PendingOperator.empty()) {
            SecondOperand = display;
            ClearOnNextEntry = 1;
        } else {
            ClearOnNextEntry = 1;
            PendingOperator = sign;
        }
    }
    if (!SecondOperand.empty()) {
        ComputeNumber();
        PendingOperator = sign;
    }
}

void CalculatorEngine::ComputeNumber()
{
    if (FirstOperand == "0." || FirstOperand.empty())
        FirstOperand = "0";
    if (SecondOperand == "0." || SecondOperand.empty())
        SecondOperand = "0";
    carryOutPendingOperation();
    EntryStarted = 0;
    // The next operation starts from the result as shown, not from the full double.
    const std::string text = numberToText(LastAnswer);
    setDisplay(text);
    FirstOperand = text;
    PendingOperator.clear();
    SecondOperand.clear();
    host.focusEquals();
}

void CalculatorEngine::carryOutPendingOperation()
{
    if (!isOperator(PendingOperator))
        return;
    // A refused operation leaves LastAnswer as it was; ComputeNumber then shows it.
    const std::optional<double> a = textToNumber(FirstOperand);
    const std::optional<double> b = textToNumber(SecondOperand);
    if (!a || !b) {
        host.showMessage(std::string(tooLargeMessage));
        return;
    }
    double result = 0;
    switch (PendingOperator.front()) {
    case '+':
        result = *a + *b;
        break;
    case '-':
        result = *a - *b;
        break;
    case '*':
        result = *a * *b;
        break;
    case '/':
        if (*b == 0) {
            host.showMessage(std::string(divideByZeroMessage));
            return;
        }
        result = *a / *b;
        break;
    }
    if (!std::isfinite(result)) {
        host.showMessage(std::string(tooLargeMessage));
        return;
    }
    LastAnswer = result;
}

void CalculatorEngine::setDisplay(std::string text)
{
    display = std::move(text);
    host.setDisplayText(display);
}

void CalculatorEngine::ResetCalculator()
{
    setDisplay("0.");
    EntryStarted = 0;
    FirstOperand.clear();
    SecondOperand.clear();
    PendingOperator.clear();
    ClearOnNextEntry = 0;
    host.focusEquals();
}

} // namespace calculator
