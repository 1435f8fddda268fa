/*
 * Triggers the spelling command of the main window and looks at what it leaves behind: the calls
 * recorded by the fake service, the text in the text area and the messages shown. The fake gives
 * its own answers until useRealService() makes it forward to the real service; calls are recorded
 * either way. With the real service, the questions about words go to the script, which replies
 * from its list of answers. init() supplies a started window and an empty script for each test,
 * and cleanup() closes the window.
 */
#include "ScriptedSpelling.h"
#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Kind = ScriptedSpelling::Kind;

// Edit > Check spelling: the sequence and its guard against a recording stand-in,
// then the real service (Enchant, en_US) with the user's answers scripted.
class tst_SpellCheck : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sequenceRunsInOrderOnANewObjectEachTime();
    void correctedTextIsTheSelectionLessItsLastCharacter_data();
    void correctedTextIsTheSelectionLessItsLastCharacter();
    void failingStepIsSkippedAndTheTextIsNeverLost_data();
    void failingStepIsSkippedAndTheTextIsNeverLost();

    void scriptedCheckGivesBackTheCorrectedTextExactly();
    void textWithNothingToCorrectComesBackUnchanged();
    void twoChecksInARowUseTwoServiceObjects();
    void emptyTextAreaStaysEmpty();
    void keepsTheTextWhenNoDictionaryIsInstalled();

private:
    // The tests read the results straight after this call, so they rely on the whole command
    // finishing inside trigger().
    void check() { window->menuItem(u"mnuEditSpell"_s)->trigger(); }
    void useRealService()
    {
        real.setPrompts(script.prompts());
        // The fake is given a pointer, so the real service is a member that lives as long as the
        // test object.
        services->spelling.forwardTo = &real;
    }
    // The complete log expected from one check, from making the object to releasing it. The text
    // appears as the argument of Insert: abc gives Insert(abc).
    QStringList sequence(const QString &text) const
    {
        return {u"create"_s, u"AppShow"_s, u"FileNew"_s, u"Insert(%1)"_s.arg(text), u"ToolsSpelling"_s,
                u"EditSelectAll"_s, u"Selection"_s, u"FileClose(2)"_s, u"release"_s};
    }

    QTemporaryDir home;
    platform::QtSpellingServiceFactory real;
    ScriptedSpelling script;
};

void tst_SpellCheck::initTestCase()
{
    QVERIFY(home.isValid());
    // The personal word list goes to a home of the test's own, set before Enchant
    // first asks for it.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
}

void tst_SpellCheck::init()
{
    // A failure here makes QTest skip the test function, so the tests can use the window without
    // checking it.
    QVERIFY(startWindow());
    // Drops the answers and recorded questions of the test before.
    script = ScriptedSpelling();
}

void tst_SpellCheck::cleanup()
{
    closeWindow();
}

void tst_SpellCheck::sequenceRunsInOrderOnANewObjectEachTime()
{
    const QString text = u"Some text\r\nline two"_s;
    window->txtNotepad->setText(text);
    // Hidden on purpose: being visible afterwards then proves that the command shows the window
    // again.
    window->hide();
    check();
    QCOMPARE(services->spelling.calls, sequence(text));
    QVERIFY(window->isVisible()); // shown again
    QCOMPARE(window->txtNotepad->text(), text);
    QVERIFY(services->messages.shown.isEmpty());

    // Nothing of the first object is reused: the second is made after the first is released.
    check();
    // The log keeps growing over both checks, so the second create has to come after the first
    // release.
    QCOMPARE(services->spelling.created, 2);
    QCOMPARE(services->spelling.calls, sequence(text) + sequence(text));
}

void tst_SpellCheck::correctedTextIsTheSelectionLessItsLastCharacter_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("corrected");
    QTest::newRow("a text and its paragraph mark") << u"abc\r"_s << u"abc"_s;
    QTest::newRow("one character gives the empty text") << u"x"_s << QString();
    // Just the final carriage return goes; the CR LF before it belongs to the text and stays.
    QTest::newRow("line breaks come back as they are") << u"a\r\nb\r\n\r"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("every other character too") << u"\ttab\u00A0nbsp\u2028end\r"_s << u"\ttab\u00A0nbsp\u2028end"_s;
}

