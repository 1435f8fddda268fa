/*
 * Drives the real spelling dialog the way a user would and then checks both the dialog's result
 * and the text left in the run. Since exec() blocks, each test sets up a timer first: a
 * DialogScript that acts when an expected word comes up, or a plain timer that watches for a
 * state. The dialog works on a SpellingRun, which asks the checker, so an answer given in the
 * dialog shows up in the run's text or the checker's dictionary. Tests open a fresh checker each,
 * but words added to the personal list stay in the shared temporary home.
 */
#include "platform/SpellChecker.h"
#include "platform/SpellingDialog.h"
#include "platform/SpellingRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using platform::SpellingDialog;
using platform::SpellingRun;

namespace {

// Answers a dialog from inside its event loop: each step waits until the dialog
// puts its word to the user, then acts as the user would.
class DialogScript : public QObject
{
public:
    // One expected question and the reaction to it. Steps are taken strictly in order, and a word
    // that never comes up holds back those after it.
    struct Step
    {
        QString word;
        std::function<void(SpellingDialog &)> act;
    };

    // Must be created before exec(), whose event loop fires the timer. The dialog and the run are
    // held by reference and have to outlive the script. The 20 seconds count from here, not from
    // the opening of the dialog.
    DialogScript(SpellingDialog &dialog, SpellingRun &run, QList<Step> steps)
        : m_dialog(dialog), m_run(run), m_steps(std::move(steps))
    {
        m_deadline = QDeadlineTimer(20000);
        connect(&m_timer, &QTimer::timeout, this, &DialogScript::poll);
        m_timer.start(5);
    }

    // Zero after exec() proves that every expected word was asked; otherwise a dialog that closed
    // early could go unnoticed.
    qsizetype left() const { return m_steps.size(); }

private:
    void poll()
    {
        if (m_deadline.hasExpired()) {
            m_dialog.reject(); // never waits for ever on a word that does not come
            return;
        }
        // The run reaches a word before or after the dialog becomes visible, so both are checked
        // along with the word itself. If anything is not ready, the next tick tries again.
        if (m_steps.isEmpty() || !m_dialog.isVisible() || m_run.state() != SpellingRun::State::Misspelt
            || m_run.word() != m_steps.constFirst().word)
            return;
        // The step is removed before it acts, so a tick arriving while it acts cannot run it
        // twice.
        m_steps.takeFirst().act(m_dialog);
    }

    SpellingDialog &m_dialog;
    SpellingRun &m_run;
    QList<Step> m_steps;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
};

QPushButton *button(SpellingDialog &dialog, const char *name)
{
    return dialog.button(QString::fromLatin1(name));
}

void typeReplacement(SpellingDialog &dialog, const QString &text)
{
    auto *changeTo = dialog.findChild<QLineEdit *>(u"changeTo"_s);
    // The field already holds a suggestion; with all of it selected, the typed keys replace it
    // instead of adding to it.
    changeTo->selectAll();
    QTest::keyClicks(changeTo, text);
}

void click(SpellingDialog &dialog, const char *name)
{
    QPushButton *pushButton = button(dialog, name);
    // A disabled button swallows a mouse click without a sign, so this is checked first to make
    // the failure visible under the button's name.
    QVERIFY2(pushButton && pushButton->isEnabled(), name);
    QTest::mouseClick(pushButton, Qt::LeftButton);
}

// The character ranges of the shown sentence drawn in another format than the plain one.
QList<std::pair<int, int>> formattedRanges(SpellingDialog &dialog)
{
    const QTextDocument *document = dialog.findChild<QTextEdit *>(u"notInDictionary"_s)->document();
    QList<std::pair<int, int>> ranges;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A fragment is a stretch of text in one format. A sentence with one bold word falls into
        // up to three of them, and only the bold one is reported, by its position in the document
        // and its length.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.fontWeight() != QFont::Normal || format.hasProperty(QTextFormat::ForegroundBrush))
                ranges.append({fragment.fragment().position(), fragment.fragment().length()});
        }
    }
    return ranges;
}

} // namespace

