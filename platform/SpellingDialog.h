#pragma once

#include "SpellingService.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace platform {

// The interactive spelling dialog over one run: the misspelt word highlighted in
// its sentence, the suggestions, an editable replacement, the answers, and the
// choice of dictionary. It checks in short slices between events, so the window
// stays live while a long text is checked, and closes itself at the end of the text.
class SpellingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SpellingDialog(SpellingRun &run, QWidget *parent = nullptr);

    QPushButton *button(const QString &objectName) const;

public slots:
    void reject() override; // Close, Escape and the window's close box end the check

private:
    void continueChecking();
    void present();
    void answer(void (SpellingRun::*step)());
    void answerWith(void (SpellingRun::*step)(const QString &));
    void chooseDictionary(int index);
    void updateButtons();

    SpellingRun &m_run;
    QComboBox *m_dictionary;
    QTextEdit *m_sentence;
    QLineEdit *m_changeTo;
    QListWidget *m_suggestions;
    QLabel *m_status;
    QPushButton *m_change, *m_changeAll, *m_ignoreOnce, *m_ignoreAll, *add, *m_close;
};

// Puts a run to the user in the spelling dialog; a text with nothing misspelt is
// checked without showing it.
class SpellingDialogPrompt : public SpellingPrompt
{
public:
    explicit SpellingDialogPrompt(QWidget *parent) : m_parent(parent) {}
    void check(SpellingRun &run) override;

private:
    QWidget *m_parent;
};

/// "English (United States)" for "en_US"; the tag itself when the language is unknown.
QString dictionaryName(const QString &tag);

} // namespace platform
