/*
 * Tests spelling from the bottom up: splitting text into words, choosing a dictionary, asking the
 * checker, walking a text with a run, and driving the document service on top. Questions that
 * would go to a user are answered by a ScriptedSpelling from a prepared list, so no window is
 * needed. Tests that only look words up share one checker, while those that ignore or add words
 * open their own, because such answers change what a checker accepts. The temporary home must be
 * set before the first checker is opened.
 */
#include "ScriptedSpelling.h"
#include "platform/Error.h"
#include "platform/SpellChecker.h"
#include "platform/SpellingRun.h"
#include "platform/SpellingService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::SpellingRun;

// The checker, the run and the document service, over real Enchant and the real
// en_US dictionary, with the personal word list in a temporary home.
class tst_Spelling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void wordsAreLettersWithDigitsAndApostrophesInside_data();
    void wordsAreLettersWithDigitsAndApostrophesInside();
    void knownMisspellingsGetTheExpectedSuggestions_data();
    void knownMisspellingsGetTheExpectedSuggestions();
    void dictionaryFollowsTheLocaleWithEnglishAsFallBack_data();
    void dictionaryFollowsTheLocaleWithEnglishAsFallBack();
    void installedEnglishIsOpenedForAnotherLanguage();

    void runCarriesOutTheAnswersAndKeepsEveryOtherCharacter();
    void addedWordIsKeptInThePersonalListOfTheHome();
    void misspeltWordIsShownInItsSentence_data();
    void misspeltWordIsShownInItsSentence();
    void runPausesAtItsDeadlineAndGoesOnWhereItStopped();

    void documentGivesBackItsTextWithOneParagraphMark();
    void documentMembersNeedAnOpenDocument();

private:
    // Declared before the checker so that it is destroyed after it: the folder with the personal
    // word list outlasts the checker using it.
    QTemporaryDir home;
    std::unique_ptr<platform::SpellChecker> checker;
};

void tst_Spelling::initTestCase()
{
    QVERIFY(home.isValid());
    // Before Enchant first asks for the user's folders, which it reads only once.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // Fixes the language to en_US whatever the machine's locale is. The comparison below stops the
    // whole test early if that dictionary is not installed, since the later expectations depend on
    // it.
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    QCOMPARE(checker->dictionary(), u"en_US"_s);
}

void tst_Spelling::wordsAreLettersWithDigitsAndApostrophesInside_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("punctuation around words") << u"Hello, world! (yes)"_s << QStringList{u"Hello"_s, u"world"_s, u"yes"_s};
    // An apostrophe counts only between letters: the one closing rock'n'roll' is dropped, the two
    // inside it stay. The typographic U+2019 is treated like the plain one.
    QTest::newRow("apostrophes inside, quotes outside")
        << u"don't 'quoted' O'Neil\u2019s rock'n'roll'"_s
        << QStringList{u"don't"_s, u"quoted"_s, u"O'Neil\u2019s"_s, u"rock'n'roll"_s};
    // A digit may even begin a word, as in 2nd, but a run without a letter is no word, so 3.14,
    // 1,000 and -42 yield nothing.
    QTest::newRow("digits inside words, numbers passed over")
        << u"mp3 2nd 3.14 1,000 -42 x86"_s << QStringList{u"mp3"_s, u"2nd"_s, u"x86"_s};
    // Addresses are left out whole, so that their parts, such as exmple or pth, are not reported
    // as words. The www form needs no scheme, and the brackets around the ftp address do not hide
    // it.
    QTest::newRow("web addresses passed over")
        << u"see https://exmple.org/pth?q=wrd and www.exmple.com. or (ftp://host/fle)"_s
        << QStringList{u"see"_s, u"and"_s, u"or"_s};
    QTest::newRow("mail addresses passed over")
        << u"write jon@exmple.org or <ann.smth@hst.net> mailto:bob@x.io now"_s
        << QStringList{u"write"_s, u"or"_s, u"now"_s};
    QTest::newRow("an at sign alone is no address") << u"me @ home"_s << QStringList{u"me"_s, u"home"_s};
    QTest::newRow("line breaks, tabs and hyphens part words")
        << u"one\r\ntwo\tthree well-known"_s << QStringList{u"one"_s, u"two"_s, u"three"_s, u"well"_s, u"known"_s};
    // Positions count UTF-16 units. U+1D400 takes two of them and the combining accent one of its
    // own, and neither may be cut off from its word.
    QTest::newRow("letters beyond ASCII, combining marks and surrogates")
        << u"café naïve Straße слово cafe\u0301 \U0001D400bc"_s
        << QStringList{u"café"_s, u"naïve"_s, u"Straße"_s, u"слово"_s, u"cafe\u0301"_s, u"\U0001D400bc"_s};
}

