/*
 * Builds the main window's controls and menus, connects them to handler methods, and tracks the
 * place of the window and its text area in twips. The constructor only assembles and connects;
 * Form_Load then shows the window, waits for its frame and applies the stored settings. A resize
 * runs Form_Resize, which sets the text area's place in twips; its placeChanged signal leads to
 * placeControls, which turns that place into pixels and clips it to the room between the bars.
 * Commands from menus, toolbar and button run inside a guard that reports their errors.
 */
#include "frmMain.h"

#include "ImageList.h"
#include "PaletteIcon.h"
#include "Services.h"
#include "StatusBar.h"
#include "textarea/TextBox.h"
#include "ToolBar.h"
#include "calculator/BasicCalc.h"
#include "platform/Error.h"
#include "platform/LastGuard.h"
#include "platform/WindowFrame.h"
#include "platform/WindowLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

const QString appTitle = u"Penwick"_s;

// How long start-up waits for a window manager to frame the window.
constexpr std::chrono::milliseconds frameWaitLimit{1000};

// The height of the toolbar and of the status bar's strip, in twips.
constexpr double toolbarHeight = 420;
constexpr double statusBarHeight = 270;

// Entries are filled by position, so the order of these fields is part of the table's format, and
// trailing fields left out take the defaults: a visible, unchecked, non-checkable item without a
// shortcut.
struct MenuEntry
{
    // Becomes the action's object name, the key by which menuItem() and connectCommands() find the
    // item; the spelling must agree in all of them.
    const char *name;
    const char *caption; // "-" is a separator
    QKeySequence shortcut = {};
    bool hidden = false;
    bool checked = false;
    bool checkable = false;
};

// One top-level menu with its items, in the order in which they appear on screen.
struct Menu
{
    const char *name;
    const char *caption;
    QList<MenuEntry> items;
};

