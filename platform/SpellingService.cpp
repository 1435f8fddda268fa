#include "SpellingService.h"

#include "Error.h"
#include "SpellChecker.h"
#include "SpellingDialog.h"
#include "SpellingRun.h"

#include <QCoreApplication>

namespace platform {

CheckerSpellingService::CheckerSpellingService(std::unique_ptr<SpellChecker> checker,
                                               std::unique_ptr<SpellingPrompt> prompt)
    : m_checker(std::move(checker)), m_prompt(std::move(prompt))
{
}

CheckerSpellingService::~CheckerSpellingService() = default;

CheckerSpellingService::Document &CheckerSpellingService::current()
{
    if (!m_document)
        throw Error(
            QCoreApplication::translate("platform::SpellingService", "The spelling service has no document open."));
    return *m_document;
}

void CheckerSpellingService::AppShow()
{
    // The service has no window of its own besides the spelling dialog, which
    // ToolsSpelling shows when there is a word to put to the user.
}

void CheckerSpellingService::FileNew()
{
    // Assigned, not emplaced: clang does not count a nested struct with member
    // initializers as default-constructible inside its enclosing class.
    m_document = Document{};
}

void CheckerSpellingService::Insert(const QString &text)
{
    Document &document = current();
    // The closing paragraph mark cannot be replaced: text goes in before it.
    const qsizetype start = std::min(document.selectionStart, document.text.size());
    const qsizetype end = std::min(document.selectionEnd, document.text.size());
    document.text.replace(start, end - start, text);
    document.selectionStart = document.selectionEnd = start + text.size();
}

void CheckerSpellingService::ToolsSpelling()
{
    Document &document = current();
    SpellingRun run(document.text, *m_checker);
    m_prompt->check(run);
    document.text = run.text();
    document.selectionStart = document.selectionEnd = 0;
}

void CheckerSpellingService::EditSelectAll()
{
    Document &document = current();
    document.selectionStart = 0;
    document.selectionEnd = document.text.size() + 1;
}

QString CheckerSpellingService::Selection()
{
    const Document &document = current();
    const QString whole = document.text + QLatin1Char('\r');
    return whole.sliced(document.selectionStart, document.selectionEnd - document.selectionStart);
}

void CheckerSpellingService::FileClose(int)
{
    current();
    m_document.reset();
}

std::unique_ptr<SpellingService> QtSpellingServiceFactory::create()
{
    std::unique_ptr<SpellChecker> checker = openEnchantChecker();
    std::unique_ptr<SpellingPrompt> prompt =
        m_prompts ? m_prompts() : std::make_unique<SpellingDialogPrompt>(m_parent);
    return std::make_unique<CheckerSpellingService>(std::move(checker), std::move(prompt));
}

} // namespace platform
