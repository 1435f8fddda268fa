/*
 * Renders widgets into images and computes, for each pixel, the contrast with the widget's
 * background. The windows are built on the light palette, switched to a dark one while open,
 * measured, switched back and checked for their designed colours. Pictures need a number of pixels
 * at 3:1, texts need one pixel at 4.5:1. Poor results are gathered in one list over both palettes
 * and judged at the end, after the exact colour checks.
 */
#include "TestServices.h"
#include "app/ImageList.h"
#include "app/ToolBar.h"
#include "app/frmMain.h"
#include "help/Form1.h"
#include "help/frmAbout.h"
#include "platform/DesktopTheme.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Relative luminance, from 0 for black to 1 for white. The channels are made linear first, because
// sRGB values are not proportional to light; green weighs most and blue least.
double luminance(QColor color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The order of the two colours does not matter. Equal colours give 1, and black with white gives
// (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a widget draws: its background (the colour most of its pixels have) and
// each pixel's contrast against it.
struct Drawn
{
    QColor background;
    QList<double> contrasts; // of the pixels that differ from the background
};

Drawn measure(QWidget *widget)
{
    // In this format the alpha byte reads as opaque for each pixel, so pixels of equal colour have
    // equal QRgb values and are counted together.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    // Between equally frequent colours the first one the hash yields wins, and that order is not
    // fixed. The result is clear only where the background covers more pixels than any other
    // colour.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    Drawn drawn{QColor(background), {}};
    // A second pass, since the background is known only after all pixels are counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                drawn.contrasts.append(contrast(QColor(image.pixel(x, y)), drawn.background));
    return drawn;
}

// A dark palette whose link colour is still the light one's blue.
QPalette darkWithBlueLinks()
{
    // Pure blue has a luminance of 0.0722, so even on black it reaches only 0.1222 / 0.05, about
    // 2.4, below the 4.5 asked of texts. This row therefore passes only if the links do not simply
    // take the palette's link colour.
    QPalette palette = platform::DesktopTheme::darkPalette();
    palette.setColor(QPalette::Link, QColor(0, 0, 0xFF));
    return palette;
}

} // namespace

// The toolbar's images and the texts drawn in fixed colours, rendered by the real
// widgets offscreen on a dark palette, and measured pixel by pixel.
class tst_Contrast : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each table row, so each palette meets freshly built windows.
    void init();
    void cleanup();

    void readableOnDarkAndFixedOnLight_data();
    void readableOnDarkAndFixedOnLight();

private:
    std::unique_ptr<TestServices> services;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<Form1> help;
    std::unique_ptr<frmAbout> about;
    QPalette light;
};

void tst_Contrast::init()
{
    // Kept before anything changes it; cleanup puts it back, so a row that stops halfway does not
    // leave the next one dark.
    light = QApplication::palette();
    QVERIFY(!platform::DesktopTheme::isDark(light));
    services = std::make_unique<TestServices>();
    window = std::make_unique<frmMain>(services->bundle);
    window->show();
    help = std::make_unique<Form1>(services->shell);
    help->Form_Load();
    help->show();
    about = std::make_unique<frmAbout>(AboutServices{services->shell, services->messages, services->registry,
                                                     services->fileSearch, services->launcher},
                                       nullptr);
    about->Form_Load();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about.get()));
}

void tst_Contrast::cleanup()
{
    // The windows go before the services they were built on, and the palette is restored when no
    // window is left to follow it.
    about.reset();
    help.reset();
    window.reset();
    services.reset();
    QApplication::setPalette(light);
}

void tst_Contrast::readableOnDarkAndFixedOnLight_data()
{
    QTest::addColumn<QPalette>("dark");
    QTest::newRow("dark palette") << platform::DesktopTheme::darkPalette();
    QTest::newRow("dark palette with the light one's blue links") << darkWithBlueLinks();
}

void tst_Contrast::readableOnDarkAndFixedOnLight()
{
    QFETCH(QPalette, dark);
    const QList<QWidget *> blackTexts{about->lblTitle, about->lblDescription};
    const QList<QWidget *> links{about->lblurl, about->Text1, help->lblemail};

    // The windows were made on the light palette; the desktop turns dark meanwhile.
    QApplication::setPalette(dark);
    // Lets the widgets handle the pending palette change before they are grabbed.
    QApplication::processEvents();

    QStringList unreadable;
    const auto checkImages = [&](const QString &scheme) {
        for (const QString &key : window->tbToolBar->images().keys()) {
            QAction *action = nullptr;
            for (const ToolBar::Button &button : window->tbToolBar->buttons())
                if (button.imageKey == key)
                    action = window->tbToolBar->button(button.key);
            // An image that no button uses leaves the action null and is reported by its key.
            QVERIFY2(action, qPrintable(key));
            const Drawn drawn = measure(window->tbToolBar->widgetForAction(action));
            // Lines of the picture stand out, not only a few pixels of it: 20 pixels
            // are a line across the 16 x 16 picture.
            const auto strong = std::count_if(drawn.contrasts.cbegin(), drawn.contrasts.cend(),
                                              [](double ratio) { return ratio >= 3.0; });
            if (strong < 20)
                unreadable << u"%1 on %2 (%3 of %4 pixels at 3:1)"_s.arg(key, scheme).arg(strong).arg(
                    drawn.contrasts.size());
        }
    };
    checkImages(u"dark"_s);
    for (QWidget *text : blackTexts + links) {
        const Drawn drawn = measure(text);
        // The best pixel counts, because smoothed edges of letters are blends with the background
        // and weaker than the strokes. A widget that draws nothing but background gets 1.0 and so
        // counts as unreadable.
        const double best =
            drawn.contrasts.isEmpty() ? 1.0 : *std::max_element(drawn.contrasts.cbegin(), drawn.contrasts.cend());
        if (best < 4.5)
            unreadable << u"%1 (%2:1)"_s.arg(text->objectName()).arg(best, 0, 'f', 2);
    }
    // The field's background follows the button colour of whichever palette is set, here and again
    // after the return to light.
    QCOMPARE(about->Text1->palette().color(QPalette::Base), dark.color(QPalette::Button));

    // Back on the light palette the colours are exactly the designed ones.
    QApplication::setPalette(light);
    QApplication::processEvents();
    for (QWidget *text : blackTexts)
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QWidget *link : links) {
        // A line edit draws its text with the Text role, a label with WindowText.
        const QPalette::ColorRole role = qobject_cast<QLineEdit *>(link) ? QPalette::Text : QPalette::WindowText;
        QCOMPARE(link->palette().color(role), QColor(0, 0, 0xFF));
    }
    QCOMPARE(about->Text1->palette().color(QPalette::Base), light.color(QPalette::Button));
    // The pictures must pass on the light palette too, so adapting them to dark may not spoil them
    // there.
    checkImages(u"light"_s);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", "_s)));
}

QTEST_MAIN(tst_Contrast)
#include "tst_contrast.moc"
