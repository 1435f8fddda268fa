/*
 * Drives the main window and the settings store against a real INI file and checks what is read at
 * start and written at close. A typical test seeds the file with store() or writeIni(), lets
 * start() build and load a window, and looks at the window, or closes it and reads the file back
 * through a new QSettings. The tests share that one file, so init() deletes it before each of
 * them. Raw bytes are judged by statusOf(), which has Qt parse a copy under a new name. Further
 * tests call the text conversions or the store directly, without a window.
 */
#include "TestServices.h"
#include "platform/ColorValue.h"
#include "app/SettingsText.h"
#include "textarea/TextBox.h"
#include "platform/DesktopTheme.h"
#include "platform/Error.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The settings kept between runs, through the real INI file of a private config folder.
class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Qt Test runs each private slot as a test in the order declared here, apart from init() and
    // the slots ending in _data, which supply the rows for the test of the same name.
    void emptyStoreGivesTheDefaults();
    void closeInTheNormalStateWritesAllTwelveKeys();
    void aNewRunRestoresPlaceSizeAndFont();
    void closeWhileMaximisedKeepsTheStoredPlace();
    void keysAreFoundWhateverTheirCase();
    void unreadableValuesFallBackToTheirDefaults();
    void aWindowWhoseTitleBarNoScreenShowsComesBackAtTheDefaultPlace_data();
    void aWindowWhoseTitleBarNoScreenShowsComesBackAtTheDefaultPlace();
    void aWindowWhoseTitleBarIsOnTheScreenStaysWhereItWas_data();
    void aWindowWhoseTitleBarIsOnTheScreenStaysWhereItWas();
    void aWindowLargerThanTheScreensTakesTheirSize();
    void textForms_data();
    void textForms();
    void numbersReadBackInTheirLocale_data();
    void numbersReadBackInTheirLocale();
    void systemColoursFollowTheDesktopPalette();
    void aFileQtCannotReadIsReplacedAtTheClose_data();
    void aFileQtCannotReadIsReplacedAtTheClose();
    void aMaximisedCloseKeepsThePlaceReadFromSuchAFile();
    void damagedFilesTakeEveryWrite();

private:
    static QString iniPath();
    static QByteArray iniBytes();
    static void writeIni(const QByteArray &bytes);
    static QSettings::Status statusOf(const QByteArray &bytes);
    static void store(const QString &key, const QString &value);
    std::unique_ptr<frmMain> start(TestServices &services);
};

// Asks QSettings itself for the file name, so the tests hold no platform path of their own. The
// window's settings have to land in this same file for the checks to mean anything.
QString tst_Settings::iniPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Penwick"_s, u"Penwick"_s).fileName();
}

