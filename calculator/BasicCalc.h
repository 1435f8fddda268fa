#pragma once

#include "calculator/CalculatorEngine.h"
#include "calculator/CalculatorHost.h"

#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;

namespace platform {
class MessageBox;
}

// The calculator's window: the display CalcDisPlay and the button array Command1
// over one engine. Closing the window unloads only the window: the engine, and with
// it LastAnswer, stays for the next opening, whose Form_load resets the rest.
class BasicCalc : public QWidget, private calculator::CalculatorHost
{
    Q_OBJECT

public:
    static constexpr int buttonCount = 17;
    static constexpr int equalsIndex = 11;

    explicit BasicCalc(platform::MessageBox &messages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void Form_load();
    void Command1_Click(int Index);

private:
    void Form_KeyPress(int &KeyAscii);
    bool previewKey(QKeyEvent *event);

    void setDisplayText(const std::string &text) override;
    void showMessage(const std::string &text) override;
    void focusEquals() override;

    platform::MessageBox &messages;
    QLineEdit *CalcDisPlay;
    std::array<QPushButton *, buttonCount> Command1{};
    calculator::CalculatorEngine engine{*this};
    bool KeyPreview = true;
    bool loaded = false;
};