void tst_Spelling::wordsAreLettersWithDigitsAndApostrophesInside()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList found;
    // A span of length 0 means that no word is left. Each search starts at the end of the last
    // span: in "me @ home" the spans are {0, 2} and {5, 4}, and the search from 9 finds nothing.
    for (platform::TextSpan span = platform::nextWord(text, 0); span.length > 0;
         span = platform::nextWord(text, span.end()))
        found << text.sliced(span.start, span.length);
    QCOMPARE(found, words);
}

void tst_Spelling::knownMisspellingsGetTheExpectedSuggestions_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("suggestion");
    QTest::newRow("speling") << u"speling"_s << u"spelling"_s;
    QTest::newRow("recieve") << u"recieve"_s << u"receive"_s;
    QTest::newRow("teh") << u"teh"_s << u"the"_s;
    QTest::newRow("wrold") << u"wrold"_s << u"world"_s;
    QTest::newRow("Anothr") << u"Anothr"_s << u"Another"_s;
}

void tst_Spelling::knownMisspellingsGetTheExpectedSuggestions()
{
    QFETCH(QString, word);
    QFETCH(QString, suggestion);
    QVERIFY(!checker->isCorrect(word));
    // Shows that the dictionary knows the expected word at all, so a failure further down concerns
    // the suggestions and not the vocabulary.
    QVERIFY(checker->isCorrect(suggestion));
    const QStringList suggestions = checker->suggest(word);
    // Only the presence of the word is required, as its rank among the suggestions is up to the
    // dictionary.
    QVERIFY2(suggestions.contains(suggestion), qPrintable(suggestions.join(u", ")));
}

void tst_Spelling::dictionaryFollowsTheLocaleWithEnglishAsFallBack_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("chosen");
    // The rows below go down the order of preference: exact name, same language in another
    // country, bare language, en_US, another English, first in the list. For de_AT the first step
    // fails and de_DE is taken by the second.
    const QStringList some{u"de_DE"_s, u"en_GB"_s, u"en_US"_s, u"fr"_s};
    QTest::newRow("the locale's own") << some << u"en_GB"_s << u"en_GB"_s;
    QTest::newRow("its language in another country") << some << u"de_AT"_s << u"de_DE"_s;
    QTest::newRow("its language alone") << some << u"fr_CA"_s << u"fr"_s;
    QTest::newRow("English for another language") << some << u"it_IT"_s << u"en_US"_s;
    QTest::newRow("English for the C locale") << some << u"C"_s << u"en_US"_s;
    QTest::newRow("any English") << QStringList{u"de_DE"_s, u"en_AU"_s} << u"ja_JP"_s << u"en_AU"_s;
    QTest::newRow("the first without English") << QStringList{u"de_DE"_s, u"fr_FR"_s} << u"ja_JP"_s << u"de_DE"_s;
    // With nothing to choose from the result is an empty name, even though the locale itself is
    // English.
    QTest::newRow("none installed") << QStringList() << u"en_US"_s << QString();
}

void tst_Spelling::dictionaryFollowsTheLocaleWithEnglishAsFallBack()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, locale);
    QFETCH(QString, chosen);
    // The list of installed dictionaries is passed in, so these rows do not depend on what the
    // machine has.
    QCOMPARE(platform::preferredDictionary(installed, QLocale(locale)), chosen);
}

void tst_Spelling::installedEnglishIsOpenedForAnotherLanguage()
{
    // Uses the dictionaries really installed, so the expected fall-back to en_US needs a machine
    // without a German one.
    const auto german = platform::openEnchantChecker(QLocale(u"de_DE"_s));
    QVERIFY(german->dictionaries().contains(u"en_US"_s));
    QCOMPARE(german->dictionary(), u"en_US"_s);
    QVERIFY(german->isCorrect(u"spelling"_s));
    // A failed switch throws and leaves the former dictionary in use, which the next line
    // confirms.
    QVERIFY_THROWS_EXCEPTION(platform::Error, german->setDictionary(u"xx_NONE"_s));
    QCOMPARE(german->dictionary(), u"en_US"_s);
}