void tst_SpellCheck::correctedTextIsTheSelectionLessItsLastCharacter()
{
    QFETCH(QString, selection);
    QFETCH(QString, corrected);
    window->txtNotepad->setText(u"original"_s);
    // Sets what the fake reports as its selection, whatever text was inserted.
    services->spelling.selection = selection;
    check();
    QCOMPARE(window->txtNotepad->text(), corrected);
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_SpellCheck::failingStepIsSkippedAndTheTextIsNeverLost_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("selectedByDefault"); // false: the fake's own selection
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: no message
    const QString kept = u"The spelling could not be checked. %1 failed.\nThe text is unchanged."_s;
    // Without an object there is nothing to call, so the text stays and the message names the
    // step.
    QTest::newRow("create") << u"create"_s << false << u"original"_s << kept.arg(u"create"_s);
    // Showing the service is not needed for the result, so its failure is passed over without a
    // message.
    QTest::newRow("AppShow") << u"AppShow"_s << true << u"corrected"_s << QString();
    // If FileNew or Insert fails, the selection cannot be relied on to hold the user's text, so it
    // is discarded even though the fake offers one.
    QTest::newRow("FileNew") << u"FileNew"_s << true << u"original"_s << kept.arg(u"FileNew"_s);
    QTest::newRow("Insert") << u"Insert"_s << true << u"original"_s << kept.arg(u"Insert"_s);
    // The corrections made before the stop are kept, and the message says that the check is
    // incomplete.
    QTest::newRow("ToolsSpelling") << u"ToolsSpelling"_s << true << u"corrected"_s
                                   << u"The spelling check stopped before the end of the text. ToolsSpelling failed."_s;
    QTest::newRow("EditSelectAll") << u"EditSelectAll"_s << false << u"original"_s << kept.arg(u"EditSelectAll"_s);
    QTest::newRow("Selection") << u"Selection"_s << true << u"original"_s << kept.arg(u"Selection"_s);
    // The corrected text has already been fetched by the time of FileClose, so nothing is lost and
    // nothing is reported.
    QTest::newRow("FileClose") << u"FileClose"_s << true << u"corrected"_s << QString();
}

void tst_SpellCheck::failingStepIsSkippedAndTheTextIsNeverLost()
{
    QFETCH(QString, failing);
    QFETCH(bool, selectedByDefault);
    QFETCH(QString, text);
    QFETCH(QString, message);
    window->txtNotepad->setText(u"original"_s);
    services->spelling.failing = {failing};
    // The trailing carriage return is the character the command takes off, which leaves the text
    // "corrected".
    if (selectedByDefault)
        services->spelling.selection = u"corrected\r"_s;
    window->hide();
    check();

    // Every step after the failing one still runs, and the object is released.
    QStringList expected = sequence(u"original"_s);
    // With no object made there are no further steps, and no release either.
    if (failing == u"create"_s)
        expected = {u"create"_s};
    QCOMPARE(services->spelling.calls, expected);
    QVERIFY(window->isVisible());
    QCOMPARE(window->txtNotepad->text(), text);
    QCOMPARE(services->messages.shown.size(), message.isEmpty() ? 0 : 1);
    // The guard is needed because constFirst() must not be called on an empty list.
    if (!message.isEmpty())
        QCOMPARE(services->messages.shown.constFirst().text, message);
}

