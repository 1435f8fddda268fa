#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform {

// A registry of keys below root keys, each holding named values of a type. The calls
// answer with 0 on success and an error code otherwise; names are 8-bit texts.
class Registry
{
public:
    using Key = quint32;

    static constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002u);
    static constexpr quint32 REG_SZ = 1;    // a text, ended by a zero byte
    static constexpr quint32 REG_DWORD = 4; // a 32-bit number, low byte first
    // Read access together with set-value, create-subkey and create-link.
    static constexpr quint32 keyAccess = 0x2003F;

    static constexpr long success = 0;
    static constexpr long notFound = 2;
    static constexpr long moreData = 234;

    virtual ~Registry() = default;
    /// Opens `subKey` below `root`; on success `key` is the handle to close.
    virtual long openKey(qint32 root, const QByteArray &subKey, quint32 options, quint32 access,
                         Key &key) = 0;
    /// Reads the value `name` of an open key into `data`, which holds `size` bytes. On
    /// success `type` is the value's type and `size` the bytes written; a value longer
    /// than `size` bytes is not read and answers moreData.
    virtual long queryValue(Key key, const QByteArray &name, quint32 &type, char *data,
                            quint32 &size) = 0;
    virtual long closeKey(Key key) = 0;
};

// The registry of a desktop that has none: it answers the one lookup that finds the
// system-information program with the command of one installed on the PATH, and
// knows no other key.
class DesktopRegistry : public Registry
{
public:
    long openKey(qint32 root, const QByteArray &subKey, quint32 options, quint32 access,
                 Key &key) override;
    long queryValue(Key key, const QByteArray &name, quint32 &type, char *data,
                    quint32 &size) override;
    long closeKey(Key key) override;

    /// The command line of the first system-information program found on the PATH,
    /// or an empty text when there is none.
    static QString systemInformationCommand();

private:
    QHash<Key, QString> m_open; // handle -> the command the key answers with
    Key next = 1;
};

} // namespace platform
