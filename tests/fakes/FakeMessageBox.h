#pragma once

#include "platform/MessageBox.h"

#include <QGuiApplication>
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
        bool underBusyCursor = false; // a message must never wait under the busy pointer
    };

    void show(const QString &text, const QString &title) override
    {
        shown.append({text, title, QGuiApplication::overrideCursor() != nullptr});
    }

    QList<Message> shown;
};
