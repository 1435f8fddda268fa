/*
 * Hands out spelling service objects that log their calls in the shared FakeSpelling, which must
 * outlive them because they keep a reference to it. Each call is logged first, then fails if its
 * name is listed, and then goes to the real object if there is one, or else to a small document
 * held in memory.
 */
#include "FakeSpelling.h"

#include "platform/Error.h"

using namespace Qt::StringLiterals;

namespace {

class FakeSpellingService : public platform::SpellingService
{
public:
    FakeSpellingService(FakeSpelling &owner, std::unique_ptr<platform::SpellingService> real)
        : m_owner(owner), m_real(std::move(real))
    {
    }
    ~FakeSpellingService() override { m_owner.calls << u"release"_s; }

    void AppShow() override
    {
        call(u"AppShow"_s);
        if (m_real)
            m_real->AppShow();
    }
    void FileNew() override
    {
        call(u"FileNew"_s);
        if (m_real)
            return m_real->FileNew();
        // An empty string is an open document; an empty optional means that none is open.
        m_document = QString();
        m_selectedAll = false;
    }
    void Insert(const QString &text) override
    {
        call(u"Insert"_s, u"(%1)"_s.arg(text));
        if (m_real)
            return m_real->Insert(text);
        document() += text;
    }
    void ToolsSpelling() override
    {
        call(u"ToolsSpelling"_s);
        if (m_real)
            m_real->ToolsSpelling();
    }
    void EditSelectAll() override
    {
        call(u"EditSelectAll"_s);
        if (m_real)
            return m_real->EditSelectAll();
        // Called only for its exception when no document is open.
        document();
        m_selectedAll = true;
    }
    QString Selection() override
    {
        call(u"Selection"_s);
        if (m_real)
            return m_real->Selection();
        // Fetched before the scripted selection is looked at, so a missing document throws even
        // when one is set.
        const QString text = document();
        if (m_owner.selection)
            return *m_owner.selection;
        return m_selectedAll ? text + QLatin1Char('\r') : QString();
    }
    void FileClose(int saveChanges) override
    {
        call(u"FileClose"_s, u"(%1)"_s.arg(saveChanges));
        if (m_real)
            return m_real->FileClose(saveChanges);
        document();
        m_document.reset();
    }

private:
    void call(const QString &member, const QString &arguments = {})
    {
        // Logged before the throw, so failed calls appear too. Failures match the bare name,
        // "Insert" and not "Insert(text)".
        m_owner.calls << member + arguments;
        if (m_owner.failing.contains(member))
            throw platform::Error(member + u" failed."_s);
    }
    QString &document()
    {
        if (!m_document)
            throw platform::Error(u"No document is open."_s);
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
    calls << u"create"_s;
    if (failing.contains(u"create"_s))
        throw platform::Error(u"create failed."_s);
    // If the other factory throws here, "create" is logged but the object is not counted.
    std::unique_ptr<platform::SpellingService> real = forwardTo ? forwardTo->create() : nullptr;
    ++created;
    return std::make_unique<FakeSpellingService>(*this, std::move(real));
}
