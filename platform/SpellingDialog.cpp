/*
 * Puts the misspelt words of a SpellingRun to the user one at a time and hands each answer back to
 * the run. The run holds the text and the state, and the widgets are refilled from it. An answer
 * or a new dictionary leads to continueChecking(), which checks for one slice and then closes the
 * dialog, shows the next word through present(), or queues itself again behind the waiting events.
 * SpellingDialogPrompt first lets the run go ahead without a window and opens the dialog only if
 * that does not finish it.
 */
#include "SpellingDialog.h"

#include "Error.h"
#include "SpellChecker.h"
#include "SpellingRun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// How long one slice of checking may keep the event loop waiting.
constexpr int sliceMilliseconds = 20;
// A text checked within this time needs no dialog at all.
constexpr int quietMilliseconds = 50;

QPushButton *makeButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // the one with the focus. With this off, Enter goes to the default button, Change.
    button->setAutoDefault(false);
    return button;
}

// A label's text as shown: "&&" is an ampersand, a single "&" only marks the mnemonic.
QString withoutMnemonic(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The increment steps past the marker, so the next character is copied whatever it is:
        // "&Suggestions:" gives "Suggestions:" and "&&" gives one "&". A marker at the very end
        // has nothing after it and is dropped.
        if (text[i] == u'&' && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

} // namespace

QString dictionaryName(const QString &tag)
{
    const QLocale locale(tag);
    // QLocale falls back to the C locale for a tag it does not know.
    if (locale.language() == QLocale::C)
        return tag;
    QString name = QLocale::languageToString(locale.language());
    // QLocale supplies a territory even for a bare "en", so one is shown only when the tag has a
    // second part.
    if (tag.contains(QLatin1Char('_')) || tag.contains(QLatin1Char('-')))
        name += u" (%1)"_s.arg(QLocale::territoryToString(locale.territory()));
    return name;
}

SpellingDialog::SpellingDialog(SpellingRun &run, QWidget *parent) : QDialog(parent), m_run(run)
{
    setObjectName(u"SpellingDialog"_s);
    setWindowTitle(tr("Spelling"));

    m_dictionary = new QComboBox(this);
    m_dictionary->setObjectName(u"dictionary"_s);
    auto *dictionaryLabel = new QLabel(tr("&Dictionary:"), this);
    dictionaryLabel->setBuddy(m_dictionary);
    for (const QString &tag : run.checker().dictionaries())
        m_dictionary->addItem(dictionaryName(tag), tag);
    m_dictionary->setCurrentIndex(m_dictionary->findData(run.checker().dictionary()));

    m_sentence = new QTextEdit(this);
    m_sentence->setObjectName(u"notInDictionary"_s);
    m_sentence->setReadOnly(true);
    m_sentence->setAcceptRichText(false);
    m_sentence->setTabChangesFocus(true);
    // Room for a few lines of the sentence and of the suggestions; more scrolls.
    const int line = fontMetrics().lineSpacing();
    m_sentence->setFixedHeight(4 * line + 2 * m_sentence->frameWidth() + 8);
    auto *sentenceLabel = new QLabel(tr("Not in dictionary:"), this);
    sentenceLabel->setBuddy(m_sentence);

    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(u"changeTo"_s);
    auto *changeToLabel = new QLabel(tr("Change &to:"), this);
    changeToLabel->setBuddy(m_changeTo);

    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(u"suggestions"_s);
    m_suggestions->setFixedHeight(6 * line + 2 * m_suggestions->frameWidth());
    auto *suggestionsLabel = new QLabel(tr("&Suggestions:"), this);
    suggestionsLabel->setBuddy(m_suggestions);
    // A list takes no name from its buddy label, as other controls do: it gets the label's.
    m_suggestions->setAccessibleName(withoutMnemonic(suggestionsLabel->text()));

    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_status->setWordWrap(true);

    m_ignoreOnce = makeButton(tr("&Ignore Once"), "ignoreOnce", this);
    m_ignoreAll = makeButton(tr("I&gnore All"), "ignoreAll", this);
    add = makeButton(tr("&Add to Dictionary"), "addToDictionary", this);
    m_change = makeButton(tr("&Change"), "change", this);
    m_changeAll = makeButton(tr("Change A&ll"), "changeAll", this);
    m_close = makeButton(tr("Cl&ose"), "close", this);
    m_change->setDefault(true);

    // Three columns: labels, fields, buttons. The sentence and the suggestions span the first two,
    // which keeps their buttons beside them.
    auto *grid = new QGridLayout(this);
    grid->addWidget(dictionaryLabel, 0, 0);
    grid->addWidget(m_dictionary, 0, 1);
    grid->addWidget(sentenceLabel, 1, 0, 1, 2);
    grid->addWidget(m_sentence, 2, 0, 1, 2);
    auto *answers = new QVBoxLayout;
    answers->addWidget(m_ignoreOnce);
    answers->addWidget(m_ignoreAll);
    answers->addWidget(add);
    answers->addStretch();
    grid->addLayout(answers, 2, 2);
    grid->addWidget(changeToLabel, 3, 0);
    grid->addWidget(m_changeTo, 3, 1);
    grid->addWidget(m_change, 3, 2);
    grid->addWidget(suggestionsLabel, 4, 0, 1, 2);
    grid->addWidget(m_suggestions, 5, 0, 1, 2);
    auto *changes = new QVBoxLayout;
    changes->addWidget(m_changeAll);
    changes->addStretch();
    changes->addWidget(m_close);
    grid->addLayout(changes, 5, 2);
    grid->addWidget(m_status, 6, 0, 1, 3);

    connect(m_ignoreOnce, &QPushButton::clicked, this, [this] { answer(&SpellingRun::ignoreOnce); });
    connect(m_ignoreAll, &QPushButton::clicked, this, [this] { answer(&SpellingRun::ignoreAll); });
    connect(add, &QPushButton::clicked, this, [this] { answer(&SpellingRun::addToDictionary); });
    connect(m_change, &QPushButton::clicked, this, [this] { answerWith(&SpellingRun::change); });
    connect(m_changeAll, &QPushButton::clicked, this, [this] { answerWith(&SpellingRun::changeAll); });
    connect(m_close, &QPushButton::clicked, this, &SpellingDialog::reject);
    // Emptying or filling the replacement by hand also switches Change and Change All.
    connect(m_changeTo, &QLineEdit::textChanged, this, &SpellingDialog::updateButtons);
    // The list reports an empty text when it loses its current row; that is not a suggestion to
    // copy.
    connect(m_suggestions, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_changeTo->setText(text);
    });
    connect(m_suggestions, &QListWidget::itemActivated, this, [this] { answerWith(&SpellingRun::change); });
    // activated comes only from the user's choice, so the setCurrentIndex() calls in this class do
    // not start a change of dictionary.
    connect(m_dictionary, &QComboBox::activated, this, &SpellingDialog::chooseDictionary);

    // The run may stand at a misspelt word already; otherwise checking goes on once
    // the dialog is up.
    if (m_run.state() == SpellingRun::State::Misspelt)
        present();
    else
        QTimer::singleShot(0, this, &SpellingDialog::continueChecking);
    // A run that is still checking has no word to answer, so the answers are disabled until the
    // queued slice finds one.
    updateButtons();
}

