#pragma once

#include "platform/Error.h"
#include "platform/FileSearch.h"
#include "platform/Launcher.h"

#include <QSet>
#include <QStringList>

// Records each command line instead of starting it. Like the real launcher it fails
// on a line that names no program, and on every line while `fails` is set.
class FakeLauncher : public platform::Launcher
{
public:
    void start(const QString &commandLine) override
    {
        started.append(commandLine);
        if (fails || commandLine.trimmed().isEmpty())
            throw platform::Error(QStringLiteral("could not start"));
    }

    QStringList started;
    bool fails = false;
};

// Knows the files it is told of, each by its exact path.
class FakeFileSearch : public platform::FileSearch
{
public:
    bool fileExists(const QString &path) override
    {
        searched.append(path);
        return files.contains(path);
    }

    QSet<QString> files;
    QStringList searched;
};