// The real spelling dialog offscreen, over real Enchant and the en_US dictionary,
// with a second, tiny dictionary of the test's own in a temporary home.
class tst_SpellingDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void showsTheWordInItsSentenceWithItsSuggestions();
    void eachAnswerButtonDoesItsPart();
    void highlightsOnlyTheAskedWord();
    void anotherDictionaryChecksTheWordAgain();
    void staysLiveWhileALongTextIsChecked();
    void promptShowsTheDialogOnlyForAMisspeltWord();

private:
    // Declared before the checker so that the folder is removed only after the checker is gone.
    QTemporaryDir home;
    std::unique_ptr<platform::SpellChecker> checker;
};

void tst_SpellingDialog::initTestCase()
{
    QVERIFY(home.isValid());
    // Enchant looks for the user's Hunspell dictionaries in this subfolder of its configuration
    // folder, and needs an .aff and a .dic file of the same name.
    QVERIFY(QDir(home.path()).mkpath(u"enchant/hunspell"_s));
    QFile aff(home.filePath(u"enchant/hunspell/de_DE.aff"_s));
    QVERIFY(aff.open(QIODevice::WriteOnly));
    aff.write("SET UTF-8\n");
    aff.close();
    QFile dic(home.filePath(u"enchant/hunspell/de_DE.dic"_s));
    QVERIFY(dic.open(QIODevice::WriteOnly));
    // The first line of a .dic file is the number of words, here 2 for Qwuzzle and Hallo.
    dic.write("2\nQwuzzle\nHallo\n");
    dic.close();
    // Has to come before any test opens a checker, as Enchant would otherwise look in the real
    // user's folders.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
}

void tst_SpellingDialog::showsTheWordInItsSentenceWithItsSuggestions()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    SpellingRun run(u"The first line.\r\nA speling mistake here."_s, *checker);
    SpellingDialog dialog(run);
    QCOMPARE(dialog.windowTitle(), u"Spelling"_s);
    // Set only after the checks in the step have passed. A failed QVERIFY or QCOMPARE leaves just
    // the lambda, so without the flag exec() could not tell whether they all ran.
    bool seen = false;
    DialogScript script(dialog, run, {{u"speling"_s, [&](SpellingDialog &shown) {
        auto *sentence = shown.findChild<QTextEdit *>(u"notInDictionary"_s);
        QCOMPARE(sentence->toPlainText(), u"A speling mistake here."_s);
        QTextCursor cursor(sentence->document());
        // A cursor reports the format of the character before it. Position 4 therefore tests the p
        // of speling, which covers 2 to 8, and position 12 tests a letter of mistake.
        cursor.setPosition(4); // inside the word
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        cursor.setPosition(12); // after it
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));

        auto *suggestions = shown.findChild<QListWidget *>(u"suggestions"_s);
        const QList<QListWidgetItem *> spelling = suggestions->findItems(u"spelling"_s, Qt::MatchExactly);
        QCOMPARE(spelling.size(), 1);
        auto *changeTo = shown.findChild<QLineEdit *>(u"changeTo"_s);
        // The field starts with the first suggestion, whichever that is, so it is compared with
        // the list and not with a fixed word.
        QCOMPARE(changeTo->text(), suggestions->item(0)->text());
        auto *dictionary = shown.findChild<QComboBox *>(u"dictionary"_s);
        // The item's data holds the dictionary's name for the checker, its text the readable form
        // for the user.
        QCOMPARE(dictionary->currentData().toString(), u"en_US"_s);
        QCOMPARE(dictionary->currentText(), u"English (United States)"_s);

        // Picking a suggestion puts it in the replacement; Change uses it.
        suggestions->setCurrentItem(spelling.constFirst());
        QCOMPARE(changeTo->text(), u"spelling"_s);
        // An empty replacement cannot be used.
        changeTo->clear();
        // Both change buttons depend on the field. Typing a word enables them again, which click()
        // relies on below.
        QVERIFY(!button(shown, "change")->isEnabled());
        QVERIFY(!button(shown, "changeAll")->isEnabled());
        typeReplacement(shown, u"spelling"_s);
        seen = true;
        click(shown, "change");
    }}});

    // Accepted means that the check reached the end of the text; closing the dialog gives
    // Rejected, as other tests here show.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(seen);
    QCOMPARE(run.text(), u"The first line.\r\nA spelling mistake here."_s);
}

