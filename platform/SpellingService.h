#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

class SpellChecker;
class SpellingRun;

// A spelling service with a word processor's call sequence: it is shown, opens a
// new document, takes the text, lets the user check it, and gives the text back.
// One object serves one check; every member may throw Error.
class SpellingService
{
public:
    virtual ~SpellingService() = default;

    virtual void AppShow() = 0;
    /// Opens a new, empty document, which becomes the current one.
    virtual void FileNew() = 0;
    /// Inserts `text` into the current document at its caret, in place of its selection.
    virtual void Insert(const QString &text) = 0;
    /// Runs the interactive check over the current document; returns when every
    /// word has been checked or the user has closed the check.
    virtual void ToolsSpelling() = 0;
    virtual void EditSelectAll() = 0;
    /// The selected text. A document ends with a paragraph mark (CR), which a
    /// selection of the whole document includes.
    virtual QString Selection() = 0;
    /// Closes the current document. Nothing is ever saved, whatever `saveChanges` asks.
    virtual void FileClose(int saveChanges) = 0;
};

// Makes a new service object for every check.
class SpellingServiceFactory
{
public:
    virtual ~SpellingServiceFactory() = default;
    /// Throws Error when the service cannot start, such as when no dictionary is installed.
    virtual std::unique_ptr<SpellingService> create() = 0;
};

// The user's side of a check: puts each misspelt word of a run to the user.
class SpellingPrompt
{
public:
    virtual ~SpellingPrompt() = default;
    /// Returns when the run has finished or the user has closed the check.
    virtual void check(SpellingRun &run) = 0;
};

// The sequence served by a spelling checker, with a prompt for the user's answers.
// The document is plain text: nothing in it is changed but what the user corrects.
class CheckerSpellingService : public SpellingService
{
public:
    CheckerSpellingService(std::unique_ptr<SpellChecker> checker, std::unique_ptr<SpellingPrompt> prompt);
    ~CheckerSpellingService() override;

    void AppShow() override;
    void FileNew() override;
    void Insert(const QString &text) override;
    void ToolsSpelling() override;
    void EditSelectAll() override;
    QString Selection() override;
    void FileClose(int saveChanges) override;

private:
    struct Document
    {
        QString text; // without the closing paragraph mark
        qsizetype selectionStart = 0;
        qsizetype selectionEnd = 0; // up to text.size() + 1, the paragraph mark included
    };
    Document &current();

    std::unique_ptr<SpellChecker> m_checker;
    std::unique_ptr<SpellingPrompt> m_prompt;
    std::optional<Document> m_document;
};

// The desktop's spelling: Enchant's checker and the spelling dialog over `parent`.
class QtSpellingServiceFactory : public SpellingServiceFactory
{
public:
    using PromptMaker = std::function<std::unique_ptr<SpellingPrompt>()>;

    explicit QtSpellingServiceFactory(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    /// Puts the misspelt words to prompts from `maker` instead of the dialog.
    void setPrompts(PromptMaker maker) { m_prompts = std::move(maker); }

    std::unique_ptr<SpellingService> create() override;

private:
    QWidget *m_parent;
    PromptMaker m_prompts;
};

} // namespace platform