// Writes one value before a window exists. The local QSettings flushes to disk when it is
// destroyed, so the file is complete on return. The key keeps the letter case given.
void tst_Settings::store(const QString &key, const QString &value)
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(u"Settings/"_s + key, value);
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray tst_Settings::iniBytes()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the bytes in place without going through QSettings, so they can be malformed. A failed
// QVERIFY here returns only from this helper, not from the test that called it, though the test is
// still marked as failed.
void tst_Settings::writeIni(const QByteArray &bytes)
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// How Qt reads these bytes, from a path it has never seen: QSettings keeps the files
// it has read in a cache and would not read them again.
QSettings::Status tst_Settings::statusOf(const QByteArray &bytes)
{
    // Both statics last for the whole run, so the names go 1.ini, 2.ini and so on and no path is
    // used twice.
    static QTemporaryDir dir;
    static int count = 0;
    const QString path = dir.filePath(QString::number(++count) + u".ini"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QSettings::AccessError;
    file.write(bytes);
    // The bytes may still be in QFile's buffer; closing puts them on disk before QSettings opens
    // the path.
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    settings.allKeys(); // sections are read as they are first used
    return settings.status();
}

// Form_Load() has to run after the constructor, as the stored settings are applied there. Callers
// declare the services before the window, so the window is destroyed first.
std::unique_ptr<frmMain> tst_Settings::start(TestServices &services)
{
    auto window = std::make_unique<frmMain>(services.bundle);
    window->Form_Load();
    return window;
}

void tst_Settings::init()
{
    // The result is ignored on purpose: remove() returns false when there is no file yet, which is
    // just the state wanted.
    QFile::remove(iniPath());
}

void tst_Settings::emptyStoreGivesTheDefaults()
{
    TestServices services;
    auto window = start(services);
    const TextBox &text = *window->txtNotepad;
    QCOMPARE(text.fontName(), u"Arial"_s);
    QCOMPARE(text.fontSize(), 9.0f);
    QVERIFY(!text.fontBold() && !text.fontItalic() && !text.fontStrikethru() && !text.fontUnderline());
    // The colours are compared as system colour values, not as RGB, because the default has to
    // follow the desktop palette.
    QCOMPARE(text.foreColor(), ColorValue::systemWindowText);
    QCOMPARE(text.backColor(), ColorValue::systemWindowBackground);
    QCOMPARE(window->Left(), 1000.0);
    QCOMPARE(window->Top(), 1000.0);
    QCOMPARE(window->Width(), 6500.0);
    QCOMPARE(window->Height(), 6500.0);
}

void tst_Settings::closeInTheNormalStateWritesAllTwelveKeys()
{
    TestServices services;
    auto window = start(services);
    window->txtNotepad->setFontSize(8.25f);
    window->txtNotepad->setFontStrikethru(true);
    // Colours are stored as decimal text: 0x0000FF is expected below as 255.
    window->txtNotepad->setForeColor(0x0000FF);
    window->setLeft(-1500);
    window->close();

    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.beginGroup(u"Settings"_s);
    // Twelve is six font keys, two colours and four for place and size. Values the test never
    // changed are written as well, such as FontName.
    QCOMPARE(ini.childKeys().size(), 12);
    QCOMPARE(ini.value(u"FontName"_s).toString(), u"Arial"_s);
    QCOMPARE(ini.value(u"FontBold"_s).toString(), u"False"_s);
    QCOMPARE(ini.value(u"FontSize"_s).toString(), u"8.25"_s);
    QCOMPARE(ini.value(u"FontStrikethru"_s).toString(), u"True"_s);
    QCOMPARE(ini.value(u"ForeColor"_s).toString(), u"255"_s);
    // The untouched default background, 0x80000005, written as a signed 32-bit number: 2147483653
    // - 4294967296 = -2147483643.
    QCOMPARE(ini.value(u"BackColor"_s).toString(), u"-2147483643"_s);
    QCOMPARE(ini.value(u"MainLeft"_s).toString(), u"-1500"_s);
    QCOMPARE(ini.value(u"MainTop"_s).toString(), u"1000"_s);
    QCOMPARE(ini.value(u"MainWidth"_s).toString(), u"6500"_s);
    QCOMPARE(ini.value(u"MainHeight"_s).toString(), u"6500"_s);
}

void tst_Settings::aNewRunRestoresPlaceSizeAndFont()
{
    {
        // The first window and its services live in a block of their own, so they are gone before
        // the second window starts and the file is the only link between the two runs.
        TestServices services;
        auto window = start(services);
        // At 15 twips to the pixel this is 40 pixels off the left edge. Most of the title bar
        // still shows, so the place counts as usable and is restored.
        window->setLeft(-600);
        window->setTop(2250);
        window->setWidth(9000);
        window->setHeight(7200);
        window->txtNotepad->setFontSize(8.25f);
        window->txtNotepad->setFontBold(true);
        window->txtNotepad->setFontStrikethru(true);
        window->txtNotepad->setFontUnderline(true);
        window->txtNotepad->setBackColor(0x00C0FFEE);
        window->close();
    }
    TestServices services;
    auto window = start(services);
    QCOMPARE(window->Left(), -600.0);
    QCOMPARE(window->Top(), 2250.0);
    QCOMPARE(window->Width(), 9000.0);
    QCOMPARE(window->Height(), 7200.0);
    const TextBox &text = *window->txtNotepad;
    QCOMPARE(text.fontSize(), 8.25f);
    QVERIFY(text.fontBold());
    QVERIFY(!text.fontItalic());
    QVERIFY(text.fontStrikethru());
    QVERIFY(text.fontUnderline());
    QCOMPARE(text.backColor(), 0x00C0FFEE);
    // The first run stored the text colour as the system value, so it comes back as that and not
    // as the colour it happened to look like.
    QCOMPARE(text.foreColor(), ColorValue::systemWindowText);
}

void tst_Settings::closeWhileMaximisedKeepsTheStoredPlace()
{
    // The four values differ from the defaults of 1000 and 6500, so a default written by mistake
    // would show.
    store(u"MainLeft"_s, u"2000"_s);
    store(u"MainTop"_s, u"1500"_s);
    store(u"MainWidth"_s, u"7000"_s);
    store(u"MainHeight"_s, u"5000"_s);
    TestServices services;
    auto window = start(services);
    // Changed only to show, in the last check, that the maximised close did write the other
    // settings.
    window->txtNotepad->setFontBold(true);
    window->showMaximized();
    // The window state may change only once events have been handled, so the check is repeated
    // until it holds or times out. Closing earlier could test a normal close instead.
    QTRY_VERIFY(window->isMaximized());
    window->close();

    QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(u"Settings/MainLeft"_s).toString(), u"2000"_s);
    QCOMPARE(ini.value(u"Settings/MainTop"_s).toString(), u"1500"_s);
    QCOMPARE(ini.value(u"Settings/MainWidth"_s).toString(), u"7000"_s);
    QCOMPARE(ini.value(u"Settings/MainHeight"_s).toString(), u"5000"_s);
    QCOMPARE(ini.value(u"Settings/FontBold"_s).toString(), u"True"_s);
}