void tst_SpellingDialog::eachAnswerButtonDoesItsPart()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    SpellingRun run(u"Ths tst wrds Qzxvbq.\r\ntst Ths wrds zzyzzx qqx"_s, *checker);
    SpellingDialog dialog(run);
    // Six questions for nine misspellings: the second tst is ignored and the second Ths changed
    // without asking, while wrds, ignored only once, is asked again. Close at zzyzzx means that
    // qqx is never reached.
    DialogScript script(dialog, run,
                        {{u"Ths"_s, [](SpellingDialog &d) { typeReplacement(d, u"This"_s); click(d, "changeAll"); }},
                         {u"tst"_s, [](SpellingDialog &d) { click(d, "ignoreAll"); }},
                         {u"wrds"_s, [](SpellingDialog &d) { click(d, "ignoreOnce"); }},
                         {u"Qzxvbq"_s, [](SpellingDialog &d) { click(d, "addToDictionary"); }},
                         // The replacement field answers Return with Change.
                         {u"wrds"_s, [](SpellingDialog &d) {
                              typeReplacement(d, u"words"_s);
                              QTest::keyClick(d.findChild<QLineEdit *>(u"changeTo"_s), Qt::Key_Return);
                          }},
                         {u"zzyzzx"_s, [](SpellingDialog &d) { click(d, "close"); }}});

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(script.left(), 0);
    // Close keeps what was changed and leaves the rest as it was.
    QCOMPARE(run.text(), u"This tst wrds Qzxvbq.\r\ntst This words zzyzzx qqx"_s);
    // Closing early finishes the run too, so this state alone does not say that the whole text was
    // checked.
    QCOMPARE(run.state(), SpellingRun::State::Finished);
    QFile list(home.filePath(u"enchant/en_US.dic"_s));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QVERIFY(list.readAll().split('\n').contains("Qzxvbq"));
}

void tst_SpellingDialog::highlightsOnlyTheAskedWord()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    // The first asked word begins its sentence, the next stands inside one.
    SpellingRun run(u"Wrold one. And a speling two. Frist again"_s, *checker);
    SpellingDialog dialog(run);
    QList<QList<std::pair<int, int>>> highlighted;
    // Has to run before the click, which moves the dialog on to the next sentence.
    const auto record = [&](SpellingDialog &d) { highlighted << formattedRanges(d); };
    DialogScript script(dialog, run,
                        {{u"Wrold"_s, [&](SpellingDialog &d) { record(d); click(d, "ignoreOnce"); }},
                         {u"speling"_s, [&](SpellingDialog &d) { record(d); click(d, "ignoreOnce"); }},
                         {u"Frist"_s, [&](SpellingDialog &d) { record(d); click(d, "close"); }}});

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(script.left(), 0);
    // Each sentence shown: the word asked about, and nothing else, in the highlight.
    const QList<QList<std::pair<int, int>>> expected{{{0, 5}}, {{6, 7}}, {{0, 5}}};
    QCOMPARE(highlighted, expected);
}

