/*
 * Builds a bar of four labels: the first takes the spare width, the other three stand at the right
 * as permanent widgets. The constructor fills them and starts a one-second timer on refreshClock,
 * which rewrites the last two, while the second follows setInserting. The clock is held by
 * reference and must outlive the bar.
 */
#include "StatusBar.h"

#include "platform/Clock.h"
#include "platform/Twips.h"
#include "platform/WindowLook.h"

#include <QLabel>
#include <QLocale>
#include <QTimer>

using namespace Qt::StringLiterals;

StatusBar::StatusBar(const platform::Clock &clock, QWidget *parent)
    : QStatusBar(parent), clock(clock), ticker(new QTimer(this))
{
    setObjectName(u"sbStatusBar"_s);
    setAccessibleName(tr("Status Bar"));
    setSizeGripEnabled(false);
    setFont(platform::classicFont(8.25, font()));
    const platform::Twips twips = platform::Twips::forScreen();

    for (int i = 1; i <= 4; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(u"Panel%1"_s.arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMinimumWidth(twips.toPixels(1440));
        panels << label;
    }
    panels[0]->setText(tr("Penwick Version 2.00"));
    panels[1]->setText(tr("Insert"));
    panels[1]->setToolTip(tr("Shows wether insert is enabled or disabled"));
    panels[1]->setFixedWidth(twips.toPixels(1440));
    addWidget(panels[0], 1);
    for (int i = 1; i < 4; ++i)
        addPermanentWidget(panels[i]);

    // Run once by hand, since the first timeout comes a second later and both panels would stay
    // empty until then.
    refreshClock();
    connect(ticker, &QTimer::timeout, this, &StatusBar::refreshClock);
    ticker->start(1000);
}

QLabel *StatusBar::panel(int index) const
{
    // Panel 1 is panels[0]. An index outside 1 to 4 gives a null pointer.
    return panels.value(index - 1);
}

void StatusBar::setInserting(bool inserting)
{
    // Greyed while the text area overwrites.
    panels[1]->setEnabled(inserting);
}

void StatusBar::refreshClock()
{
    // One reading for both panels, so that date and time agree even at midnight.
    const QDateTime now = clock.now();
    const QLocale locale = QLocale::system();
    panels[2]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    panels[3]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}