void tst_Settings::keysAreFoundWhateverTheirCase()
{
    // Three spellings of the keys: as the close writes them, all capitals, all small letters.
    store(u"ForeColor"_s, u"255"_s);
    store(u"BACKCOLOR"_s, u"65280"_s);
    store(u"fontname"_s, u"DejaVu Sans"_s);
    TestServices services;
    auto window = start(services);
    QCOMPARE(window->txtNotepad->foreColor(), 255);
    QCOMPARE(window->txtNotepad->backColor(), 65280);
    QCOMPARE(window->txtNotepad->fontName(), u"DejaVu Sans"_s);

    // A write under another letter case replaces the value rather than adding a second key.
    window->close();
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.beginGroup(u"Settings"_s);
    // A second key beside BACKCOLOR or fontname would make the count 13 or more.
    QCOMPARE(ini.childKeys().size(), 12);
    QVERIFY(ini.childKeys().contains(u"BackColor"_s));
    QCOMPARE(ini.value(u"BackColor"_s).toString(), u"65280"_s);
}

void tst_Settings::unreadableValuesFallBackToTheirDefaults()
{
    store(u"FontBold"_s, u"maybe"_s);
    // The one readable value in the list: -1 is a number other than zero and so counts as true. It
    // shows that a bad neighbour does not push a good value back to its default.
    store(u"FontItalic"_s, u"-1"_s);
    store(u"FontSize"_s, u"big"_s);
    store(u"Forecolor"_s, u"blue"_s);
    // A valid number, but too large for 32 bits.
    store(u"Backcolor"_s, u"99999999999"_s);
    store(u"MainLeft"_s, u"far"_s);
    // Also a valid number, but beyond the largest single, about 3.4E+38, so the default width is
    // used rather than infinity.
    store(u"MainWidth"_s, u"1e40"_s);
    TestServices services;
    auto window = start(services);
    const TextBox &text = *window->txtNotepad;
    QVERIFY(!text.fontBold());
    QVERIFY(text.fontItalic());
    QCOMPARE(text.fontSize(), 9.0f);
    QCOMPARE(text.foreColor(), ColorValue::systemWindowText);
    QCOMPARE(text.backColor(), ColorValue::systemWindowBackground);
    QCOMPARE(window->Left(), 1000.0);
    QCOMPARE(window->Width(), 6500.0);
}

