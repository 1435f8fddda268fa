#pragma once

#include "calculator/CalculatorEngine.h"
#include "calculator/CalculatorHost.h"

#include <QString>
#include <QStringList>

#include <string>

// Plays the window's part for the engine and writes down what the engine asked for:
// the engine's display after each key, each message where it came, and the focus
// requests. `display` is what the engine handed over last, as the window shows it.
class RecordingHost : public calculator::CalculatorHost
{
public:
    std::string display; // the last text the engine handed over
    QStringList transcript;  // "1; 1; 2; [Cant divide by zero.]; 0"
    int focusRequests = 0;

    void setDisplayText(const std::string &text) override { display = text; }
    void showMessage(const std::string &text) override
    {
        transcript << u'[' + QString::fromStdString(text) + u']';
    }
    void focusEquals() override { ++focusRequests; }
};

// Presses each character of `keys` as one key. Returns the focus requests of each
// key as one digit per key ("1011").
inline QString pressKeys(calculator::CalculatorEngine &engine, RecordingHost &host, const QString &keys)
{
    QString focus;
    for (const QChar key : keys) {
        host.focusRequests = 0;
        engine.PressKey(QString(key).toStdString());
        host.transcript << QString::fromStdString(engine.displayText());
        focus += QString::number(host.focusRequests);
    }
    return focus;
}
