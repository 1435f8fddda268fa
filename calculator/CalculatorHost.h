#pragma once

#include <string>

namespace calculator {

// What the engine needs from whoever shows it: the window, or a test that records.
class CalculatorHost
{
public:
    virtual ~CalculatorHost() = default;
    /// Shows the engine's new display text.
    virtual void setDisplayText(const std::string &text) = 0;
    /// A modal message box with one OK button; returns when the user has closed it.
    virtual void showMessage(const std::string &text) = 0;
    /// Moves the keyboard focus to the "=" button.
    virtual void focusEquals() = 0;
};

} // namespace calculator