// Places in twips against the primary screen (offscreen: 800 by 600 pixels at 96 DPI,
// 15 twips to the pixel); the window is 7000 by 5000 twips.
void tst_Settings::aWindowWhoseTitleBarNoScreenShowsComesBackAtTheDefaultPlace_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // An inch has 1440 twips, so 96 DPI gives 1440 / 96 = 15 twips to the pixel.
    const double twipsPerPixel = 1440.0 / platform::Twips::forScreen().dpi();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: for 600 rows it is 599,
    // and 600 * 15 = 9000 twips is the first place below the screen.
    const QString bottom = QString::number((screen.bottom() + 1) * twipsPerPixel);
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::newRow("far to the left") << u"-900000"_s << u"500"_s;
    // What runs under Wayland wrote: the offset of the toolkit's own title bar.
    QTest::newRow("as a Wayland run wrote it") << u"-45"_s << u"-450"_s;
    // -225 twips is 15 pixels above the screen, half of a title bar of 30 pixels (450 twips). A
    // title bar that shows only in part at the top or bottom is treated as not shown.
    QTest::newRow("the title bar half above the screen") << u"1000"_s << u"-225"_s;
    QTest::newRow("the title bar half below the screen")
        << u"1000"_s << QString::number((screen.bottom() + 1) * twipsPerPixel - 225);
    QTest::newRow("below the screen") << u"1000"_s << bottom;
    // Places whose pixels lie beyond a 32-bit integer.
    QTest::newRow("billions of twips to the right") << u"32212254720"_s << u"500"_s;
    // At 15 twips to the pixel this is -2147483648, the lowest 32-bit integer; the row above gives
    // 2147483648, one more than the highest. A conversion to int before the range check could wrap
    // round to a place that looks usable.
    QTest::newRow("billions of twips above") << u"500"_s << u"-32212254720"_s;
    // Still finite as a single, so it is read as a number and only the check against the screens
    // can turn it down.
    QTest::newRow("the largest single below") << u"500"_s << u"3.402823E+38"_s;
}

void tst_Settings::aWindowWhoseTitleBarNoScreenShowsComesBackAtTheDefaultPlace()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    store(u"MainLeft"_s, left);
    store(u"MainTop"_s, top);
    // A size other than the default 6500, to show that place and size are judged separately.
    store(u"MainWidth"_s, u"7000"_s);
    store(u"MainHeight"_s, u"5000"_s);
    TestServices services;
    auto window = start(services);
    QCOMPARE(window->Left(), 1000.0);
    QCOMPARE(window->Top(), 1000.0);
    // Compared in pixels as well, so that the real window has moved and not just the value it
    // reports. Both sides use the same conversion, and therefore the same rounding of 1000 / 15.
    QCOMPARE(window->frameGeometry().topLeft(), platform::Twips::forScreen().toPixels(1000, 1000, 0, 0).topLeft());
    // The size was fine: it stays.
    QCOMPARE(window->Width(), 7000.0);
    QCOMPARE(window->Height(), 5000.0);
    // The close writes the corrected place, so the unusable one does not come back at the next
    // start.
    window->close();
    const QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(u"Settings/MainLeft"_s).toString(), u"1000"_s);
    QCOMPARE(ini.value(u"Settings/MainTop"_s).toString(), u"1000"_s);
}

void tst_Settings::aWindowWhoseTitleBarIsOnTheScreenStaysWhereItWas_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double twipsPerPixel = 1440.0 / platform::Twips::forScreen().dpi();
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::newRow("at the top of the screen") << 1500.0 << 0.0;
    // The window is 7000 twips wide, so 1000 twips of it, about 66 pixels, stay on the screen.
    QTest::newRow("partly off to the left") << -6000.0 << 1000.0;
    // On a screen 800 pixels wide right() is 799, so the window starts at 789 and only 11 columns
    // of it show. Sideways, a narrow strip of the title bar is enough.
    QTest::newRow("partly off to the right") << (screen.right() - 10) * twipsPerPixel << 1000.0;
    // Leaves 450 twips, or 30 pixels, above the lower edge. Compare the row with 225 twips in the
    // previous table, which is refused.
    QTest::newRow("only the title bar above the bottom") << 1000.0 << (screen.bottom() + 1) * twipsPerPixel - 450;
}

void tst_Settings::aWindowWhoseTitleBarIsOnTheScreenStaysWhereItWas()
{
    QFETCH(double, left);
    QFETCH(double, top);
    // Stored through the program's own conversion, so the text has the form a close would have
    // written.
    store(u"MainLeft"_s, SettingsText::fromSingle(float(left)));
    store(u"MainTop"_s, SettingsText::fromSingle(float(top)));
    store(u"MainWidth"_s, u"7000"_s);
    store(u"MainHeight"_s, u"5000"_s);
    TestServices services;
    auto window = start(services);
    QCOMPARE(window->Left(), left);
    QCOMPARE(window->Top(), top);
    QCOMPARE(window->frameGeometry().topLeft(), platform::Twips::forScreen().toPixels(left, top, 0, 0).topLeft());
}