// Looks the button up by the object name given to makeButton(), such as "ignoreAll"; null when no
// button has that name.
QPushButton *SpellingDialog::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void SpellingDialog::continueChecking()
{
    switch (m_run.findNext(QDeadlineTimer(sliceMilliseconds))) {
    case SpellingRun::State::Finished:
        accept();
        return;
    case SpellingRun::State::Misspelt:
        present();
        return;
    case SpellingRun::State::Checking:
        // The last word has been dealt with, so nothing of it stays on show while the next is
        // sought.
        m_sentence->clear();
        m_suggestions->clear();
        m_changeTo->clear();
        // Position 500 in a text of 2000 characters shows 25%. The test for an empty text guards
        // the division.
        m_status->setText(tr("Checking... %1%")
                              .arg(m_run.text().isEmpty() ? 100 : m_run.position() * 100 / m_run.text().size()));
        updateButtons();
        // A zero timer fires once the waiting events have been handled, so painting and clicks get
        // their turn between slices.
        QTimer::singleShot(0, this, &SpellingDialog::continueChecking);
        return;
    }
}

// Fills the widgets from the run's current word. The state must be Misspelt, since sentence() and
// word() are empty otherwise.
void SpellingDialog::present()
{
    const auto [sentence, word] = m_run.sentence();
    // The text edit gives new text the format at its cursor, which may still be the
    // last word's highlight: the sentence is put in plain, then the word highlighted.
    m_sentence->setCurrentCharFormat(QTextCharFormat());
    m_sentence->setPlainText(sentence);
    QTextCursor cursor(m_sentence->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    // The word's span counts from the start of the sentence, not of the whole text, so it fits
    // this document as it is.
    cursor.setPosition(int(word.start));
    cursor.setPosition(int(word.end()), QTextCursor::KeepAnchor);
    QTextCharFormat highlight;
    highlight.setForeground(QColor(0xC0, 0, 0));
    highlight.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(highlight);
    cursor.setPosition(int(word.start)); // no selection over the highlight
    m_sentence->setTextCursor(cursor);
    m_sentence->ensureCursorVisible();

    const QString misspelt = m_run.word();
    const QStringList suggestions = m_run.checker().suggest(misspelt);
    {
        // Refilling the list would otherwise run the handler that copies the current row into
        // m_changeTo; the replacement is set once, below.
        const QSignalBlocker blocker(m_suggestions);
        m_suggestions->clear();
        m_suggestions->addItems(suggestions);
        if (!suggestions.isEmpty())
            m_suggestions->setCurrentRow(0);
    }
    // Without a suggestion the word itself is offered for editing. It is selected next, so typing
    // replaces it.
    m_changeTo->setText(suggestions.isEmpty() ? misspelt : suggestions.constFirst());
    m_changeTo->selectAll();
    // A disabled field does not take the focus. After a Checking slice has disabled this one, the
    // setText() above enables it again through textChanged and updateButtons().
    m_changeTo->setFocus();
    m_status->setText(suggestions.isEmpty() ? tr("No suggestions.") : QString());
    // textChanged is silent when the new text equals the old, so the controls are brought up to
    // date here too.
    updateButtons();
}

// Carries out an answer that needs no replacement. Checking goes on only if the step succeeds; a
// failure leaves the run at the same word with the message in the status line.
void SpellingDialog::answer(void (SpellingRun::*step)())
{
    try {
        (m_run.*step)();
    } catch (const Error &error) {
        m_status->setText(error.message()); // the word stays, for another answer
        return;
    }
    continueChecking();
}

void SpellingDialog::answerWith(void (SpellingRun::*step)(const QString &))
{
    // The buttons are disabled for an empty replacement, but activating a suggestion also leads
    // here.
    if (m_changeTo->text().isEmpty())
        return;
    (m_run.*step)(m_changeTo->text());
    continueChecking();
}

void SpellingDialog::chooseDictionary(int index)
{
    const QString tag = m_dictionary->itemData(index).toString();
    try {
        m_run.checker().setDictionary(tag);
    } catch (const Error &error) {
        // The box already shows the rejected choice, so it is set back to the dictionary the
        // checker reports. The run has not been touched and keeps its word.
        m_dictionary->setCurrentIndex(m_dictionary->findData(m_run.checker().dictionary()));
        m_status->setText(error.message());
        return;
    }
    // findNext() returns at once while the state is Misspelt. recheck() sets it back to Checking,
    // so the current word is tested again with the new dictionary.
    m_run.recheck();
    continueChecking();
}

// Must run after a change of the run's state or of the replacement, as the controls follow both.
void SpellingDialog::updateButtons()
{
    const bool misspelt = m_run.state() == SpellingRun::State::Misspelt;
    for (QPushButton *button : {m_ignoreOnce, m_ignoreAll, add})
        button->setEnabled(misspelt);
    for (QPushButton *button : {m_change, m_changeAll})
        button->setEnabled(misspelt && !m_changeTo->text().isEmpty());
    m_changeTo->setEnabled(misspelt);
    m_suggestions->setEnabled(misspelt);
}

void SpellingDialog::reject()
{
    // Finishes the run before the dialog ends, so the caller of exec() gets a finished run on this
    // way out as on the accept() one.
    m_run.close();
    QDialog::reject();
}

void SpellingDialogPrompt::check(SpellingRun &run)
{
    // The run keeps its place when this time is up: the dialog's constructor shows a word already
    // found, or goes on checking from the same position.
    if (run.findNext(QDeadlineTimer(quietMilliseconds)) == SpellingRun::State::Finished)
        return;
    SpellingDialog dialog(run, m_parent);
    // Blocks in its own event loop until accept() or reject(), so `run` need only outlive this
    // call.
    dialog.exec();
}

} // namespace platform
