#pragma once

#include "platform/Error.h"
#include "platform/KeyInjector.h"

#include <QList>
#include <QString>

// Records every injection, then hands it on to the injector it wraps (the real one,
// where a test needs the keys typed). With a failure set, each injection throws it.
class RecordingKeyInjector : public platform::KeyInjector
{
public:
    struct Sent
    {
        QString text;
        bool literal = false;

        bool operator==(const Sent &) const = default;
    };

    explicit RecordingKeyInjector(platform::KeyInjector *next = nullptr) : m_next(next) {}

    void typeKeys(const QString &keys) override
    {
        fail();
        sent.append({keys, false});
        if (m_next)
            m_next->typeKeys(keys);
    }

    void typeText(const QString &text) override
    {
        fail();
        sent.append({text, true});
        if (m_next)
            m_next->typeText(text);
    }

    /// Every later injection throws an Error with `message`.
    void failWith(const QString &message) { m_failure = message; }

    QList<Sent> sent;

private:
    void fail() const
    {
        if (!m_failure.isEmpty())
            throw platform::Error(m_failure);
    }

    platform::KeyInjector *m_next;
    QString m_failure;
};
