#pragma once

#include "platform/SpellingService.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers a spelling check from a script, as the user would in the spelling
// dialog: each misspelt word takes the next answer, and with none left the check
// is closed. Every word put to the user is recorded with its suggestions.
class ScriptedSpelling : public platform::SpellingPrompt
{
public:
    enum class Kind { Change, ChangeAll, IgnoreOnce, IgnoreAll, AddToDictionary, Close };
    struct Answer
    {
        Kind kind;
        QString replacement = {};
    };
    struct Asked
    {
        QString word;
        QStringList suggestions;
    };

    void check(platform::SpellingRun &run) override;
    /// Prompts for a service factory's objects, all answered from this one script.
    platform::QtSpellingServiceFactory::PromptMaker prompts();

    QList<Answer> answers;
    QList<Asked> asked;
    QStringList askedWords() const;
};
