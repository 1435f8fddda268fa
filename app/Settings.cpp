// The twelve values kept between runs: read by Form_Load, written by Form_Unload.
#include "frmMain.h"

#include "Services.h"
#include "SettingsText.h"
#include "textarea/TextBox.h"
#include "platform/ColorValue.h"
#include "platform/SettingsStore.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString appTitle = u"Penwick"_s;
const QString section = u"Settings"_s;

// The window's place and size as read, applied together once all four are in.
struct StoredPlace
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// One stored value: the key it is read and written under (they differ only in letter
// case), the text read when it is absent, how a read text is applied and how the
// value is turned into text. A stored text that is not of its key's type counts as
// absent.
struct Setting
{
    const char *keyRead;
    const char *keyWritten;
    QString defaultText;
    void (*apply)(frmMain &window, StoredPlace &place, const QString &text);
    QString (*text)(const frmMain &window);
    bool windowPlace = false; // written only while the window is in the normal state
};

bool truth(const QString &text)
{
    return SettingsText::toBool(text).value_or(false);
}

float single(const QString &text, float fallback)
{
    return SettingsText::toSingle(text).value_or(fallback);
}

qint32 color(const QString &text, qint32 fallback)
{
    return SettingsText::toColor(text).value_or(fallback);
}

// In the order they are read and written.
const Setting settings[] = {
    {"FontName", "FontName", u"Arial"_s,
     [](frmMain &w, StoredPlace &, const QString &t) { w.txtNotepad->setFontName(t.isEmpty() ? u"Arial"_s : t); },
     [](const frmMain &w) { return w.txtNotepad->fontName(); }},
    {"FontBold", "FontBold", u"False"_s,
     [](frmMain &w, StoredPlace &, const QString &t) { w.txtNotepad->setFontBold(truth(t)); },
     [](const frmMain &w) { return SettingsText::fromBool(w.txtNotepad->fontBold()); }},
    {"FontItalic", "FontItalic", u"False"_s,
     [](frmMain &w, StoredPlace &, const QString &t) { w.txtNotepad->setFontItalic(truth(t)); },
     [](const frmMain &w) { return SettingsText::fromBool(w.txtNotepad->fontItalic()); }},
    {"FontSize", "FontSize", u"9"_s,
     [](frmMain &w, StoredPlace &, const QString &t) {
         const float size = single(t, 9);
         w.txtNotepad->setFontSize(size > 0 && size <= 2160 ? size : 9);
     },
     [](const frmMain &w) { return SettingsText::fromSingle(w.txtNotepad->fontSize()); }},
    {"FontStrikethru", "FontStrikethru", u"False"_s,
     [](frmMain &w, StoredPlace &, const QString &t) { w.txtNotepad->setFontStrikethru(truth(t)); },
     [](const frmMain &w) { return SettingsText::fromBool(w.txtNotepad->fontStrikethru()); }},
    {"FontUnderline", "FontUnderline", u"False"_s,
     [](frmMain &w, StoredPlace &, const QString &t) { w.txtNotepad->setFontUnderline(truth(t)); },
     [](const frmMain &w) { return SettingsText::fromBool(w.txtNotepad->fontUnderline()); }},
    {"Forecolor", "ForeColor", SettingsText::fromColor(ColorValue::systemWindowText),
     [](frmMain &w, StoredPlace &, const QString &t) {
         w.txtNotepad->setForeColor(color(t, ColorValue::systemWindowText));
     },
     [](const frmMain &w) { return SettingsText::fromColor(w.txtNotepad->foreColor()); }},
    {"Backcolor", "BackColor", SettingsText::fromColor(ColorValue::systemWindowBackground),
     [](frmMain &w, StoredPlace &, const QString &t) {
         w.txtNotepad->setBackColor(color(t, ColorValue::systemWindowBackground));
     },
     [](const frmMain &w) { return SettingsText::fromColor(w.txtNotepad->backColor()); }},
    {"MainLeft", "MainLeft", u"1000"_s,
     [](frmMain &, StoredPlace &p, const QString &t) { p.left = single(t, 1000); },
     [](const frmMain &w) { return SettingsText::fromSingle(float(w.Left())); }, true},
    {"MainTop", "MainTop", u"1000"_s,
     [](frmMain &, StoredPlace &p, const QString &t) { p.top = single(t, 1000); },
     [](const frmMain &w) { return SettingsText::fromSingle(float(w.Top())); }, true},
    {"MainWidth", "MainWidth", u"6500"_s,
     [](frmMain &, StoredPlace &p, const QString &t) { p.width = single(t, 6500); },
     [](const frmMain &w) { return SettingsText::fromSingle(float(w.Width())); }, true},
    {"MainHeight", "MainHeight", u"6500"_s,
     [](frmMain &, StoredPlace &p, const QString &t) { p.height = single(t, 6500); },
     [](const frmMain &w) { return SettingsText::fromSingle(float(w.Height())); }, true},
};

// The height of the strip along a window's top where its title bar is, in twips: 30
// pixels at 96 DPI, about what desktops give a title bar.
constexpr double titleBarStrip = 450;

// Whether the strip of `stripHeight` along the top of the window `frame` (in pixels)
// lies on a screen: its whole height on one screen, and some of its width.
bool titleBarOnAScreen(const QRect &frame, int stripHeight)
{
    const QRect strip(frame.topLeft(), QSize(frame.width(), std::min(frame.height(), stripHeight)));
    return std::ranges::any_of(QGuiApplication::screens(), [&](const QScreen *screen) {
        const QRect shown = screen->geometry().intersected(strip);
        return !shown.isEmpty() && shown.height() == strip.height();
    });
}

} // namespace

void frmMain::applyStoredSettings()
{
    platform::SettingsStore &store = services.settings;
    StoredPlace place;
    for (const Setting &setting : settings)
        setting.apply(*this, place, store.read(appTitle, section, QString::fromLatin1(setting.keyRead),
                                               setting.defaultText));

    if (place.width <= 0 || place.height <= 0)
        place = {1000, 1000, 6500, 6500};
    // A window whose title bar no screen shows, so that it can be neither seen nor
    // taken hold of, comes back at the default place, in the size it had.
    if (!titleBarOnAScreen(twips.toPixels(place.left, place.top, place.width, place.height),
                           twips.toPixels(titleBarStrip))) {
        place.left = 1000;
        place.top = 1000;
    }
    // A window larger than all the screens together is of no use and only costs
    // memory (a hand-edited size of 1E+09 asked for gigabytes): it takes their size.
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect desktop = primary->virtualGeometry();
        place.width = std::min(place.width, twips.fromPixels(desktop.width()));
        place.height = std::min(place.height, twips.fromPixels(desktop.height()));
    }
    setLeft(place.left);
    setTop(place.top);
    setWidth(place.width);
    setHeight(place.height);
}

void frmMain::Form_Unload()
{
    platform::SettingsStore &store = services.settings;
    const bool normal = WindowState() == 0;
    for (const Setting &setting : settings) {
        if (setting.windowPlace && !normal)
            continue;
        store.write(appTitle, section, QString::fromLatin1(setting.keyWritten), setting.text(*this));
    }
}
