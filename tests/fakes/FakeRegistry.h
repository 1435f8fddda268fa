#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>

// A registry held in memory. Keys and value names are matched as given; every open,
// query and close is recorded.
class FakeRegistry : public platform::Registry
{
public:
    struct Value
    {
        quint32 type;
        QByteArray data;
    };
    struct Opened
    {
        qint32 root;
        QByteArray key;
        quint32 options;
        quint32 access;
    };

    /// Stores a value; a key with no value is made with `name` empty.
    void set(const QByteArray &key, const QByteArray &name, Value value);
    /// A text value with its ending zero byte.
    static Value text(const QByteArray &text);

    long openKey(qint32 root, const QByteArray &subKey, quint32 options, quint32 access,
                 Key &key) override;
    long queryValue(Key key, const QByteArray &name, quint32 &type, char *data,
                    quint32 &size) override;
    long closeKey(Key key) override;

    QList<Opened> opened;
    QSet<Key> open; // handles not closed yet

private:
    QMap<QByteArray, QMap<QByteArray, Value>> keys;
    QMap<Key, QByteArray> m_handles;
    Key next = 100;
};
