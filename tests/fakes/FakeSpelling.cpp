#include "FakeSpelling.h"

#include "platform/Error.h"

namespace {

class FakeSpellingService : public platform::SpellingService
{
public:
    FakeSpellingService(FakeSpelling &owner, std::unique_ptr<platform::SpellingService> real)
        : m_owner(owner), m_real(std::move(real))
    {
    }
    ~FakeSpellingService() override { m_owner.calls << QStringLiteral("release"); }

    void AppShow() override
    {
        call(QStringLiteral("AppShow"));
        if (m_real)
            m_real->AppShow();
    }
    void FileNew() override
    {
        call(QStringLiteral("FileNew"));
        if (m_real)
            return m_real->FileNew();
        m_document = QString();
        m_selectedAll = false;
    }
    void Insert(const QString &text) override
    {
        call(QStringLiteral("Insert"), QStringLiteral("(%1)").arg(text));
        if (m_real)
            return m_real->Insert(text);
        document() += text;
    }
    void ToolsSpelling() override
    {
        call(QStringLiteral("ToolsSpelling"));
        if (m_real)
            m_real->ToolsSpelling();
    }
    void EditSelectAll() override
    {
        call(QStringLiteral("EditSelectAll"));
        if (m_real)
            return m_real->EditSelectAll();
        document();
        m_selectedAll = true;
    }
    QString Selection() override
    {
        call(QStringLiteral("Selection"));
        if (m_real)
            return m_real->Selection();
        const QString text = document();
        if (m_owner.selection)
            return *m_owner.selection;
        return m_selectedAll ? text + QLatin1Char('\r') : QString();
    }
    void FileClose(int saveChanges) override
    {
        call(QStringLiteral("FileClose"), QStringLiteral("(%1)").arg(saveChanges));
        if (m_real)
            return m_real->FileClose(saveChanges);
        document();
        m_document.reset();
    }

private:
    void call(const QString &member, const QString &arguments = {})
    {
        m_owner.calls << member + arguments;
        if (m_owner.failing.contains(member))
            throw platform::Error(member + QStringLiteral(" failed."));
    }
    QString &document()
    {
        if (!m_document)
            throw platform::Error(QStringLiteral("No document is open."));
        return *m_document;
    }

    FakeSpelling &m_owner;
    std::unique_ptr<platform::SpellingService> m_real;
    std::optional<QString> m_document;
    bool m_selectedAll = false;
};

} // namespace

std::unique_ptr<platform::SpellingService> FakeSpelling::create()
{
    calls << QStringLiteral("create");
    if (failing.contains(QStringLiteral("create")))
        throw platform::Error(QStringLiteral("create failed."));
    std::unique_ptr<platform::SpellingService> real = forwardTo ? forwardTo->create() : nullptr;
    ++created;
    return std::make_unique<FakeSpellingService>(*this, std::move(real));
}