// The captions are marked for translation here and translated as the menus are made.
QList<Menu> menuTree()
{
    // The context "frmMain" has to stay the class name, because createMenus() looks the captions
    // up through frmMain's tr(). The flags after the shortcut are hidden, checked and checkable:
    // {}, false, true, true gives Toolbar a visible item that starts with its check mark set.
    return {
        {"mnuFile", QT_TRANSLATE_NOOP("frmMain", "&File"),
         {{"mnuFileNew", QT_TRANSLATE_NOOP("frmMain", "&New"), QKeySequence(Qt::CTRL | Qt::Key_N)},
          {"mnuFileOpen", QT_TRANSLATE_NOOP("frmMain", "&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)},
          {"mnuFileClose", QT_TRANSLATE_NOOP("frmMain", "&Close")},
          {"mnuFileBar0", "-"},
          {"mnuFileSave", QT_TRANSLATE_NOOP("frmMain", "&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)},
          {"mnuFileSaveAs", QT_TRANSLATE_NOOP("frmMain", "Save &As...")},
          {"mnuFilePrint", QT_TRANSLATE_NOOP("frmMain", "&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P)},
          {"mnuFileMRU(1)", "", {}, true},
          {"mnuFileMRU(2)", "", {}, true},
          {"mnuFileMRU(3)", "", {}, true},
          {"mnuFileBar1", "-", {}, true},
          {"mnuFileExit", QT_TRANSLATE_NOOP("frmMain", "E&xit")}}},
        {"mnuEdit", QT_TRANSLATE_NOOP("frmMain", "&Edit"),
         {{"mnuEditUndo", QT_TRANSLATE_NOOP("frmMain", "&Undo")},
          {"mnuEditDelete", QT_TRANSLATE_NOOP("frmMain", "&Delete")},
          {"mnuEditBar0", "-"},
          {"mnuEditCut", QT_TRANSLATE_NOOP("frmMain", "Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)},
          {"mnuEditCopy", QT_TRANSLATE_NOOP("frmMain", "&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)},
          {"mnuEditPaste", QT_TRANSLATE_NOOP("frmMain", "&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)},
          {"mnuEditSelect", QT_TRANSLATE_NOOP("frmMain", "S&elect All"), QKeySequence(Qt::CTRL | Qt::Key_A)},
          {"dfgdfgdfg", "-"},
          {"mnuEditRead", QT_TRANSLATE_NOOP("frmMain", "&Read Only"), {}, false, false, true},
          {"mnuEditDate", QT_TRANSLATE_NOOP("frmMain", "Insert Date and &Time")},
          {"mnuEditSpell", QT_TRANSLATE_NOOP("frmMain", "C&heck spelling")}}},
        {"mnuView", QT_TRANSLATE_NOOP("frmMain", "&View"),
         {{"mnuViewToolbar", QT_TRANSLATE_NOOP("frmMain", "&Toolbar"), {}, false, true, true},
          {"mnuViewStatusBar", QT_TRANSLATE_NOOP("frmMain", "Status &Bar"), {}, false, true, true}}},
        {"mnuFormat", QT_TRANSLATE_NOOP("frmMain", "F&ormat"),
         {{"mnuFontColor", QT_TRANSLATE_NOOP("frmMain", "Font &Color")},
          {"mnuFormatColour", QT_TRANSLATE_NOOP("frmMain", "&Background Color...")},
          {"mnuFormatFont", QT_TRANSLATE_NOOP("frmMain", "&Font...")},
          {"hgfhfg", "-"},
          {"mnuFormatLeft", QT_TRANSLATE_NOOP("frmMain", "&Left Justified"), {}, false, true, true},
          {"mnuFormatCentered", QT_TRANSLATE_NOOP("frmMain", "C&entered "), {}, false, false, true},
          {"mnuFormatRight", QT_TRANSLATE_NOOP("frmMain", "&Right"), {}, false, false, true}}},
        {"mnuTools", QT_TRANSLATE_NOOP("frmMain", "&Tools"),
         {{"mnuToolsmnuToolsCalculator", QT_TRANSLATE_NOOP("frmMain", "&Calculator")},
          {"mnuToolsCount", QT_TRANSLATE_NOOP("frmMain", "&Word Count")},
          {"mnuToolsToolbar", QT_TRANSLATE_NOOP("frmMain", "Customize &Toolbar")}}},
        {"mnuHelp", QT_TRANSLATE_NOOP("frmMain", "&Help"),
         {{"mnuHelpContents", QT_TRANSLATE_NOOP("frmMain", "&Help")},
          {"mnuHelpBar0", "-"},
          {"mnuHelpAbout", QT_TRANSLATE_NOOP("frmMain", "&About ")},
          {"mnuHelpmnuHelpSite", QT_TRANSLATE_NOOP("frmMain", "Penwick Website")}}},
    };
}

QString withoutAmpersand(QString caption)
{
    // Removes the mnemonic marks and then the outer blanks, so "C&entered " becomes "Centered".
    // Every ampersand goes, including a doubled one meant to be displayed.
    return caption.remove(QLatin1Char('&')).trimmed();
}

// Where the text area is drawn: its place in twips, kept within the band between
// the toolbar (when shown) and the status bar's strip, which stays reserved.
QRect drawnPlace(QRect place, int clientWidth, int bandTop, int bandBottom)
{
    // The height is held at zero when the bars leave no room between them. With a band from 28 to
    // 300, a place at y 32 that is 321 high is cut to 268, ending at 300.
    const QRect band(0, bandTop, clientWidth, std::max(0, bandBottom - bandTop));
    return place.intersected(band);
}

} // namespace

frmMain::frmMain(Services &services, QWidget *parent)
    : QMainWindow(parent),
      cd1(services.dialogs),
      dlgCommonDialog(services.dialogs),
      services(services),
      twips(platform::Twips::forScreen())
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(tr("Penwick - New Document"));
    setWindowIcon(platform::applicationIcon());
    cd1.DialogTitle = appTitle;
    dlgCommonDialog.DialogTitle = appTitle;

    // The order matters: createMenus() makes the actions and createControls() the widgets that
    // connectCommands() connects.
    createControls();
    createMenus();
    connectCommands();
}

// Defined here, where BasicCalc is a complete type, as deleting the calculator requires.
frmMain::~frmMain() = default;

void frmMain::createControls()
{
    client = new QWidget(this);
    client->setObjectName(u"client"_s);
    setCentralWidget(client);
    client->installEventFilter(this);

    txtNotepad = new TextBox(client);
    txtNotepad->setObjectName(u"txtNotepad"_s);
    // At 15 twips to the pixel this is a top of 32 pixels and a size of 529 by 321.
    txtNotepad->setLeft(0);
    txtNotepad->setTop(480);
    txtNotepad->setWidth(7935);
    txtNotepad->setHeight(4815);
    // Connected after the four setters above, because placeControls() uses the toolbar and the
    // status bar, which are created further down.
    connect(txtNotepad, &TextBox::placeChanged, this, &frmMain::placeControls);
    // The text area keeps the document's file with the undo steps of New, Open and Close.
    txtNotepad->setDocumentState(documentState(documentFile));
    connect(txtNotepad, &TextBox::documentStateRestored, this, &frmMain::restoreDocumentFile);

    // One unnamed picture that nothing uses.
    ImageList1 = new ImageList(u"ImageList1"_s, QSize(16, 15), this);
    // A new pixmap's contents are undefined until it is filled.
    QPixmap blank(16, 15);
    blank.fill(QColor(0xC0, 0xC0, 0xC0));
    ImageList1->add(QString(), QIcon(blank));

    imlToolbarIcons = new ImageList(u"imlToolbarIcons"_s, QSize(16, 16), this);
    // The first string is the image key that ToolBar::defaultButtons() refers to, which can differ
    // from the button's own key: the button "Left" uses the image "Align Left". The second is the
    // resource's file name.
    const std::pair<const char *, const char *> images[] = {
        {"New", "new"},   {"Spell", "spell"}, {"Open", "open"},         {"Save", "save"},
        {"Print", "print"}, {"Cut", "cut"},   {"Copy", "copy"},         {"Paste", "paste"},
        {"Align Left", "align-left"}, {"Center", "center"}, {"Align Right", "align-right"},
    };
    for (const auto &[key, file] : images)
        imlToolbarIcons->add(QString::fromLatin1(key),
                             paletteIcon(u":/toolbar/%1.svg"_s.arg(QLatin1String(file))));

    Command1 = new QPushButton(tr("colour"), client);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(twips.toPixels(240, 2400, 1815, 855));
    Command1->setVisible(false);

    // The list must be filled by now: the toolbar's constructor already fetches the button images
    // from it, and the toolbar keeps a reference to it for later changes.
    tbToolBar = new ToolBar(*imlToolbarIcons, client);
    tbToolBar->setFixedHeight(twips.toPixels(toolbarHeight));

    sbStatusBar = new StatusBar(services.clock, client);
    // The twip height is only a minimum, 18 pixels at 15 twips to the pixel; a larger size hint
    // wins.
    sbStatusBar->setFixedHeight(std::max(twips.toPixels(statusBarHeight), sbStatusBar->sizeHint().height()));
    // The signal reports changes only, so the state at start-up is passed on once by hand.
    sbStatusBar->setInserting(txtNotepad->isInserting());
    connect(txtNotepad, &TextBox::insertingChanged, sbStatusBar, &StatusBar::setInserting);
}

void frmMain::createMenus()
{
    for (const Menu &menu : menuTree()) {
        QMenu *shown = menuBar()->addMenu(tr(menu.caption));
        shown->setObjectName(QString::fromLatin1(menu.name));
        shown->menuAction()->setObjectName(QString::fromLatin1(menu.name));
        for (const MenuEntry &entry : menu.items) {
            const QString caption = tr(entry.caption);
            // The translated caption is compared, which works because "-" is not marked for
            // translation and so comes back from tr() unchanged.
            QAction *item = caption == QLatin1String("-") ? shown->addSeparator() : shown->addAction(caption);
            // The menu made itself the action's parent; menuItem() searches only the window's
            // direct children, so without this step no item would be found.
            item->setParent(this);
            item->setObjectName(QString::fromLatin1(entry.name));
            if (!item->isSeparator())
                item->setStatusTip(withoutAmpersand(caption));
            item->setShortcut(entry.shortcut);
            item->setCheckable(entry.checkable);
            item->setChecked(entry.checked);
            item->setVisible(!entry.hidden);
        }
    }
}

QAction *frmMain::menuItem(const QString &name) const
{
    // An unknown name gives null, and the view commands below use the result directly, so renaming
    // an entry in the menu table means changing its callers too.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Every handler Qt calls runs under the last guard: an error it lets out is shown there
// and goes no further, never unwinding through Qt's frames.
void frmMain::connectCommands()
{
    // The inner lambda copies the item and the handler, because it outlives this function; only
    // the guard's own lambda, run on the spot, captures by reference.
    const auto on = [this](const char *name, void (frmMain::*handler)()) {
        QAction *item = menuItem(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            // The toolkit switches a check mark before the click arrives; the handler
            // sets the check marks itself, from the state the user saw.
            if (item->isCheckable()) {
                // Example: Toolbar is checked and the user clicks it. Qt clears the mark and
                // passes checked as false, this sets it back to true, and mnuViewToolbar_Click()
                // then flips it to false. The blocker keeps the correction from emitting toggled.
                const QSignalBlocker blocker(item);
                item->setChecked(!checked);
            }
            platform::lastGuard(services.messages, [&] { (this->*handler)(); });
        });
    };

    on("mnuFileNew", &frmMain::mnuFileNew_Click);
    on("mnuFileOpen", &frmMain::mnuFileOpen_Click);
    on("mnuFileClose", &frmMain::mnuFileClose_Click);
    on("mnuFileSave", &frmMain::mnuFileSave_Click);
    on("mnuFileSaveAs", &frmMain::mnuFileSaveAs_Click);
    on("mnuFilePrint", &frmMain::mnuFilePrint_Click);
    on("mnuFileExit", &frmMain::mnuFileExit_Click);

    on("mnuEditUndo", &frmMain::mnuEditUndo_Click);
    on("mnuEditDelete", &frmMain::mnuEditDelete_Click);
    on("mnuEditCut", &frmMain::mnuEditCut_Click);
    on("mnuEditCopy", &frmMain::mnuEditCopy_Click);
    on("mnuEditPaste", &frmMain::mnuEditPaste_Click);
    on("mnuEditSelect", &frmMain::mnuEditSelect_Click);
    on("mnuEditRead", &frmMain::mnuEditRead_Click);
    on("mnuEditDate", &frmMain::mnuEditDate_Click);
    on("mnuEditSpell", &frmMain::mnuEditSpell_Click);

    on("mnuViewToolbar", &frmMain::mnuViewToolbar_Click);
    on("mnuViewStatusBar", &frmMain::mnuViewStatusBar_Click);

    on("mnuFontColor", &frmMain::mnuFontColor_Click);
    on("mnuFormatColour", &frmMain::mnuFormatColour_Click);
    on("mnuFormatFont", &frmMain::mnuFormatFont_Click);
    on("mnuFormatLeft", &frmMain::mnuFormatLeft_Click);
    on("mnuFormatCentered", &frmMain::mnuFormatCentered_Click);
    on("mnuFormatRight", &frmMain::mnuFormatRight_Click);

    on("mnuToolsmnuToolsCalculator", &frmMain::mnuToolsmnuToolsCalculator_Click);
    on("mnuToolsCount", &frmMain::mnuToolsCount_Click);
    on("mnuToolsToolbar", &frmMain::mnuToolsToolbar_Click);

    on("mnuHelpContents", &frmMain::mnuHelpContents_Click);
    on("mnuHelpAbout", &frmMain::mnuHelpAbout_Click);
    on("mnuHelpmnuHelpSite", &frmMain::mnuHelpmnuHelpSite_Click);

    connect(Command1, &QPushButton::clicked, this,
            platform::guarded(services.messages, [this] { Command1_Click(); }));
    // A command that fails from a toolbar button ends silently inside tbToolBar_ButtonClick(),
    // while the same command from the menu has its error shown. This guard only sees what escapes
    // that method.
    connect(tbToolBar, &ToolBar::ButtonClick, this, [this](const QString &key) {
        platform::lastGuard(services.messages, [&] { tbToolBar_ButtonClick(key); });
    });
    connect(tbToolBar, &ToolBar::MouseUp, this, [this](int button) {
        platform::lastGuard(services.messages, [&] { tbToolBar_MouseUp(button); });
    });
}

void frmMain::Form_Load()
{
    hide();
    setGeometry(twips.toPixels(3135, 3285, 8040, 5625));
    show();
    // Paints at once rather than through the event queue, so the window has its contents before
    // the wait below.
    repaint();
    // The stored place and size are the outer frame's: a window manager frames the
    // window only after it is shown, and until then the frame would count as nothing.
    platform::waitForWindowFrame(*this, frameWaitLimit);
    // Has to follow the wait: setWidth() and setHeight() subtract the frame's size, which is zero
    // until the window is framed.
    applyStoredSettings();
    // Saves in place that a crash interrupted are mended, or asked about, first thing.
    services.files.settleInterruptedSaves(services.messages);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    platform::lastGuard(services.messages, [this] { Form_Unload(); });
    // Runs even when Form_Unload() failed, since the guard lets no error out; the base class
    // accepts the event, so such an error does not keep the window open.
    QMainWindow::closeEvent(event);
}

double frmMain::readBack(const std::optional<double> &set, int pixels) const
{
    // Going through whole pixels loses twips, so the value set is returned for as long as it still
    // matches the actual pixels. At 15 twips to the pixel, a width set to 8047 gives 536 pixels
    // and reads back as 8047, not 8040; once the user drags the window to 540 pixels it reads
    // 8100.
    return set && twips.toPixels(*set) == pixels ? *set : twips.fromPixels(pixels);
}

// Where the window system never tells the place (Wayland), the place is the one set
// last: the window's pixels there say only where the toolkit drew its own title bar.
double frmMain::Left() const
{
    // If no value was ever set, even a platform without known places falls through to the frame's
    // pixels.
    return m_left && !platform::windowPlacesKnown() ? *m_left : readBack(m_left, frameGeometry().x());
}

double frmMain::Top() const
{
    return m_top && !platform::windowPlacesKnown() ? *m_top : readBack(m_top, frameGeometry().y());
}

double frmMain::Width() const { return readBack(m_width, frameGeometry().width()); }
double frmMain::Height() const { return readBack(m_height, frameGeometry().height()); }

// Where window places are not known, the window system alone places the window.
void frmMain::setLeft(double value)
{
    // Stored even when the window cannot be moved, as Left() then answers from this value. move()
    // takes the frame's corner, the same point that Left() reads.
    m_left = value;
    if (platform::windowPlacesKnown())
        move(twips.toPixels(value), frameGeometry().y());
}

void frmMain::setTop(double value)
{
    m_top = value;
    if (platform::windowPlacesKnown())
        move(frameGeometry().x(), twips.toPixels(value));
}

void frmMain::setWidth(double value)
{
    // The value is the outer width, but resize() takes the width without the frame: 8040 twips are
    // 536 pixels, and with 8 pixels of frame the window is resized to 528. At least one pixel is
    // kept.
    const int frame = frameGeometry().width() - geometry().width();
    // Set before resize(), which can run resizeEvent() and so Form_Resize() immediately, and that
    // reads Width().
    m_width = value;
    resize(std::max(1, twips.toPixels(value) - frame), geometry().height());
}

void frmMain::setHeight(double value)
{
    const int frame = frameGeometry().height() - geometry().height();
    m_height = value;
    resize(geometry().width(), std::max(1, twips.toPixels(value) - frame));
}

int frmMain::WindowState() const
{
    // Tested first because a window can be minimised and maximised at once; it then counts as
    // minimised. Full screen counts as maximised.
    if (isMinimized())
        return 1;
    if (isMaximized() || isFullScreen())
        return 2;
    return 0;
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Needs no guard of its own, as the steps in there run under resumeNext.
    Form_Resize();
}

void frmMain::Form_Resize()
{
    // Each step on its own: a size the text area refuses (a minimised or very small
    // window) is skipped and the next step runs.
    TextBox &text = *txtNotepad;
    platform::resumeNext(
        [&] { text.setLeft(0); },
        [&] { text.setTop(480); },
        [&] {
            // isVisibleTo() tells whether the toolbar is switched on even while the window itself
            // is hidden, when isVisible() would be false. Height() is the outer height, so the
            // amount taken off covers the frame and the menu bar as well: 5625 leaves 4125.
            if (tbToolBar->isVisibleTo(this))
                text.setHeight(Height() - 1500);
        },
        [&] {
            // The two amounts differ by 420, the value of toolbarHeight, which
            // mnuViewToolbar_Click() adds or takes off; the three have to change together.
            if (!tbToolBar->isVisibleTo(this))
                text.setHeight(Height() - 1080);
        },
        [&] {
            if (!tbToolBar->isVisibleTo(this))
                text.setTop(0);
        },
        [&] { text.setWidth(Width() - 225); });
}

void frmMain::mnuViewToolbar_Click()
{
    QAction *item = menuItem(u"mnuViewToolbar"_s);
    // setChecked() emits toggled but not triggered, so changing the mark here does not run the
    // command again.
    item->setChecked(!item->isChecked());
    // Comes before the text area's changes, because placeControls() reads the toolbar's visibility
    // to find where the band starts.
    tbToolBar->setVisible(item->isChecked());
    if (item->isChecked()) {
        // A text area lower than the toolbar keeps no height rather than a negative one.
        txtNotepad->setHeight(std::max(0.0, txtNotepad->Height() - toolbarHeight));
        txtNotepad->setTop(480);
    } else {
        // A height of 4125 becomes 4545, the same as Form_Resize() computes for an outer height of
        // 5625 without the toolbar.
        txtNotepad->setHeight(txtNotepad->Height() + toolbarHeight);
        txtNotepad->setTop(0);
    }
}

void frmMain::mnuViewStatusBar_Click()
{
    QAction *item = menuItem(u"mnuViewStatusBar"_s);
    item->setChecked(!item->isChecked());
    // The text area is left alone: placeControls() takes off the status bar's height whether or
    // not it is visible.
    sbStatusBar->setVisible(item->isChecked());
}

void frmMain::mnuToolsmnuToolsCalculator_Click()
{
    // One calculator per run, without an owner, so it stays open when this window
    // closes. Showing an open calculator again leaves it as it is.
    if (!basicCalc)
        basicCalc = std::make_unique<BasicCalc>(services.messages);
    basicCalc->show();
    // show() does nothing for a calculator that is already visible, so these calls bring it to the
    // front and ask for the focus.
    basicCalc->raise();
    basicCalc->activateWindow();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The client already has its new size when this event arrives, so placeControls() can read it.
    // The event is not consumed but passed on.
    if (watched == client && event->type() == QEvent::Resize)
        placeControls();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::placeControls()
{
    const int width = client->width();
    const int statusHeight = sbStatusBar->height();
    // Both bars keep their fixed heights and follow only the client's width, the status bar
    // staying at the bottom edge.
    tbToolBar->setGeometry(0, 0, width, tbToolBar->height());
    sbStatusBar->setGeometry(0, client->height() - statusHeight, width, statusHeight);
    const int bandTop = tbToolBar->isVisibleTo(this) ? tbToolBar->height() : 0;
    const QRect place = twips.toPixels(txtNotepad->Left(), txtNotepad->Top(), txtNotepad->Width(),
                                       txtNotepad->Height());
    // Only the drawn rectangle is clipped. The twip values in the text area stay as they were set,
    // so the full place returns when there is room again.
    txtNotepad->setGeometry(drawnPlace(place, width, bandTop, client->height() - statusHeight));
}