void tst_Settings::aWindowLargerThanTheScreensTakesTheirSize()
{
    store(u"MainLeft"_s, u"-600"_s);
    // About 67 million pixels at 15 twips each. The height below is 480 pixels, which fits, so
    // only the width may be cut.
    store(u"MainWidth"_s, u"1E+09"_s);
    store(u"MainHeight"_s, u"7200"_s);
    TestServices services;
    auto window = start(services);
    // The limit is the area of all screens together, not of the primary one alone.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(window->frameGeometry().width(), desktop.width());
    QCOMPARE(window->Height(), 7200.0);
    QCOMPARE(window->Left(), -600.0); // partly off-screen stays where it was
}

void tst_Settings::textForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("readsAs");
    QTest::newRow("True") << u"True"_s << u"bool"_s << u"True"_s;
    QTest::newRow("false in capitals") << u"FALSE"_s << u"bool"_s << u"False"_s;
    QTest::newRow("a number is true") << u"-1"_s << u"bool"_s << u"True"_s;
    QTest::newRow("zero is false") << u"0"_s << u"bool"_s << u"False"_s;
    // An empty readsAs means the text is refused and the caller is left to use its default.
    QTest::newRow("not a truth value") << u"yes"_s << u"bool"_s << QString();
    QTest::newRow("whole size") << u"9"_s << u"single"_s << u"9"_s;
    QTest::newRow("fraction") << u"8.25"_s << u"single"_s << u"8.25"_s;
    QTest::newRow("negative place") << u"-1500"_s << u"single"_s << u"-1500"_s;
    // Singles are written with seven significant digits, so 1234.5678 is rounded to 1234.568.
    QTest::newRow("seven digits") << u"1234.5678"_s << u"single"_s << u"1234.568"_s;
    QTest::newRow("not a number") << u"nine"_s << u"single"_s << QString();
    QTest::newRow("system colour") << u"-2147483640"_s << u"color"_s << u"-2147483640"_s;
    // The same 32 bits as the row above, written without a sign: 2147483656 - 4294967296 =
    // -2147483640. Both are accepted, but only the signed form is written.
    QTest::newRow("unsigned form") << u"2147483656"_s << u"color"_s << u"-2147483640"_s;
    // 4294967296 is 2 to the power of 32, the first value that needs 33 bits.
    QTest::newRow("beyond 32 bits") << u"4294967296"_s << u"color"_s << QString();
}

void tst_Settings::textForms()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, readsAs);
    // Stays null if the conversion refuses the text, and QCOMPARE treats a null QString as equal
    // to an empty one. A kind other than bool or single ends in the colour branch.
    QString result;
    if (kind == u"bool"_s) {
        if (const auto value = SettingsText::toBool(text))
            result = SettingsText::fromBool(*value);
    } else if (kind == u"single"_s) {
        if (const auto value = SettingsText::toSingle(text))
            result = SettingsText::fromSingle(*value);
    } else if (const auto value = SettingsText::toColor(text)) {
        result = SettingsText::fromColor(*value);
    }
    QCOMPARE(result, readsAs);
}

void tst_Settings::numbersReadBackInTheirLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("German fraction") << u"de_DE"_s << 8.25f << u"8,25"_s;
    // Swedish locale data has a minus sign of its own, U+2212; the text keeps the plain hyphen and
    // has no thousands separator.
    QTest::newRow("Swedish negative place") << u"sv_SE"_s << -1500.0f << u"-1500"_s;
    // U+066B is the Arabic decimal separator. The digits stay 0 to 9, although this locale has its
    // own.
    QTest::newRow("Egyptian Arabic fraction") << u"ar_EG"_s << 8.25f << u"8\u066B25"_s;
    QTest::newRow("Egyptian Arabic negative place") << u"ar_EG"_s << -600.0f << u"-600"_s;
    QTest::newRow("Persian negative fraction") << u"fa_IR"_s << -8.25f << u"-8\u066B25"_s;
    QTest::newRow("Burmese size") << u"my_MM"_s << 6500.0f << u"6500"_s;
}

