#pragma once

#include "platform/MessageBox.h"

#include <QStringList>

// Answers every message box at once and keeps "title: text" of each.
class RecordingMessageBox : public platform::MessageBox
{
public:
    QStringList shown;

    void show(const QString &text, const QString &title) override { shown << title + QLatin1String(": ") + text; }
};
