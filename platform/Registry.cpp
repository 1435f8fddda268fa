/*
 * Answers registry calls from memory, for one key whose one value is the command of a
 * system-information program. openKey looks the command up and files it in m_open under a new
 * handle, queryValue copies it out by that handle, and closeKey drops it. The command is fixed at
 * opening, so later queries on the handle agree.
 */
#include "Registry.h"

#include "Launcher.h"

#include <QStandardPaths>

#include <cstring>

namespace platform {

namespace {

const QByteArray sysInfoKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QByteArray sysInfoValue = QByteArrayLiteral("PATH");

// Programs that show what the machine is made of, best first.
const char *const sysInfoPrograms[] = {"hardinfo", "kinfocenter", "gnome-system-monitor"};

} // namespace

QString DesktopRegistry::systemInformationCommand()
{
    for (const char *program : sysInfoPrograms) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!found.isEmpty())
            return commandWord(found);
    }
    return {};
}

long DesktopRegistry::openKey(qint32 root, const QByteArray &subKey, quint32, quint32, Key &key)
{
    if (root != HKEY_LOCAL_MACHINE || qstricmp(subKey.constData(), sysInfoKey.constData()) != 0)
        return notFound;
    const QString command = systemInformationCommand();
    if (command.isEmpty())
        return notFound;
    key = next++;
    m_open.insert(key, command);
    return success;
}

long DesktopRegistry::queryValue(Key key, const QByteArray &name, quint32 &type, char *data,
                                 quint32 &size)
{
    const auto open = m_open.constFind(key);
    if (open == m_open.constEnd() || qstricmp(name.constData(), sysInfoValue.constData()) != 0)
        return notFound;
    // The closing zero byte counts towards the size: "/usr/bin/hardinfo" has 17 bytes and needs
    // room for 18. With less, moreData is returned and data, type and size stay as they were.
    QByteArray text = open->toLocal8Bit();
    text.append('\0');
    if (quint32(text.size()) > size)
        return moreData;
    std::memcpy(data, text.constData(), size_t(text.size()));
    type = REG_SZ;
    size = quint32(text.size());
    return success;
}

long DesktopRegistry::closeKey(Key key)
{
    return m_open.remove(key) ? success : notFound;
}

} // namespace platform