void tst_Settings::numbersReadBackInTheirLocale()
{
    // Written with the locale's decimal separator only, and read back by the same
    // locale's rules to the same value.
    QFETCH(QString, locale);
    QFETCH(float, value);
    QFETCH(QString, written);
    const QLocale numbers(locale);
    const QString text = SettingsText::fromSingle(value, numbers);
    QCOMPARE(text, written);
    // Compared as an optional, so a text that fails to read back is a failure and not a zero.
    QCOMPARE(SettingsText::toSingle(text, numbers), std::optional<float>(value));
}

void tst_Settings::systemColoursFollowTheDesktopPalette()
{
    // Under a dark desktop the text area is dark by default, and a stored colour still wins.
    const QPalette original = QApplication::palette();
    // The palette belongs to the whole application and is set before the window exists, so its
    // first colours are already the dark ones.
    QApplication::setPalette(platform::DesktopTheme::darkPalette());
    // Collected here and checked only after the palette is restored. A failing QVERIFY returns at
    // once, and inside the blocks it would leave the dark palette to the tests that follow.
    QColor defaultBase, defaultText, storedBase, storedText;
    {
        TestServices services;
        auto window = start(services);
        defaultBase = window->txtNotepad->shownBackColor();
        defaultText = window->txtNotepad->shownTextColor();
        // Only the background gets a fixed colour. The text keeps its system value and so is still
        // light in the second run.
        window->txtNotepad->setBackColor(0x00FFFFFF);
        window->close();
    }
    {
        TestServices services;
        auto window = start(services);
        storedBase = window->txtNotepad->shownBackColor();
        storedText = window->txtNotepad->shownTextColor();
    }
    QApplication::setPalette(original);
    QVERIFY(defaultBase.lightness() < 64);
    QVERIFY(defaultText.lightness() > 192);
    QCOMPARE(storedBase, QColor(Qt::white));
    QVERIFY(storedText.lightness() > 192);
}

void tst_Settings::aFileQtCannotReadIsReplacedAtTheClose_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray valid = "[Settings]\nFontName=Arial\nFontBold=True\nMainLeft=2000\n"_ba;
    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF"_ba + valid;
    auto toUtf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // Two bytes to a character, with a byte-order mark in front. The inner QByteArray forces the
    // encoder's lazy result into real bytes.
    QTest::newRow("UTF-16") << QByteArray(toUtf16(QString::fromLatin1(valid)));
    QTest::newRow("line without an equals sign") << "[Settings]\nFontName=Arial\nFontBold\nMainLeft=2000\n"_ba;
}

void tst_Settings::aFileQtCannotReadIsReplacedAtTheClose()
{
    QFETCH(QByteArray, bytes);
    // Checks the premise of each row: if Qt could read these bytes, the rest would pass without
    // testing a replacement.
    QCOMPARE(statusOf(bytes), QSettings::FormatError);
    writeIni(bytes);
    {
        TestServices services;
        auto window = start(services);
        window->txtNotepad->setFontName(u"DejaVu Sans"_s);
        window->txtNotepad->setFontSize(12);
        window->setLeft(1500);
        window->close(); // an error here would leave this test
        // The malformed file is replaced without a message to the user.
        QCOMPARE(services.messages.shown.size(), 0);
    }
    const QByteArray written = iniBytes();
    // Parsed under a new name, since a QSettings on the real path could answer from what it has
    // cached.
    QCOMPARE(statusOf(written), QSettings::NoError);
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.beginGroup(u"Settings"_s);
    QCOMPARE(ini.childKeys().size(), 12);
    QCOMPARE(ini.value(u"FontName"_s).toString(), u"DejaVu Sans"_s);
    QCOMPARE(ini.value(u"FontSize"_s).toString(), u"12"_s);
    QCOMPARE(ini.value(u"MainLeft"_s).toString(), u"1500"_s);
    // This key was in none of the rows, so its value comes from the window and not from the old
    // file.
    QCOMPARE(ini.value(u"MainHeight"_s).toString(), u"6500"_s);
    QCOMPARE(ini.value(u"BackColor"_s).toString(), u"-2147483643"_s);
}

