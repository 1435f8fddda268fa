/*
 * Implements SpellChecker on the Enchant library. openEnchantChecker starts a broker, collects the
 * installed dictionary tags, lets preferredDictionary choose one for the locale and returns a
 * checker with that dictionary open. The checker owns the broker and one dictionary at a time, and
 * keeps its own set of ignored words, which is consulted before the library. Words go to Enchant
 * as UTF-8 with their length in bytes, and failures to start, open or add are thrown as Error.
 */
#include "SpellChecker.h"

#include "Error.h"

#include <QCoreApplication>
#include <QSet>

#include <enchant.h>

using namespace Qt::StringLiterals;

namespace platform {

// Tries the exact locale, then the same language, then en_US, other English, and at last the first
// tag. With de_AT, de_DE and en_US installed, de_CH has no exact match and gets de_AT. The result
// is empty only when nothing is installed.
QString preferredDictionary(const QStringList &installed, const QLocale &locale)
{
    if (installed.isEmpty())
        return {};
    // The underscore keeps a language code from matching a longer code that merely begins with it.
    const auto firstOf = [&](const QString &language) -> QString {
        for (const QString &tag : installed) {
            if (tag == language || tag.startsWith(language + QLatin1Char('_')))
                return tag;
        }
        return {};
    };
    const QString name = locale.name(); // "de_AT"; "C" for the C locale
    if (installed.contains(name))
        return name;
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // The C locale names no language, so it goes straight to English.
    if (language != QLatin1String("C")) {
        if (const QString tag = firstOf(language); !tag.isEmpty())
            return tag;
    }
    if (installed.contains(QLatin1String("en_US")))
        return u"en_US"_s;
    if (const QString tag = firstOf(u"en"_s); !tag.isEmpty())
        return tag;
    return installed.constFirst();
}

namespace {

class EnchantChecker : public SpellChecker
{
public:
    // Takes over the broker, which the destructor frees. No dictionary is open yet: setDictionary
    // must succeed before a word is checked, suggested for or added.
    EnchantChecker(EnchantBroker *broker, QStringList installed)
        : m_broker(broker), m_installed(std::move(installed))
    {
    }

    ~EnchantChecker() override
    {
        // The dictionary belongs to the broker, so it has to be released first.
        if (m_dict)
            enchant_broker_free_dict(m_broker, m_dict);
        enchant_broker_free(m_broker);
    }

    bool isCorrect(const QString &word) override
    {
        if (m_ignored.contains(word))
            return true;
        const QByteArray bytes = word.toUtf8();
        // Only 0 means correct. A positive result (not found) and a negative one (an error) both
        // count as misspelled.
        return enchant_dict_check(m_dict, bytes.constData(), bytes.size()) == 0;
    }

    QStringList suggest(const QString &word) override
    {
        const QByteArray bytes = word.toUtf8();
        size_t count = 0;
        char **list = enchant_dict_suggest(m_dict, bytes.constData(), bytes.size(), &count);
        QStringList suggestions;
        for (size_t i = 0; i < count; ++i)
            suggestions << QString::fromUtf8(list[i]);
        // The list may be null when there are no suggestions; count is then 0 and the loop does
        // nothing. The strings were copied above, so the list can go.
        if (list)
            enchant_dict_free_string_list(m_dict, list);
        return suggestions;
    }

    void addToPersonal(const QString &word) override
    {
        const QByteArray bytes = word.toUtf8();
        enchant_dict_add(m_dict, bytes.constData(), bytes.size());
        // enchant_dict_add returns nothing, so a failure shows only in the dictionary's error
        // text.
        if (const char *error = enchant_dict_get_error(m_dict))
            throw Error(QCoreApplication::translate("platform::EnchantChecker",
                                                    "The word could not be added to the personal word list: %1")
                            .arg(QString::fromUtf8(error)));
    }

    // Matching is exact, including case: ignoring "Teh" does not cover "teh".
    void ignore(const QString &word) override { m_ignored.insert(word); }

    QStringList dictionaries() const override { return m_installed; }
    QString dictionary() const override { return m_tag; }

    void setDictionary(const QString &tag) override
    {
        // The new dictionary is opened before the old one is released, so when this fails and
        // throws, the checker goes on with the old dictionary and tag.
        EnchantDict *dict = enchant_broker_request_dict(m_broker, tag.toUtf8().constData());
        if (!dict) {
            const char *error = enchant_broker_get_error(m_broker);
            //: %2 is a colon and the spelling library's reason, or a full stop.
            throw Error(QCoreApplication::translate("platform::EnchantChecker",
                                                    "The spelling dictionary \"%1\" could not be opened%2")
                            .arg(tag, error ? u": "_s + QString::fromUtf8(error)
                                            : u"."_s));
        }
        if (m_dict)
            enchant_broker_free_dict(m_broker, m_dict);
        m_dict = dict;
        m_tag = tag;
    }

private:
    EnchantBroker *m_broker;
    EnchantDict *m_dict = nullptr;
    QString m_tag;
    QStringList m_installed;
    // Ignore All holds across a change of dictionary, so it is kept here rather than
    // in one dictionary's session.
    QSet<QString> m_ignored;
};

// Called by Enchant once for each dictionary it lists; data is the QStringList given to
// enchant_broker_list_dicts. A tag reported more than once is kept once.
void collectTag(const char *const tag, const char *const, const char *const, const char *const, void *data)
{
    auto *tags = static_cast<QStringList *>(data);
    const QString name = QString::fromUtf8(tag);
    if (!tags->contains(name))
        tags->append(name);
}

} // namespace

std::unique_ptr<SpellChecker> openEnchantChecker(const QLocale &locale)
{
    EnchantBroker *broker = enchant_broker_init();
    if (!broker)
        throw Error(
            QCoreApplication::translate("platform::EnchantChecker", "The spelling service could not be started."));
    // Results must not change with whichever other provider happens to be installed.
    enchant_broker_set_ordering(broker, "*", "hunspell");

    QStringList installed;
    enchant_broker_list_dicts(broker, collectTag, &installed);
    // Sorting keeps the order of listing from deciding which tag preferredDictionary finds first.
    installed.sort();
    const QString tag = preferredDictionary(installed, locale);
    if (tag.isEmpty()) {
        // No checker owns the broker yet, so it is freed by hand before the throw.
        enchant_broker_free(broker);
        throw Error(QCoreApplication::translate("platform::EnchantChecker",
                                                "No spelling dictionary is installed. Install one for your language "
                                                "(for English, the package hunspell-en-us) to check spelling."));
    }
    auto checker = std::make_unique<EnchantChecker>(broker, installed);
    // If this throws, the checker's destructor frees the broker.
    checker->setDictionary(tag);
    return checker;
}

} // namespace platform