void tst_SpellingDialog::anotherDictionaryChecksTheWordAgain()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    QVERIFY(checker->dictionaries().contains(u"de_DE"_s));
    SpellingRun run(u"Qwuzzle Hallo"_s, *checker);
    SpellingDialog dialog(run);
    DialogScript script(dialog, run, {{u"Qwuzzle"_s, [](SpellingDialog &d) {
        auto *dictionary = d.findChild<QComboBox *>(u"dictionary"_s);
        // An absent dictionary would give -1, whose item text is empty, so the comparison below
        // fails before any key is pressed.
        const int german = dictionary->findData(u"de_DE"_s);
        QCOMPARE(dictionary->itemText(german), u"German (Germany)"_s);
        dictionary->setFocus();
        // Arrow keys change the choice as a user would. The target may lie on either side of the
        // current entry, so at most one of the two loops has anything to do.
        while (dictionary->currentIndex() > german)
            QTest::keyClick(dictionary, Qt::Key_Up);
        while (dictionary->currentIndex() < german)
            QTest::keyClick(dictionary, Qt::Key_Down);
    }}});

    // Both words are in the other dictionary: the check ends with nothing changed.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The choice in the dialog reaches the shared checker itself and not just the dialog's own
    // list.
    QCOMPARE(checker->dictionary(), u"de_DE"_s);
    QCOMPARE(run.text(), u"Qwuzzle Hallo"_s);
}

void tst_SpellingDialog::staysLiveWhileALongTextIsChecked()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    // 40000 copies of 44 characters make 1,760,000 characters without a mistake, enough work for
    // the dialog to show its progress. The only misspelling stands at the very end.
    const QString text = u"the quick brown fox jumps over the lazy dog "_s.repeated(40000) + u"zzyzzx"_s;
    SpellingRun run(text, *checker);
    SpellingDialog dialog(run);
    auto *status = dialog.findChild<QLabel *>(u"status"_s);
    QString shown;
    // The user closes the dialog as soon as it shows that it is checking.
    QTimer closer;
    // Bounds the wait: if the status never appears, the dialog is closed and the empty text below
    // reports it.
    const QDeadlineTimer deadline(20000);
    connect(&closer, &QTimer::timeout, &dialog, [&] {
        if (deadline.hasExpired())
            dialog.reject();
        else if (dialog.isVisible() && status->text().startsWith(u"Checking..."_s)) {
            // Copied before the click, because closing may change the label.
            shown = status->text();
            QTest::mouseClick(button(dialog, "close"), Qt::LeftButton);
        }
    });
    closer.start(1);

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY2(!shown.isEmpty(), "the dialog never showed that it was checking");
    // The last word has six letters, so this position is where it starts. Being short of it shows
    // that the click was handled in the middle of the check, not after it.
    QVERIFY(run.position() < text.size() - 6);
    QCOMPARE(run.text(), text);
}

void tst_SpellingDialog::promptShowsTheDialogOnlyForAMisspeltWord()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
    platform::SpellingDialogPrompt prompt(nullptr);
    QStringList words;
    QTimer watcher;
    // Looks for any spelling dialog that opens, notes its sentence and closes it, so that check()
    // can return. It runs during both checks below, and an unwanted dialog for the correct text
    // would leave an entry too.
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<SpellingDialog *>(QApplication::activeModalWidget())) {
            words << dialog->findChild<QTextEdit *>(u"notInDictionary"_s)->toPlainText();
            dialog->reject();
        }
    });
    watcher.start(5);

    SpellingRun correct(u"Nothing is wrong here."_s, *checker);
    prompt.check(correct);
    QCOMPARE(correct.state(), SpellingRun::State::Finished);
    SpellingRun misspelt(u"One mispeled word."_s, *checker);
    prompt.check(misspelt);
    // Exactly one entry: none from the correct text, and one from the misspelt text, whose dialog
    // was closed at its first appearance.
    QCOMPARE(words, QStringList{u"One mispeled word."_s});
}

QTEST_MAIN(tst_SpellingDialog)
#include "tst_spellingdialog.moc"