void tst_Spelling::runCarriesOutTheAnswersAndKeepsEveryOtherCharacter()
{
    using Kind = ScriptedSpelling::Kind;
    // A checker of its own, because the Ignore All below would otherwise make tst acceptable to
    // later tests.
    const auto fresh = platform::openEnchantChecker(QLocale(u"en_US"_s));
    SpellingRun run(u"Ths is a tst.\r\n\tAnothr tst, wrds\u00A0and wrds; Ths wrds \u2014 zzyzzx tst!\r\nqqx"_s, *fresh);
    ScriptedSpelling script;
    // The answers are used up in the order in which words are asked. The first tst is changed
    // once, so the second is asked again and then ignored for good; the first wrds is passed over
    // once, the second is changed everywhere from there on.
    script.answers = {{Kind::ChangeAll, u"This"_s}, {Kind::Change, u"test"_s}, {Kind::Change, u"Another"_s},
                      {Kind::IgnoreAll}, {Kind::IgnoreOnce}, {Kind::ChangeAll, u"words"_s},
                      {Kind::IgnoreOnce}, {Kind::Close}};
    script.check(run);

    // After Change All the word is changed without asking; after Ignore All it is not asked again.
    QCOMPARE(script.askedWords(), QStringList({u"Ths"_s, u"tst"_s, u"Anothr"_s, u"tst"_s, u"wrds"_s, u"wrds"_s,
                                               u"zzyzzx"_s, u"qqx"_s}));
    // The wrds ignored once stays, since Change All works only forward from the word it answered.
    // The tab, no-break space, dash and line breaks come through untouched although replacements
    // differ in length from the words they replace.
    QCOMPARE(run.text(), u"This is a test.\r\n\tAnother tst, wrds\u00A0and words; This words \u2014 zzyzzx tst!\r\nqqx"_s);
    QCOMPARE(run.state(), SpellingRun::State::Finished);
    // Index 2 is the third question, Anothr.
    QVERIFY(script.asked[2].suggestions.contains(u"Another"_s));
}

void tst_Spelling::addedWordIsKeptInThePersonalListOfTheHome()
{
    {
        // The braces end the run and its checker before the file is read, so what follows can only
        // come from the stored list.
        const auto first = platform::openEnchantChecker(QLocale(u"en_US"_s));
        SpellingRun run(u"Qwzxtplk it is."_s, *first);
        QCOMPARE(run.findNext(), SpellingRun::State::Misspelt);
        run.addToDictionary();
        // The added word is accepted at once by the same checker, and adding it leaves the text as
        // it was.
        QCOMPARE(run.findNext(), SpellingRun::State::Finished);
        QCOMPARE(run.text(), u"Qwzxtplk it is."_s);
    }
    QFile list(home.filePath(u"enchant/en_US.dic"_s));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // Compares whole lines, so a longer entry that merely contains the word would not pass.
    QVERIFY(list.readAll().split('\n').contains("Qwzxtplk"));
    QVERIFY(platform::openEnchantChecker(QLocale(u"en_US"_s))->isCorrect(u"Qwzxtplk"_s));

    // Ignore All lasts only as long as its checker.
    const auto ignoring = platform::openEnchantChecker(QLocale(u"en_US"_s));
    ignoring->ignore(u"Zqvbnt"_s);
    QVERIFY(ignoring->isCorrect(u"Zqvbnt"_s));
    QVERIFY(!platform::openEnchantChecker(QLocale(u"en_US"_s))->isCorrect(u"Zqvbnt"_s));
}

void tst_Spelling::misspeltWordIsShownInItsSentence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<qsizetype>("start");
    // The start counts from the beginning of the sentence, not of the text: "Then a " is 7
    // characters long, while in the full text the word stands at 18.
    QTest::newRow("between sentences")
        << u"First one. Then a mispeled word here! Next one."_s << u"Then a mispeled word here!"_s << qsizetype(7);
    // A line break bounds a sentence as well, so the unpunctuated first line is not shown with it.
    QTest::newRow("on a line of its own")
        << u"Line one.\r\nmispeled at the start\r\nLine three."_s << u"mispeled at the start"_s << qsizetype(0);
    QTest::newRow("a point inside a number goes on") << u"It is 3.5 mispeled"_s << u"It is 3.5 mispeled"_s << qsizetype(10);
}

