#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// A spelling checker for one language at a time, chosen among the installed
// dictionaries. What the spelling dialog needs of it, and nothing more.
class SpellChecker
{
public:
    virtual ~SpellChecker() = default;

    virtual bool isCorrect(const QString &word) = 0;
    /// Replacements for a misspelt word, the likeliest first; may be empty.
    virtual QStringList suggest(const QString &word) = 0;
    /// Adds the word to the user's personal word list, which outlives this checker.
    virtual void addToPersonal(const QString &word) = 0;
    /// Takes the word as correct for as long as this checker lives.
    virtual void ignore(const QString &word) = 0;

    /// The language tags of the installed dictionaries, such as "en_US".
    virtual QStringList dictionaries() const = 0;
    virtual QString dictionary() const = 0;
    /// Throws Error when the dictionary cannot be opened; the current one stays.
    virtual void setDictionary(const QString &tag) = 0;
};

/// The desktop's spelling checker (Enchant, with its hunspell provider first),
/// opened on the dictionary of `locale`'s language, else English, else the first
/// installed one. Throws Error when no dictionary is installed.
std::unique_ptr<SpellChecker> openEnchantChecker(const QLocale &locale = QLocale::system());

/// Which of `installed` fits `locale` best: the locale's own tag, then its language
/// alone or in another country, then English, then the first one. Empty when none is.
QString preferredDictionary(const QStringList &installed, const QLocale &locale);

} // namespace platform
