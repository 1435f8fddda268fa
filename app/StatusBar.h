#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace platform {
class Clock;
}

// The status bar sbStatusBar: a text panel, the Insert state, the date and the time.
// The last three keep themselves current, the date and the time from the clock; no
// command writes to the bar.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBar(const platform::Clock &clock, QWidget *parent = nullptr);

    QLabel *panel(int index) const; // 1 to 4, from the left
    void setInserting(bool inserting);

private:
    void refreshClock();

    const platform::Clock &clock;
    QList<QLabel *> panels;
    QTimer *ticker; // ticks every second
};
