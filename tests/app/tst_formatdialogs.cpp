#include "MainWindowFixture.h"
#include "app/Services.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The Format commands with the desktop's real colour and font dialogs, answered by
// mouse clicks and typing into the dialogs' own widgets.
class tst_FormatDialogs : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void colourChosenInTheDialogShowsOnTheText();
    void fontChosenInTheDialogShowsOnTheTextAndIsOfferedAgain();

private:
    /// Runs `answer` on the dialog named `name` once it is shown, inside its modal loop.
    void whenShown(const QString &name, std::function<void(QDialog *)> answer);
    void run(const char *name) const { window->menuItem(QString::fromLatin1(name))->trigger(); }

    platform::QtDialogBackend dialogs;
    std::unique_ptr<QTimer> watcher;
    bool answered = false;
};

namespace {

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    click(dialog->findChild<QDialogButtonBox *>()->button(which));
}

// The colour dialog's HTML field: the one line edit that is not part of a spin box.
QLineEdit *htmlField(QDialog *dialog)
{
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (edit->objectName() != u"qt_spinbox_lineedit"_s)
            return edit;
    }
    return nullptr;
}

// Clicks the entry `text` in whichever of the font dialog's lists holds it.
bool clickEntry(QDialog *dialog, const QString &text)
{
    for (QListView *list : dialog->findChildren<QListView *>()) {
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty())
            continue;
        list->scrollTo(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
        return true;
    }
    return false;
}

// The font dialog's size field: the editable line edit that is not the sample.
QLineEdit *sizeField(QDialog *dialog)
{
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (!edit->isReadOnly() && edit->objectName() != u"qt_fontDialog_sampleEdit"_s)
            return edit;
    }
    return nullptr;
}

} // namespace

void tst_FormatDialogs::init()
{
    QVERIFY(startWindow(Wait::Exposed, &dialogs));
    dialogs.setParent(window.get());
    answered = false;
}

void tst_FormatDialogs::cleanup()
{
    watcher.reset();
    closeWindow();
}

void tst_FormatDialogs::whenShown(const QString &name, std::function<void(QDialog *)> answer)
{
    answered = false;
    watcher = std::make_unique<QTimer>();
    watcher->setInterval(10);
    connect(watcher.get(), &QTimer::timeout, this, [this, name, answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        watcher->stop();
        answered = true;
        answer(dialog);
        // Whatever the answer did, the dialog does not stay open.
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher->start();
}

void tst_FormatDialogs::colourChosenInTheDialogShowsOnTheText()
{
    TextBox &text = *window->txtNotepad;
    const qint32 background = text.backColor();
    QColor openedWith;
    whenShown(u"ColorDialog"_s, [&](QDialog *dialog) {
        openedWith = static_cast<QColorDialog *>(dialog)->currentColor();
        QLineEdit *html = htmlField(dialog);
        html->selectAll();
        QTest::keyClicks(html, u"#3366cc"_s);
        press(dialog, QDialogButtonBox::Ok);
    });
    run("mnuFontColor");
    QVERIFY(answered);
    // Before any Font command the dialog preselects nothing of the last choice.
    QCOMPARE(openedWith, QColor(Qt::white));
    QCOMPARE(text.foreColor(), 0x00CC6633);
    QCOMPARE(text.shownTextColor(), QColor(u"#3366cc"_s));

    // Cancel by the dialog's own button leaves the background as it was.
    whenShown(u"ColorDialog"_s, [&](QDialog *dialog) {
        QLineEdit *html = htmlField(dialog);
        html->selectAll();
        QTest::keyClicks(html, u"#00ff00"_s);
        press(dialog, QDialogButtonBox::Cancel);
    });
    run("mnuFormatColour");
    QVERIFY(answered);
    QCOMPARE(text.backColor(), background);
    QCOMPARE(text.foreColor(), 0x00CC6633);
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_FormatDialogs::fontChosenInTheDialogShowsOnTheTextAndIsOfferedAgain()
{
    TextBox &text = *window->txtNotepad;
    bool chose = false;
    bool effectsOffered = true;
    whenShown(u"FontDialog"_s, [&](QDialog *dialog) {
        effectsOffered = false;
        for (QCheckBox *effect : dialog->findChildren<QCheckBox *>())
            effectsOffered = effectsOffered || effect->isVisible();
        chose = clickEntry(dialog, u"DejaVu Serif"_s) && clickEntry(dialog, u"Bold"_s);
        QLineEdit *size = sizeField(dialog);
        size->selectAll();
        QTest::keyClicks(size, u"17"_s);
        press(dialog, QDialogButtonBox::Ok);
    });
    run("mnuFormatFont");
    QVERIFY(answered);
    QVERIFY(chose);
    QVERIFY(!effectsOffered);
    QCOMPARE(text.fontName(), u"DejaVu Serif"_s);
    QVERIFY(text.fontBold());
    QVERIFY(!text.fontItalic());
    QCOMPARE(text.fontSize(), 17.0f);
    QCOMPARE(text.shownFont().family(), u"DejaVu Serif"_s);
    QCOMPARE(text.shownFont().pointSizeF(), 17.0);

    // The second time the dialog opens with the first choice.
    QFont offered;
    whenShown(u"FontDialog"_s, [&](QDialog *dialog) {
        offered = static_cast<QFontDialog *>(dialog)->currentFont();
        press(dialog, QDialogButtonBox::Cancel);
    });
    run("mnuFormatFont");
    QVERIFY(answered);
    QCOMPARE(offered.family(), u"DejaVu Serif"_s);
    QVERIFY(offered.bold());
    QCOMPARE(offered.pointSizeF(), 17.0);
    QCOMPARE(text.fontName(), u"DejaVu Serif"_s);

    // Once Font has been used, a colour dialog opens with the colour chosen last.
    whenShown(u"ColorDialog"_s, [&](QDialog *dialog) {
        QLineEdit *html = htmlField(dialog);
        html->selectAll();
        QTest::keyClicks(html, u"#804020"_s);
        press(dialog, QDialogButtonBox::Ok);
    });
    run("mnuFontColor");
    QColor openedWith;
    whenShown(u"ColorDialog"_s, [&](QDialog *dialog) {
        openedWith = static_cast<QColorDialog *>(dialog)->currentColor();
        press(dialog, QDialogButtonBox::Ok);
    });
    run("mnuFormatColour");
    QVERIFY(answered);
    QCOMPARE(openedWith, QColor(u"#804020"_s));
    QCOMPARE(text.backColor(), 0x00204080);
}

QTEST_MAIN(tst_FormatDialogs)
#include "tst_formatdialogs.moc"
