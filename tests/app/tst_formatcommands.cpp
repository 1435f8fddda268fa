/*
 * Runs the Format commands of a live main window against scripted answers, then reads back the
 * text area, the menu check marks, the toolbar and the recorded dialogs. A test queues an answer
 * or a cancel on services->dialogs and only then triggers the command, because the dialog is
 * answered while trigger() is still running. The backend's shown list holds the properties as each
 * dialog was opened, before the answer changed them, so it tells what the window carried over from
 * an earlier dialog. Tests about stored fonts write settings first and restart the window to have
 * them loaded.
 */
#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/ToolBar.h"
#include "app/frmMain.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;

// The Format menu through the scripted dialog backend: colours, font and alignment
// of the whole text area, and what cd1 remembers between dialogs.
class tst_FormatCommands : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelInADialogChangesNothing_data();
    void cancelInADialogChangesNothing();
    void chosenColoursShowOnTheTextArea();
    void colourDialogsOpenWithTheLastColourOnceFontWasUsed();
    void fontDialogStartsFromTheLastChoiceNotFromTheTextArea();
    void fontCopiesStrikethruAndUnderlineFromTheDialogObject();
    void aFontPropertyThatFailsKeepsTheOnesBeforeIt();
    void alignmentCommandsSetCheckMarksAndButtons_data();
    void alignmentCommandsSetCheckMarksAndButtons();
    void alignmentAppliesToEveryLine();
    void centeredWithoutItsButtonStillCentres();
    void everyRunStartsLeftAligned();

private:
    QAction *item(const char *name) const { return window->menuItem(QString::fromLatin1(name)); }
    // The command has run to its end when trigger() returns, so checks can follow at once. The
    // name must be one that menuItem knows, as the result is used without a null check.
    void run(const char *name) const { item(name)->trigger(); }
};

namespace {

// A snapshot of the text area's colours and font, taken before and after a command to show that
// nothing moved. A property that is not listed here can change without the cancel test noticing.
struct Look
{
    qint32 foreColor, backColor;
    QString fontName;
    bool bold, italic;
    float size;
    bool strikethru, underline;

    static Look of(const TextBox &text)
    {
        // The braces fill the fields by position, so this order has to match the declarations
        // above; swapping two values of the same type would still compile.
        return {text.foreColor(), text.backColor(), text.fontName(), text.fontBold(), text.fontItalic(),
                text.fontSize(), text.fontStrikethru(), text.fontUnderline()};
    }
    bool operator==(const Look &) const = default;
};

// Builds an answer that acts like choosing a colour and pressing OK: it writes the property and
// returns true. The value is captured by copy because the answer runs later, when this function
// has long returned.
ScriptedDialogs::Answer color(qint32 value)
{
    return [value](platform::CommonDialog &dialog) {
        dialog.Color = value;
        return true;
    };
}

// Sets four font properties and leaves FontStrikethru and FontUnderline as the dialog object holds
// them. The tests of those two effects rely on that and set them on their own.
ScriptedDialogs::Answer font(const QString &name, bool bold, bool italic, float size)
{
    return [=](platform::CommonDialog &dialog) {
        dialog.FontName = name;
        dialog.FontBold = bold;
        dialog.FontItalic = italic;
        dialog.FontSize = size;
        return true;
    };
}

// Puts a value where the window looks for it at startup, always as text: a boolean is the word
// True and a size is its digits. Callers follow it with restartWindow(), since the window from
// init() is already running.
void storeSetting(platform::SettingsStore &store, const char *key, const QString &value)
{
    store.write(u"Penwick"_s, u"Settings"_s, QString::fromLatin1(key), value);
}

} // namespace

void tst_FormatCommands::init()
{
    // A failure here makes Qt Test skip the test function, so the tests can use window and
    // services without checking them.
    QVERIFY(startWindow());
}

void tst_FormatCommands::cleanup()
{
    closeWindow();
}

void tst_FormatCommands::cancelInADialogChangesNothing_data()
{
    // The column types must be the ones that QFETCH names in the test, or the fetch aborts the
    // run. The kind column catches a menu item that opens the wrong dialog.
    QTest::addColumn<QString>("command");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("Font Color") << u"mnuFontColor"_s << Kind::Color;
    QTest::newRow("Background Color") << u"mnuFormatColour"_s << Kind::Color;
    QTest::newRow("Font") << u"mnuFormatFont"_s << Kind::Font;
}

