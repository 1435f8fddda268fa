/*
 * Answers registry calls from keys held in memory. A test fills them with set(); openKey then
 * hands out a numbered handle, queryValue finds the key through it, and closeKey ends its use.
 */
#include "FakeRegistry.h"

#include <cstring>

void FakeRegistry::set(const QByteArray &key, const QByteArray &name, Value value)
{
    // Indexing creates the key even when no value follows.
    auto &values = keys[key];
    if (!name.isEmpty())
        values.insert(name, std::move(value));
}

FakeRegistry::Value FakeRegistry::text(const QByteArray &text)
{
    return {REG_SZ, text + '\0'};
}

long FakeRegistry::openKey(qint32 root, const QByteArray &subKey, quint32 options, quint32 access,
                           Key &key)
{
    opened.append({root, subKey, options, access});
    // The attempt is already recorded, so failed opens are listed too.
    if (root != HKEY_LOCAL_MACHINE || !keys.contains(subKey))
        return notFound;
    key = next++;
    m_handles.insert(key, subKey);
    open.insert(key);
    return success;
}

long FakeRegistry::queryValue(Key key, const QByteArray &name, quint32 &type, char *data,
                              quint32 &size)
{
    if (!open.contains(key))
        return 6; // an invalid handle
    const auto values = keys.value(m_handles.value(key));
    if (!values.contains(name))
        return notFound;
    const Value &value = values[name];
    // Too small a buffer leaves data, type and size untouched.
    if (quint32(value.data.size()) > size)
        return moreData;
    std::memcpy(data, value.data.constData(), size_t(value.data.size()));
    type = value.type;
    size = quint32(value.data.size());
    return success;
}

long FakeRegistry::closeKey(Key key)
{
    return open.remove(key) ? success : 6;
}