void tst_Spelling::misspeltWordIsShownInItsSentence()
{
    QFETCH(QString, text);
    QFETCH(QString, sentence);
    QFETCH(qsizetype, start);
    SpellingRun run(text, *checker);
    QCOMPARE(run.findNext(), SpellingRun::State::Misspelt);
    const auto [shown, word] = run.sentence();
    QCOMPARE(shown, sentence);
    // The length 8 is that of mispeled, the same in every row. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    QCOMPARE(word, (platform::TextSpan{start, 8}));
    QCOMPARE(shown.sliced(word.start, word.length), u"mispeled"_s);
}

void tst_Spelling::runPausesAtItsDeadlineAndGoesOnWhereItStopped()
{
    SpellingRun run(u"one two three fourr five"_s, *checker);
    // An expired deadline still lets one word through, so repeated calls always get on. The first
    // call stops after "one" at 3, the second after "two" at 7.
    QCOMPARE(run.findNext(QDeadlineTimer(0)), SpellingRun::State::Checking);
    QCOMPARE(run.position(), 3);
    QCOMPARE(run.findNext(QDeadlineTimer(0)), SpellingRun::State::Checking);
    QCOMPARE(run.position(), 7);
    // Without a deadline the run goes on from 7, past "three", to the next misspelling. That one
    // has to be answered before the search continues.
    QCOMPARE(run.findNext(), SpellingRun::State::Misspelt);
    QCOMPARE(run.word(), u"fourr"_s);
    run.ignoreOnce();
    QCOMPARE(run.findNext(), SpellingRun::State::Finished);
    QCOMPARE(run.position(), run.text().size());
}

void tst_Spelling::documentGivesBackItsTextWithOneParagraphMark()
{
    using Kind = ScriptedSpelling::Kind;
    ScriptedSpelling script;
    script.answers = {{Kind::Change, u"line"_s}};
    // The script is declared first and so outlives the service that asks it.
    platform::CheckerSpellingService service(platform::openEnchantChecker(QLocale(u"en_US"_s)),
                                             script.prompts()());
    const QString text = u"first lne\r\n\r\n\ttab\u00A0space \u2028 end\r\n"_s;
    service.AppShow();
    service.FileNew();
    QCOMPARE(service.Selection(), QString());
    service.Insert(text);
    service.ToolsSpelling();
    service.EditSelectAll();
    // Select All adds one closing paragraph mark to the inserted text, even though that text
    // already ends in a line break. The only other difference is lne turned into line; the CR LF
    // pairs, no-break space and line separator return as they were.
    QCOMPARE(service.Selection(), u"first line\r\n\r\n\ttab\u00A0space \u2028 end\r\n\r"_s);
    QCOMPARE(script.askedWords(), QStringList{u"lne"_s});

    // A new document starts empty: its whole selection is the paragraph mark alone.
    service.FileNew();
    service.EditSelectAll();
    QCOMPARE(service.Selection(), u"\r"_s);
    // The paragraph mark is selected at this point, yet it survives the insertion. The second
    // Insert goes behind the first instead of replacing it.
    service.Insert(u"ab"_s);
    service.Insert(u"c"_s);
    service.EditSelectAll();
    QCOMPARE(service.Selection(), u"abc\r"_s);
}

void tst_Spelling::documentMembersNeedAnOpenDocument()
{
    ScriptedSpelling script;
    platform::CheckerSpellingService service(platform::openEnchantChecker(QLocale(u"en_US"_s)),
                                             script.prompts()());
    // No document exists before FileNew, so even inserting is an error.
    QVERIFY_THROWS_EXCEPTION(platform::Error, service.Insert(u"x"_s));
    service.FileNew();
    service.Insert(u"x"_s);
    service.FileClose(2);
    QVERIFY_THROWS_EXCEPTION(platform::Error, service.Selection());
    QVERIFY_THROWS_EXCEPTION(platform::Error, service.ToolsSpelling());
    // Closing is itself refused once the document is gone, so callers may close only once for each
    // FileNew.
    QVERIFY_THROWS_EXCEPTION(platform::Error, service.FileClose(2));
}

QTEST_GUILESS_MAIN(tst_Spelling)
#include "tst_spelling.moc"
