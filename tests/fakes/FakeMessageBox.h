#pragma once

#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QList>
#include <QString>

// Records every message and question instead of showing it; questions are answered
// from a script, and No once the script has run out.
class FakeMessageBox : public platform::MessageBox
{
public:
    struct Message
    {
        QString text;
        QString title;
        bool underBusyCursor = false; // a box must never wait under the busy pointer
    };

    void show(const QString &text, const QString &title) override
    {
        shown.append({text, title, QGuiApplication::overrideCursor() != nullptr});
    }

    bool ask(const QString &text, const QString &title) override
    {
        asked.append({text, title, QGuiApplication::overrideCursor() != nullptr});
        return !answers.isEmpty() && answers.takeFirst();
    }

    QList<Message> shown;
    QList<Message> asked;
    QList<bool> answers; // Yes is true
};