void tst_FormatCommands::cancelInADialogChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(Kind, kind);
    TextBox &text = *window->txtNotepad;
    // Values unlike each other and unlike an untouched dialog object, so a command that copied cd1
    // to the text area in spite of the cancel would show up. Strikethru is set for the same
    // reason: the Font command copies it too.
    text.setForeColor(0x00102030);
    text.setBackColor(0x00405060);
    text.setFontStrikethru(true);
    const Look before = Look::of(text);

    services->dialogs.cancel();
    window->menuItem(command)->trigger();

    QCOMPARE(services->dialogs.shown.size(), 1);
    QCOMPARE(services->dialogs.shown[0].kind, kind);
    // Cancel is reported as an error only because the command asked for it first.
    QVERIFY(services->dialogs.shown[0].properties.CancelError);
    QVERIFY(Look::of(text) == before);
    // The error that stands for Cancel has to end inside the command and not reach the user as a
    // message.
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_FormatCommands::chosenColoursShowOnTheTextArea()
{
    TextBox &text = *window->txtNotepad;
    services->dialogs.answer(color(0x00336699));
    run("mnuFontColor");
    QCOMPARE(text.foreColor(), 0x00336699);
    // The number keeps red in its lowest byte: 0x00336699 splits into blue 0x33, green 0x66 and
    // red 0x99. Checking the drawn colour as well as the property catches swapped channels.
    QCOMPARE(text.shownTextColor(), QColor(0x99, 0x66, 0x33));

    services->dialogs.answer(color(0x00CCEEFF));
    run("mnuFormatColour");
    QCOMPARE(text.backColor(), 0x00CCEEFF);
    QCOMPARE(text.shownBackColor(), QColor(0xFF, 0xEE, 0xCC));

    // The hidden button's click is the same command.
    services->dialogs.answer(color(0x00000080));
    // click() works on a button that is not visible, which a simulated mouse press would not do
    // reliably.
    window->Command1->click();
    QCOMPARE(text.backColor(), 0x00000080);
    // The text colour from the first step is still there, so the button ran the background command
    // and not the other one.
    QCOMPARE(text.foreColor(), 0x00336699);
    QCOMPARE(services->dialogs.shown.size(), 3);
}

void tst_FormatCommands::colourDialogsOpenWithTheLastColourOnceFontWasUsed()
{
    // A reference to the live list, so it grows with each run below; indexes 0 to 3 follow the
    // order of the four dialogs.
    const QList<ScriptedDialogs::Shown> &shown = services->dialogs.shown;
    window->txtNotepad->setForeColor(0x00AABBCC);

    services->dialogs.answer(color(0x00123456));
    run("mnuFontColor");
    // Not primed with the text area's colour, and no preselection asked for yet.
    QCOMPARE(shown[0].properties.Color, 0);
    QCOMPARE(shown[0].properties.Flags, 0);

    services->dialogs.cancel();
    run("mnuFormatColour");
    // A colour has been chosen by now, yet Flags is still 0: using a colour dialog does not change
    // it.
    QCOMPARE(shown[1].properties.Flags, 0);

    services->dialogs.answer(font(u"DejaVu Sans"_s, false, false, 12));
    run("mnuFormatFont");
    QCOMPARE(shown[2].kind, Kind::Font);
    // The Font command sets Flags to 1 before its dialog opens, and the value stays in the shared
    // dialog object afterwards.
    QCOMPARE(shown[2].properties.Flags, 1);

    services->dialogs.cancel();
    run("mnuFormatColour");
    QCOMPARE(shown[3].kind, Kind::Color);
    QCOMPARE(shown[3].properties.Flags, 1);
    // The colour is the one from the first step. The cancel in the second step and the font dialog
    // in between did not overwrite it.
    QCOMPARE(shown[3].properties.Color, 0x00123456);
}

void tst_FormatCommands::fontDialogStartsFromTheLastChoiceNotFromTheTextArea()
{
    storeSetting(services->settings, "FontName", u"DejaVu Serif"_s);
    storeSetting(services->settings, "FontBold", u"True"_s);
    storeSetting(services->settings, "FontSize", u"15"_s);
    QVERIFY(restartWindow());
    // Proves that the stored font was loaded. Without this, the empty FontName checked below could
    // just mean that there was no font to offer.
    QCOMPARE(window->txtNotepad->fontName(), u"DejaVu Serif"_s);

    const QList<ScriptedDialogs::Shown> &shown = services->dialogs.shown;
    services->dialogs.answer(font(u"DejaVu Sans Mono"_s, false, true, 11));
    run("mnuFormatFont");
    QCOMPARE(shown[0].properties.FontName, QString());
    QVERIFY(!shown[0].properties.FontBold);
    QCOMPARE(window->txtNotepad->fontName(), u"DejaVu Sans Mono"_s);

    services->dialogs.cancel();
    run("mnuFormatFont");
    // Taken only after the second run, because appending to the list may move its elements and
    // leave an earlier reference dangling.
    const platform::CommonDialog &second = shown[1].properties;
    QCOMPARE(second.FontName, u"DejaVu Sans Mono"_s);
    QVERIFY(!second.FontBold);
    QVERIFY(second.FontItalic);
    QCOMPARE(second.FontSize, 11.0f);
    QCOMPARE(second.Flags, 1);
}

