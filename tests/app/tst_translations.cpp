#include "TestServices.h"
#include "app/StatusBar.h"
#include "textarea/TextBox.h"
#include "app/ToolBar.h"
#include "app/Translations.h"
#include "app/frmMain.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const QString translations = QStringLiteral(TRANSLATIONS_FOLDER);

// A text of Qt's own, as a dialog shows it now.
QString closeButtonText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Close);
    return buttons.button(QDialogButtonBox::Close)->text();
}

// Every text the main window shows before any command runs.
QStringList shownTexts(frmMain &window)
{
    QStringList texts{window.windowTitle()};
    for (const QMenu *menu : window.findChildren<QMenu *>())
        texts << menu->title();
    for (const QAction *action : window.findChildren<QAction *>())
        texts << action->text() << action->statusTip() << action->toolTip();
    for (const QWidget *widget : window.tbToolBar->findChildren<QWidget *>())
        texts << widget->accessibleName();
    for (int panel = 1; panel <= 4; ++panel)
        texts << window.sbStatusBar->panel(panel)->text() << window.sbStatusBar->panel(panel)->toolTip();
    return texts;
}

// The context and source of every message of a .ts file.
QSet<std::pair<QString, QString>> messagesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<std::pair<QString, QString>> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"source")
            messages.insert({context, xml.readElementText()});
    }
    return messages;
}

} // namespace

class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void aTranslationChangesTheTextsWithoutTouchingCode();
    void withoutATranslationEveryTextStaysEnglish_data();
    void withoutATranslationEveryTextStaysEnglish();
    void theTranslatedTextsAreOnesTheProgramOffers();
};

void tst_Translations::cleanup()
{
    // A translator removes itself from the application as it goes.
    qDeleteAll(qApp->findChildren<QTranslator *>());
}

void tst_Translations::aTranslationChangesTheTextsWithoutTouchingCode()
{
    // French has no translation; Austrian German falls back to the German one.
    QVERIFY(installTranslations(*qApp, {u"fr-FR"_s, u"de-AT"_s}, translations));
    TestServices services;
    frmMain window(services.bundle);
    window.Form_Load();

    QCOMPARE(window.findChild<QMenu *>(u"mnuFile"_s)->title(), u"&Datei"_s);
    QCOMPARE(window.menuItem(u"mnuFileOpen"_s)->text(), u"Ö&ffnen..."_s);
    QCOMPARE(window.menuItem(u"mnuFileOpen"_s)->statusTip(), u"Öffnen..."_s);
    QCOMPARE(window.tbToolBar->button(u"Spell"_s)->toolTip(), u"Rechtschreibung"_s);
    // A text without a translation stays as it is.
    QCOMPARE(window.menuItem(u"mnuFileSave"_s)->text(), u"&Save"_s);

    // Messages and their titles, with the language's plural forms.
    window.txtNotepad->setText(u"one"_s);
    window.menuItem(u"mnuToolsCount"_s)->trigger();
    window.txtNotepad->setText(u"one two"_s);
    window.menuItem(u"mnuToolsCount"_s)->trigger();
    QCOMPARE(services.messages.shown.size(), 2);
    QCOMPARE(services.messages.shown[0].text, u"Es ist: 1 Wort"_s);
    QCOMPARE(services.messages.shown[0].title, u"Penwick Wortzählung"_s);
    QCOMPARE(services.messages.shown[1].text, u"Es sind: 2 Wörter"_s);

    // The open dialog's file types, and a platform service's message.
    const QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath(u"missing.txt"_s);
    services.dialogs.choose(missing);
    window.menuItem(u"mnuFileOpen"_s)->trigger();
    QCOMPARE(services.dialogs.shown.size(), 1);
    QVERIFY2(services.dialogs.shown[0].properties.Filter.startsWith(u"Textdateien (*.txt)|*.txt|Batch Files (*.bat)|"),
             qPrintable(services.dialogs.shown[0].properties.Filter));
    QCOMPARE(services.messages.shown.size(), 3);
    QCOMPARE(services.messages.shown[2].text, u"Die Datei %1 lässt sich nicht öffnen.\nEs gibt sie nicht."_s.arg(missing));

    // Qt's own texts come in the same language.
    QCOMPARE(closeButtonText(), u"Schließen"_s);
}

void tst_Translations::withoutATranslationEveryTextStaysEnglish_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::newRow("no translated language") << QStringList{u"fr-FR"_s, u"C"_s};
    QTest::newRow("English before a translated language") << QStringList{u"en-GB"_s, u"de-DE"_s};
    QTest::newRow("no language at all") << QStringList();
}

void tst_Translations::withoutATranslationEveryTextStaysEnglish()
{
    QFETCH(QStringList, languages);
    TestServices services;
    frmMain english(services.bundle);
    const QStringList expected = shownTexts(english);
    QVERIFY(expected.contains(u"&File"_s));
    const QString close = closeButtonText();

    QVERIFY(!installTranslations(*qApp, languages, translations));
    QVERIFY(qApp->findChildren<QTranslator *>().isEmpty());
    frmMain window(services.bundle);
    QCOMPARE(shownTexts(window), expected);
    // Qt's own texts stay English too, even in French, which Qt has and the program has not.
    QCOMPARE(closeButtonText(), close);
}

void tst_Translations::theTranslatedTextsAreOnesTheProgramOffers()
{
    // The test translation took effect at run time; each of its texts must also be in
    // the English source .ts under the same context, or a translator could never reach it.
    const auto offered = messagesOf(QStringLiteral(ENGLISH_SOURCE_TS));
    const auto translated = messagesOf(QStringLiteral(GERMAN_TS));
    QVERIFY(offered.contains({u"frmMain"_s, u"&File"_s}));
    QVERIFY(!translated.isEmpty());
    for (const auto &[context, source] : translated)
        QVERIFY2(offered.contains({context, source}), qPrintable(context + u": "_s + source));
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