void tst_Settings::aMaximisedCloseKeepsThePlaceReadFromSuchAFile()
{
    writeIni("\xEF\xBB\xBF[Settings]\nMainLeft=2000\nMainTop=1500\nMainWidth=7000\nMainHeight=5000\n"_ba);
    {
        TestServices services;
        auto window = start(services);
        // The place is taken from the file even though Qt reports it as malformed.
        QCOMPARE(window->Left(), 2000.0);
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        window->close();
    }
    QCOMPARE(statusOf(iniBytes()), QSettings::NoError);
    QSettings ini(iniPath(), QSettings::IniFormat);
    // A maximised close does not write the window's place, so these values can only be here if
    // they were carried over from the malformed file when it was replaced.
    QCOMPARE(ini.value(u"Settings/MainLeft"_s).toString(), u"2000"_s);
    QCOMPARE(ini.value(u"Settings/MainTop"_s).toString(), u"1500"_s);
    QCOMPARE(ini.value(u"Settings/MainWidth"_s).toString(), u"7000"_s);
    QCOMPARE(ini.value(u"Settings/MainHeight"_s).toString(), u"5000"_s);
    // The old file had no FontName, so this shows that the close really wrote its settings.
    QCOMPARE(ini.value(u"Settings/FontName"_s).toString(), u"Arial"_s);
}

void tst_Settings::damagedFilesTakeEveryWrite()
{
    // Random damage to a file of all twelve keys, kept where Qt flags the result as
    // malformed: twelve writes of the store all land, in a file Qt reads cleanly.
    const QList<std::pair<QString, QString>> values = {
        {u"FontName"_s, u"Arial"_s},         {u"FontBold"_s, u"True"_s},        {u"FontItalic"_s, u"False"_s},
        {u"FontSize"_s, u"8.25"_s},          {u"FontStrikethru"_s, u"False"_s}, {u"FontUnderline"_s, u"True"_s},
        {u"ForeColor"_s, u"-2147483640"_s},  {u"BackColor"_s, u"255"_s},       {u"MainLeft"_s, u"-600"_s},
        {u"MainTop"_s, u"1000"_s},           {u"MainWidth"_s, u"6500"_s},       {u"MainHeight"_s, u"7200"_s},
    };
    // The store is used directly, without a window, so each write can be checked for an exception.
    platform::QtSettingsStore store;
    for (const auto &[key, value] : values)
        store.write(u"Penwick"_s, u"Settings"_s, key, value);
    const QByteArray original = iniBytes();
    QVERIFY(original.startsWith("[Settings]\n"));

    // A fixed seed gives the same damage in every run, so a failure can be repeated.
    QRandomGenerator random(20261222);
    int damaged = 0;
    // Much of the damage leaves a file Qt still accepts, so the loop runs until 30 malformed ones
    // are found, with 2000 attempts as the limit.
    for (int attempt = 0; damaged < 30 && attempt < 2000; ++attempt) {
        QByteArray bytes = original;
        // One to three changes, as the upper bound is not included. Each overwrites, inserts or
        // removes a single byte.
        for (int change = random.bounded(1, 4); change > 0; --change) {
            // Taken anew for each change, because an insertion or removal alters the length.
            const int at = random.bounded(int(bytes.size()));
            const char byte = char(random.bounded(256));
            switch (random.bounded(3)) {
            case 0: bytes[at] = byte; break;
            case 1: bytes.insert(at, byte); break;
            default: bytes.remove(at, 1); break;
            }
        }
        if (statusOf(bytes) != QSettings::FormatError)
            continue;
        ++damaged;
        writeIni(bytes);
        // The writes follow one another on the same file: the first meets the damage, the others
        // meet what the earlier writes left.
        for (const auto &[key, value] : values) {
            try {
                store.write(u"Penwick"_s, u"Settings"_s, key, value);
            } catch (const platform::Error &error) {
                // The bytes are shown in hex, as random damage need not be printable. QFAIL ends
                // the whole test at the first write that throws.
                QFAIL(qPrintable(error.message() + u" with "_s + QString::fromLatin1(bytes.toHex(' '))));
            }
        }
        const QByteArray written = iniBytes();
        QVERIFY2(statusOf(written) == QSettings::NoError, written.constData());
        // The default passed to read() is a null string, which matches none of the values, so a
        // lost key fails the comparison.
        for (const auto &[key, value] : values)
            QCOMPARE(store.read(u"Penwick"_s, u"Settings"_s, key, QString()), value);
    }
    // Fails if the attempts ran out first, so the test cannot pass on too few malformed files.
    QCOMPARE(damaged, 30);
}

// Supplies main() with the application object that the windows and palettes need. The moc file is
// included below because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