void tst_FormatCommands::fontCopiesStrikethruAndUnderlineFromTheDialogObject()
{
    storeSetting(services->settings, "FontUnderline", u"True"_s);
    QVERIFY(restartWindow());
    TextBox &text = *window->txtNotepad;
    // The text area has to start underlined, or the missing underline at the end would prove
    // nothing.
    QVERIFY(text.fontUnderline());

    // The dialog offers neither effect; the text area takes both from cd1 all the same.
    services->dialogs.answer([](platform::CommonDialog &dialog) {
        // Calls the ready-made answer directly on the dialog and then adds strikethru, leaving
        // FontUnderline untouched.
        font(u"DejaVu Serif"_s, true, false, 14)(dialog);
        dialog.FontStrikethru = true;
        return true;
    });
    run("mnuFormatFont");
    QCOMPARE(text.fontName(), u"DejaVu Serif"_s);
    QVERIFY(text.fontBold());
    QVERIFY(!text.fontItalic());
    QCOMPARE(text.fontSize(), 14.0f);
    QVERIFY(text.fontStrikethru());
    // The answer never set FontUnderline, so the False comes from the dialog object and replaces
    // the True that was loaded from the settings.
    QVERIFY(!text.fontUnderline());
    const QFont shownFont = text.shownFont();
    QVERIFY(shownFont.strikeOut());
    QVERIFY(!shownFont.underline());
    QCOMPARE(shownFont.pointSizeF(), 14.0);
}

