#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

class SpellChecker;

// A stretch of a text: where it starts and how many characters it holds.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

/// The next word to check at or after `from`. A word is letters, with digits and
/// apostrophes inside it; numbers, web addresses and mail addresses are passed
/// over. An empty span at the end of the text when no word is left.
TextSpan nextWord(QStringView text, qsizetype from);

// One spelling check over a text: finds the misspelt words one after the other and
// carries out the user's answer to each. The text it holds is the corrected text;
// every character the user did not change stays as it was, line breaks included.
class SpellingRun
{
public:
    enum class State { Checking, Misspelt, Finished };

    SpellingRun(QString text, SpellChecker &checker);

    const QString &text() const { return m_text; }
    State state() const { return m_state; }
    SpellChecker &checker() const { return *m_checker; }
    /// How far the check has come, in characters of the text.
    qsizetype position() const { return m_position; }

    /// Checks words until one is misspelt, the text ends or `deadline` has passed
    /// (then the state stays Checking and the next call goes on from there).
    State findNext(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    /// The misspelt word, while the state is Misspelt.
    QString word() const;
    TextSpan wordSpan() const { return m_word; }
    /// The sentence around the misspelt word, and where the word lies within it.
    std::pair<QString, TextSpan> sentence() const;

    // The user's answers to a misspelt word; each goes on to Checking.
    void change(const QString &replacement);
    /// Changes this and every later occurrence of the word.
    void changeAll(const QString &replacement);
    void ignoreOnce();
    void ignoreAll();
    void addToDictionary();
    /// Checks the current word again, after a change of dictionary.
    void recheck();
    /// Ends the check where it stands; the text keeps the changes made so far.
    void close();

private:
    void replaceWord(const QString &replacement);
    void skipWord();

    QString m_text;
    SpellChecker *m_checker;
    qsizetype m_position = 0;
    TextSpan m_word;
    State m_state = State::Checking;
    QHash<QString, QString> m_changeAll;
};

} // namespace platform
