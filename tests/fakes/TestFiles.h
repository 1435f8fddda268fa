#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A test's own files, written and read whole.

inline void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

/// The file's bytes, or "<unreadable>" where it cannot be read.
inline QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArrayLiteral("<unreadable>");
}
