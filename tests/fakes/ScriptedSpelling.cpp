/*
 * Plays queued answers into a spelling run, one for each misspelt word, and supplies prompts that
 * lead back to the same queue.
 */
#include "ScriptedSpelling.h"

#include "platform/SpellChecker.h"
#include "platform/SpellingRun.h"

void ScriptedSpelling::check(platform::SpellingRun &run)
{
    using State = platform::SpellingRun::State;
    while (run.findNext() == State::Misspelt) {
        // Recorded before the answer is applied, so a word met after the script has run out is
        // listed too.
        asked.append({run.word(), run.checker().suggest(run.word())});
        const Answer answer = answers.isEmpty() ? Answer{Kind::Close} : answers.takeFirst();
        switch (answer.kind) {
        case Kind::Change: run.change(answer.replacement); break;
        case Kind::ChangeAll: run.changeAll(answer.replacement); break;
        case Kind::IgnoreOnce: run.ignoreOnce(); break;
        case Kind::IgnoreAll: run.ignoreAll(); break;
        case Kind::AddToDictionary: run.addToDictionary(); break;
        case Kind::Close: run.close(); break;
        }
    }
}

platform::QtSpellingServiceFactory::PromptMaker ScriptedSpelling::prompts()
{
    struct Forward : platform::SpellingPrompt
    {
        explicit Forward(ScriptedSpelling &script) : script(script) {}
        void check(platform::SpellingRun &run) override { script.check(run); }
        ScriptedSpelling &script;
    };
    // The caller owns each Forward, but a Forward only refers to this script: the script must
    // outlive them, and they all draw on one queue.
    return [this] { return std::make_unique<Forward>(*this); };
}

QStringList ScriptedSpelling::askedWords() const
{
    QStringList words;
    for (const Asked &one : asked)
        words << one.word;
    return words;
}