void tst_SpellCheck::scriptedCheckGivesBackTheCorrectedTextExactly()
{
    useRealService();
    window->txtNotepad->setText(
        u"Ths is a tst.\r\nAnothr tst of Penwickian wrds.\r\n\r\n\tThs line ends here  \r\nwrds wrds"_s);
    // The answers are used up in the order of the questions. ChangeAll on Ths also mends the one
    // in the fourth line, and IgnoreAll leaves the second tst as it is. Of the three wrds, the
    // first is ignored once, the second is changed and the third follows from ChangeAll without a
    // question.
    script.answers = {{Kind::ChangeAll, u"This"_s}, {Kind::Change, u"test"_s}, {Kind::Change, u"Another"_s},
                      {Kind::IgnoreAll}, {Kind::AddToDictionary}, {Kind::IgnoreOnce}, {Kind::ChangeAll, u"words"_s}};
    check();

    QCOMPARE(window->txtNotepad->text(),
             u"This is a test.\r\nAnother tst of Penwickian wrds.\r\n\r\n\tThis line ends here  \r\nwords words"_s);
    // Seven questions for ten misspelt places: the repeats settled by the two ChangeAll answers
    // are not asked again.
    QCOMPARE(script.askedWords(), QStringList({u"Ths"_s, u"tst"_s, u"Anothr"_s, u"tst"_s, u"Penwickian"_s,
                                               u"wrds"_s, u"wrds"_s}));
    QVERIFY(script.asked[0].suggestions.contains(u"This"_s));
    QVERIFY(services->messages.shown.isEmpty());
    QFile list(home.filePath(u"enchant/en_US.dic"_s));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // Splitting into lines looks for the word as an entry of its own, not as a part of another
    // one.
    QVERIFY(list.readAll().split('\n').contains("Penwickian"));
}

void tst_SpellCheck::textWithNothingToCorrectComesBackUnchanged()
{
    useRealService();
    const QString text = u"Every word here is right.\r\nSo is this line, and 42 too."_s;
    window->txtNotepad->setText(text);
    check();
    QCOMPARE(window->txtNotepad->text(), text);
    QVERIFY(script.asked.isEmpty());
    // The whole sequence is still run when there is nothing to ask.
    QCOMPARE(services->spelling.calls, sequence(text));
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_SpellCheck::twoChecksInARowUseTwoServiceObjects()
{
    useRealService();
    window->txtNotepad->setText(u"A wrd here."_s);
    // One answer for each check. If the second check skipped the word, its answer would stay
    // unused and the text unchanged.
    script.answers = {{Kind::IgnoreAll}, {Kind::Change, u"word"_s}};
    check();
    QCOMPARE(window->txtNotepad->text(), u"A wrd here."_s);
    // The second object knows nothing of the first one's Ignore All.
    check();
    QCOMPARE(window->txtNotepad->text(), u"A word here."_s);
    QCOMPARE(script.askedWords(), QStringList({u"wrd"_s, u"wrd"_s}));
    QCOMPARE(services->spelling.created, 2);
    // Ignoring changes nothing, so both checks insert the same text.
    QCOMPARE(services->spelling.calls, sequence(u"A wrd here."_s) + sequence(u"A wrd here."_s));
}

void tst_SpellCheck::emptyTextAreaStaysEmpty()
{
    useRealService();
    // The new window has no text yet. The command has no shortcut for that case, so the log holds
    // the full sequence with Insert().
    check();
    QCOMPARE(window->txtNotepad->text(), QString());
    QCOMPARE(services->spelling.calls, sequence(QString()));
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_SpellCheck::keepsTheTextWhenNoDictionaryIsInstalled()
{
    // Run by its own test, with every dictionary folder of the system hidden.
    if (qEnvironmentVariableIsEmpty("PENWICK_NO_DICTIONARIES"))
        QSKIP("needs the system's dictionaries hidden (tst_spellcheck_without_dictionaries)");
    useRealService();
    window->txtNotepad->setText(u"Some wrds to check."_s);
    check();
    QCOMPARE(window->txtNotepad->text(), u"Some wrds to check."_s);
    // Making the real object fails when there is no dictionary, so the sequence ends as for a
    // failing create.
    QCOMPARE(services->spelling.calls, QStringList{u"create"_s});
    QCOMPARE(services->messages.shown.size(), 1);
    // The reason given by the service has to appear in the message; the closing words are checked
    // separately below.
    QVERIFY2(services->messages.shown.constFirst().text.contains(u"No spelling dictionary is installed."_s),
             qPrintable(services->messages.shown.constFirst().text));
    QVERIFY(services->messages.shown.constFirst().text.endsWith(u"The text is unchanged."_s));
}

QTEST_MAIN(tst_SpellCheck)
#include "tst_spellcheck.moc"