void tst_FormatCommands::aFontPropertyThatFailsKeepsTheOnesBeforeIt()
{
    TextBox &text = *window->txtNotepad;
    services->dialogs.answer([](platform::CommonDialog &dialog) {
        // The size of 0 sits in the middle of the copying order. Both effects are set to true
        // below so that anything copied after the failure would be seen.
        font(u"DejaVu Serif"_s, true, true, 0)(dialog);
        dialog.FontStrikethru = true;
        dialog.FontUnderline = true;
        return true;
    });
    run("mnuFormatFont");
    // A size of 0 is refused: name, bold and italic stay, the rest is not copied.
    QCOMPARE(text.fontName(), u"DejaVu Serif"_s);
    QVERIFY(text.fontBold());
    QVERIFY(text.fontItalic());
    // The size is still the one the text area had before the command, as the refused value left it
    // alone.
    QCOMPARE(text.fontSize(), 9.0f);
    QVERIFY(!text.fontStrikethru());
    QVERIFY(!text.fontUnderline());
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_FormatCommands::alignmentCommandsSetCheckMarksAndButtons_data()
{
    QTest::addColumn<QStringList>("commands");
    // The numbers are 0 for left, 1 for right and 2 for centred, so they do not follow the order
    // of the menu.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("checked");
    // Kept apart from the checked column because the two can differ: after Centered and then Left
    // Justified the check mark is on Left Justified while the Center button is still pressed.
    QTest::addColumn<QString>("pressed");
    QTest::newRow("start") << QStringList() << 0 << u"mnuFormatLeft"_s << u"Left"_s;
    QTest::newRow("Centered") << QStringList{u"mnuFormatCentered"_s} << 2 << u"mnuFormatCentered"_s << u"Center"_s;
    QTest::newRow("Right") << QStringList{u"mnuFormatRight"_s} << 1 << u"mnuFormatRight"_s << u"Right"_s;
    QTest::newRow("Centered, Left Justified")
        << QStringList{u"mnuFormatCentered"_s, u"mnuFormatLeft"_s} << 0 << u"mnuFormatLeft"_s << u"Center"_s;
    QTest::newRow("Centered, Right")
        << QStringList{u"mnuFormatCentered"_s, u"mnuFormatRight"_s} << 1 << u"mnuFormatRight"_s << u"Right"_s;
    QTest::newRow("Right, Centered")
        << QStringList{u"mnuFormatRight"_s, u"mnuFormatCentered"_s} << 2 << u"mnuFormatCentered"_s << u"Center"_s;
    // Repeating a command must leave its mark set, although a checkable action toggles when it is
    // triggered.
    QTest::newRow("Right, Right") << QStringList{u"mnuFormatRight"_s, u"mnuFormatRight"_s} << 1
                                  << u"mnuFormatRight"_s << u"Right"_s;
    QTest::newRow("Left Justified twice")
        << QStringList{u"mnuFormatLeft"_s, u"mnuFormatLeft"_s} << 0 << u"mnuFormatLeft"_s << u"Left"_s;
}

void tst_FormatCommands::alignmentCommandsSetCheckMarksAndButtons()
{
    QFETCH(QStringList, commands);
    QFETCH(int, alignment);
    QFETCH(QString, checked);
    QFETCH(QString, pressed);
    // The start row has an empty list, so it checks the window as it opened.
    for (const QString &command : commands)
        window->menuItem(command)->trigger();

    QCOMPARE(window->txtNotepad->alignment(), alignment);
    // All three items are compared, so a mark left behind on the previous choice fails as well as
    // a missing one.
    for (const char *name : {"mnuFormatLeft", "mnuFormatCentered", "mnuFormatRight"})
        QCOMPARE(item(name)->isChecked(), checked == QLatin1String(name));
    for (const QString &key : {u"Left"_s, u"Center"_s, u"Right"_s})
        QCOMPARE(window->tbToolBar->value(key), key == pressed ? 1 : 0);
}

void tst_FormatCommands::alignmentAppliesToEveryLine()
{
    const TextBox &text = *window->txtNotepad;
    // 23 characters repeated 12 times give 276, meant to be too long for one line of the text
    // area.
    const QString longLine = u"a long line that wraps "_s.repeated(12);
    // Returns an empty string when the lines are placed as asked, otherwise a sentence about the
    // first one that is not. Comparing it with QString() makes the test log print that sentence.
    const auto checkEveryLine = [&](int alignment) {
        const QRectF area = text.textRect();
        const QList<QRectF> lines = text.shownLines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF &drawn = lines[i];
            const qreal leftGap = drawn.left() - area.left();
            const qreal rightGap = area.right() - drawn.right();
            // Trailing spaces at a wrap are not drawn, so allow a few pixels.
            if (alignment == 0 && leftGap > 1)
                return u"line %1 is not at the left"_s.arg(i);
            if (alignment == 1 && rightGap > 12)
                return u"line %1 is not at the right"_s.arg(i);
            // Centred means nearly equal gaps: 100 and 108 pass, 100 and 113 do not. The lower
            // limit on the left gap refuses a line that starts at the left edge.
            if (alignment == 2 && (leftGap < 1 || std::abs(leftGap - rightGap) > 12))
                return u"line %1 is not centred"_s.arg(i);
        }
        // Each text below has four paragraphs, so more than four lines shows that the long one
        // wrapped. It also keeps an empty list, which the loop would accept, from passing.
        return lines.size() > 4 ? QString() : u"only %1 lines laid out"_s.arg(lines.size());
    };

    window->txtNotepad->setText(u"one\r\ntwo words\r\n"_s + longLine + u"\r\nlast"_s);
    run("mnuFormatRight");
    QCOMPARE(checkEveryLine(1), QString());
    run("mnuFormatCentered");
    QCOMPARE(checkEveryLine(2), QString());
    // Text that arrives later, as a file being opened, takes the same alignment.
    window->txtNotepad->setText(longLine + u"\r\nshort\r\n\r\nend"_s);
    QCOMPARE(checkEveryLine(2), QString());
    run("mnuFormatLeft");
    QCOMPARE(checkEveryLine(0), QString());
}

void tst_FormatCommands::centeredWithoutItsButtonStillCentres()
{
    QList<ToolBar::Button> buttons = ToolBar::defaultButtons();
    buttons.removeIf([](const ToolBar::Button &button) { return button.key == u"Center"_s; });
    // The command now finds no Center button to press, while alignment and check mark still have
    // to change.
    window->tbToolBar->setButtons(buttons);

    run("mnuFormatCentered");
    QCOMPARE(window->txtNotepad->alignment(), 2);
    QVERIFY(item("mnuFormatCentered")->isChecked());
    // Left stays pressed because no other button of the group was pressed to release it.
    QCOMPARE(window->tbToolBar->value(u"Left"_s), 1);
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_FormatCommands::everyRunStartsLeftAligned()
{
    run("mnuFormatCentered");
    // Closes the window in the ordinary way first, so that whatever it keeps for the next run is
    // written before the restart.
    window->close();
    QVERIFY(restartWindow());
    QCOMPARE(window->txtNotepad->alignment(), 0);
    QVERIFY(item("mnuFormatLeft")->isChecked());
    QVERIFY(!item("mnuFormatCentered")->isChecked());
    QVERIFY(!item("mnuFormatRight")->isChecked());
    QCOMPARE(window->tbToolBar->value(u"Left"_s), 1);
    QCOMPARE(window->tbToolBar->value(u"Center"_s), 0);
}

QTEST_MAIN(tst_FormatCommands)
#include "tst_formatcommands.moc"
