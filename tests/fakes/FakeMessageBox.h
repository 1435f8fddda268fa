#pragma once

#include "platform/MessageBox.h"

#include <QList>
#include <QString>

// Records every message instead of showing it.
class FakeMessageBox : public platform::MessageBox
{
public:
    struct Message
    {
        QString text;
        QString title;
    };

    void show(const QString &text, const QString &title) override { shown.append({text, title}); }

    QList<Message> shown;
};
