/*
 * Drives the help window and the About window from the main window's menu and checks their look,
 * focus, keys and accessibility. Each test gets a fresh main window whose services record the
 * opened links and shown messages, so a click, key or screen-reader press is judged by what was
 * added to the list of links and in which order. The help window is modeless: a test triggers its
 * menu item and then looks it up among the program's windows. The About window blocks the trigger
 * until it closes, so its checks are passed as a step that runs while it is open.
 */
#include "MainWindowFixture.h"
#include "app/frmMain.h"
#include "help/Form1.h"
#include "help/HandCursor.h"
#include "help/Line.h"
#include "help/Module2.h"
#include "help/frmAbout.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Spelled out here, not taken from Module2, so that the test of the links can hold
// Module2::MailLink() itself against it.
const QString mailLink = u"mailto:mail@penwick.dev?subject=penwick"_s;

// Searches all top-level widgets, because a help window has no parent to find it through. Hidden
// windows are listed too, so an empty result means that the window is destroyed, not merely
// closed.
QList<Form1 *> helpWindows()
{
    QList<Form1 *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<Form1 *>(widget))
            found.append(help);
    return found;
}

// The images are compared by content, so a cursor made by another call of handCursor() matches.
// The shape is tested first, since only a bitmap cursor has pictures to compare.
bool isHandCursor(const QWidget *control)
{
    const QCursor cursor = control->cursor();
    return cursor.shape() == Qt::BitmapCursor && cursor.hotSpot() == QPoint(6, 0)
        && cursor.bitmap().toImage() == handCursor().bitmap().toImage()
        && cursor.mask().toImage() == handCursor().mask().toImage();
}

} // namespace

class tst_HelpWindows : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row; when its check fails, the
    // test itself is not run.
    void init();
    void cleanup();

    void helpHelpOpensOneHelpWindowWithThePlainAddress();
    void helpWindowKeepsTheProgramRunningAfterTheMainWindowCloses();
    void everyLinkOpensItsAddress();
    void helpWindowAddressTakesTheClickWhereItShows();
    void linksAreBlueUnderlinedWithTheHandCursor();
    void linksTakeTheFocusAfterTheButtonsAndAnswerEnterAndSpace();
    void screenReadersMeetTheLinksAsLinksThatPressClicks();
    void handCursorIsAHandWithItsHotSpotOnTheFingerTip();
    void helpAboutShowsTheAboutWindowModalOverTheMainWindow();
    void enterAndEscCloseTheAboutWindow_data();
    void enterAndEscCloseTheAboutWindow();

private:
    QAction *item(const char *name) const { return window->menuItem(QString::fromLatin1(name)); }
    /// Runs Help > About; `step` gets the About window while it is open, and the
    /// window is closed after it if the step left it open. False when it never opened.
    bool withAboutWindow(const std::function<void(frmAbout *)> &step);

    // Turns sizes given in twips into this screen's pixels, so that the expected sizes do not
    // depend on its resolution.
    platform::Twips twips = platform::Twips::forScreen();
};

void tst_HelpWindows::init()
{
    QVERIFY(startWindow());
}

void tst_HelpWindows::cleanup()
{
    // The window works with the services it was handed, so it goes before them. The help window is
    // no child of it, so Qt's ownership alone would not remove that one.
    window.reset();
    QVERIFY2(helpWindows().isEmpty(), "the help window goes with the main window");
    services.reset();
}

bool tst_HelpWindows::withAboutWindow(const std::function<void(frmAbout *)> &step)
{
    bool opened = false;
    // Queued before the trigger, because trigger() comes back only after the modal window has
    // closed; the timer fires in that window's own event loop.
    QTimer::singleShot(0, window.get(), [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        if (!about)
            return;
        // Set before the step runs, so the result tells only that the window opened. A check that
        // fails in the step is recorded by Qt Test on its own.
        opened = true;
        step(about);
        // A failed check leaves the step early with the window still open; without this close,
        // trigger() would never return and the test would hang.
        if (about->isVisible())
            about->done(QDialog::Rejected);
    });
    item("mnuHelpAbout")->trigger();
    return opened;
}

void tst_HelpWindows::helpHelpOpensOneHelpWindowWithThePlainAddress()
{
    for (int i = 0; i < 3; ++i)
        item("mnuHelpContents")->trigger();
    QCOMPARE(helpWindows().size(), 1);
    Form1 *help = helpWindows().first();
    // Exposure is waited for, since geometry and input mean little before the window system has
    // shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->windowTitle(), u"Penwick Help"_s);
    QCOMPARE(help->lblemail->text(), Module2::ContactAddress);
    QCOMPARE(help->Label1->text(), u"Sorry, but the only way to get help is to e-mail me!"_s);

    // A tool window of its own, with a close button only; the main window stays usable.
    QCOMPARE(help->windowType(), Qt::Tool);
    QVERIFY(!(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(help->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!help->parentWidget());
    QVERIFY(!QApplication::activeModalWidget());
    // At 96 dots per inch a pixel is 15 twips, which makes this 312 by 84 pixels.
    QCOMPARE(help->size(), twips.toPixels(QSizeF(4680, 1260)));

    // Resizing moves nothing.
    const QRect email = help->lblemail->geometry();
    const QRect text = help->Label1->geometry();
    // Both directions grow, so a label tied to the right or bottom edge, or stretched with the
    // window, would give itself away.
    help->resize(help->width() * 2, help->height() * 3);
    QTRY_COMPARE(help->height(), twips.toPixels(1260) * 3);
    QCOMPARE(help->lblemail->geometry(), email);
    QCOMPARE(help->Label1->geometry(), text);

    // Closing unloads it; the next Help > Help loads a new one.
    help->close();
    // Deletion may wait for the event loop, which this macro keeps running until the window is
    // gone.
    QTRY_VERIFY(helpWindows().isEmpty());
    item("mnuHelpContents")->trigger();
    QCOMPARE(helpWindows().size(), 1);
    // The window closed above had been enlarged; the new one must start from the designed size
    // again.
    QCOMPARE(helpWindows().first()->size(), twips.toPixels(QSizeF(4680, 1260)));
}

void tst_HelpWindows::helpWindowKeepsTheProgramRunningAfterTheMainWindowCloses()
{
    item("mnuHelpContents")->trigger();
    // value(0) gives null for an empty list where first() would assert, so a missing window is
    // reported as a failed check.
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));

    // Closing the last window posts the quit; a step queued after the main window's
    // close runs only when no quit came before it.
    bool helpOpenAfterMainClosed = false;
    // By default Qt does not count a Qt::Tool window among those that keep a program running, so
    // the help window has to be made to count. Both closes happen inside exec(), where a quit can
    // take effect.
    QTimer::singleShot(0, window.get(), [&] {
        window->close();
        QTimer::singleShot(0, help, [&] {
            helpOpenAfterMainClosed = help->isVisible();
            // Now the last window closes, and that alone should end exec() with 0.
            help->close();
        });
    });
    // Turns a program that never quits into a failure: after ten seconds exec() returns 1 instead
    // of 0.
    QTimer neverQuit;
    neverQuit.setSingleShot(true);
    connect(&neverQuit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    neverQuit.start(10000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(helpOpenAfterMainClosed);
}

void tst_HelpWindows::everyLinkOpensItsAddress()
{
    item("mnuHelpContents")->trigger();
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTest::mouseClick(help->lblemail, Qt::LeftButton);
    // A press that ends outside the link is no click.
    QTest::mousePress(help->lblemail, Qt::LeftButton);
    QTest::mouseRelease(help->lblemail, Qt::LeftButton, {}, QPoint(-5, -5));
    QTest::mouseClick(help->lblemail, Qt::RightButton);

    QVERIFY(withAboutWindow([](frmAbout *about) {
        QTest::mouseClick(about->Text1, Qt::LeftButton);
        QTest::mouseClick(about->lblurl, Qt::LeftButton);
    }));
    item("mnuHelpmnuHelpSite")->trigger();

    // One entry from the help window's single full left click, one from Text1, one from lblurl and
    // one from the menu item. The abandoned press and the right click add none.
    QCOMPARE(services->links.opened, QStringList({mailLink, mailLink, u"https://penwick.dev"_s,
                                                  u"https://penwick.dev"_s}));
    QCOMPARE(Module2::MailLink(), mailLink);
    QVERIFY(services->messages.shown.isEmpty());
}

void tst_HelpWindows::helpWindowAddressTakesTheClickWhereItShows()
{
    item("mnuHelpContents")->trigger();
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The text above reaches down over the address; a click on the address as the
    // user sees it, delivered to the window, must still open the mail.
    const QLabel *email = help->lblemail;
    // The rectangle of the drawn text, not of the whole label, whose centre need not lie on the
    // text.
    const QRect shown =
        email->fontMetrics().boundingRect(email->contentsRect(), int(email->alignment()), email->text());
    const QPoint point = email->mapTo(help, shown.center());
    // childAt() gives the topmost child at the point, so this fails if the other label is stacked
    // above the address.
    QCOMPARE(help->childAt(point), email);
    // Sent to the native window, so that Qt picks the receiver as it does for a real mouse; a
    // click sent to the label itself would skip that choice.
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, point);
    QCOMPARE(services->links.opened, QStringList{mailLink});
}

void tst_HelpWindows::linksAreBlueUnderlinedWithTheHandCursor()
{
    item("mnuHelpContents")->trigger();
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    // The help window is opened first and stays alive behind the modal one, so one step can check
    // the links of both.
    QVERIFY(withAboutWindow([&](frmAbout *about) {
        QVERIFY(about->Text1->isReadOnly());
        QVERIFY(!about->Text1->hasFrame());
        QCOMPARE(about->Text1->text(), Module2::ContactAddress);
        QCOMPARE(about->lblurl->text(), u"Click here to go to the penwick website"_s);

        const QList<QWidget *> links{help->lblemail, about->lblurl, about->Text1};
        for (QWidget *link : links) {
            const QString name = link->objectName();
            QVERIFY2(isHandCursor(link), qPrintable(name));
            QVERIFY2(link->font().underline(), qPrintable(name));
            // A line edit draws its text in the palette's Text colour, a label in WindowText, so
            // the kind of control decides which one is checked.
            const bool textBox = qobject_cast<QLineEdit *>(link);
            QCOMPARE(link->palette().color(textBox ? QPalette::Text : QPalette::WindowText), QColor(0, 0, 0xFF));
            // The whole address shows on one line, in a readable size; a line edit
            // keeps five pixels of its width for its margins and caret.
            const QString text = textBox ? about->Text1->text() : qobject_cast<QLabel *>(link)->text();
            QVERIFY2(QFontMetrics(link->font()).horizontalAdvance(text) <= link->width() - (textBox ? 5 : 0),
                     qPrintable(name));
            // A font sized in pixels reports -1 here and fails as well.
            QVERIFY2(link->font().pointSizeF() >= 6, qPrintable(name));
        }
    }));
}

void tst_HelpWindows::linksTakeTheFocusAfterTheButtonsAndAnswerEnterAndSpace()
{
    QVERIFY(withAboutWindow([&](frmAbout *about) {
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // Taken while the focus is still on OK, as a picture of the link without its focus mark.
        const QImage unfocused = about->lblurl->grab().toImage();
        // The buttons first, as the window's tab order has them, then the two links.
        const QList<QWidget *> order{about->cmdOK, about->cmdSysInfo, about->Text1, about->lblurl, about->cmdOK};
        QCOMPARE(QApplication::focusWidget(), order[0]);
        // Five entries, four Tabs: the list ends with the button it began with, which shows that
        // the order wraps around.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
            if (order[i] == about->lblurl) // the focus shows on the link
                QVERIFY(about->lblurl->grab().toImage() != unfocused);
        }

        // On a link, Enter and Space click it, not the window's default button.
        QSignalSpy okClicked(about->cmdOK, &QPushButton::clicked);
        about->Text1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(about->Text1, Qt::Key_Space);
        QTest::keyClick(about->Text1, Qt::Key_Return);
        about->lblurl->setFocus(Qt::TabFocusReason);
        // The keypad's Enter has a key code of its own, so a link that handled only Return would
        // miss it.
        QTest::keyClick(about->lblurl, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(about->lblurl, Qt::Key_Space);
        QCOMPARE(okClicked.count(), 0);
        QVERIFY(about->isVisible());
        // A key held down clicks once.
        QTest::sendKeyEvent(QTest::KeyAction::Press, about->lblurl, Qt::Key_Return, '\r', {});
        // Built by hand, because the last argument marks it as an auto-repeat, which keyClick()
        // cannot do. It arrives between the press and the release, as from a held key.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, true);
        QApplication::sendEvent(about->lblurl, &repeat);
        QTest::sendKeyEvent(QTest::KeyAction::Release, about->lblurl, Qt::Key_Return, '\r', {});
        // Elsewhere in the window Enter is still OK's.
        about->cmdOK->setFocus(Qt::TabFocusReason);
        QTest::keyClick(about->cmdOK, Qt::Key_Return);
        QCOMPARE(okClicked.count(), 1);
    }));

    item("mnuHelpContents")->trigger();
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // setFocus() works whatever the policy, so only this check shows that Tab can reach the link.
    QVERIFY(help->lblemail->focusPolicy() & Qt::TabFocus);
    help->lblemail->setFocus(Qt::TabFocusReason);
    QTest::keyClick(help->lblemail, Qt::Key_Return);

    const QString website = u"https://penwick.dev"_s;
    // Text1's Space and Return give the first two; lblurl's Enter, Space and held Return give
    // three, the repeat adding none; the help window's Return gives the last.
    QCOMPARE(services->links.opened, QStringList({mailLink, mailLink, website, website, website, mailLink}));
}

void tst_HelpWindows::screenReadersMeetTheLinksAsLinksThatPressClicks()
{
    const auto checkLink = [](QWidget *control, const QString &name, const QString &description) {
        // Qt keeps the interface in its own cache, so it is not deleted here.
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(control);
        QVERIFY(link);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), name);
        QCOMPARE(link->text(QAccessible::Description), description);
        QVERIFY(link->state().focusable);
        QVERIFY(link->actionInterface());
        QVERIFY(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Pressing comes last and really opens the link, so each call of checkLink adds one entry
        // to the list compared at the end.
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    QVERIFY(withAboutWindow([&](frmAbout *about) {
        checkLink(about->lblurl, u"Click here to go to the penwick website"_s, QString());
        // The box's name says what it is; the address it shows is its description.
        checkLink(about->Text1, u"Contact address"_s, Module2::ContactAddress);
    }));
    item("mnuHelpContents")->trigger();
    Form1 *help = helpWindows().value(0);
    QVERIFY(help);
    checkLink(help->lblemail, Module2::ContactAddress, QString());
    QCOMPARE(services->links.opened, QStringList({u"https://penwick.dev"_s, mailLink, mailLink}));
}

void tst_HelpWindows::handCursorIsAHandWithItsHotSpotOnTheFingerTip()
{
    const QCursor cursor = handCursor();
    QCOMPARE(cursor.hotSpot(), QPoint(6, 0));
    // Converted to RGB32 so that pixels can be compared as plain colours; in a QBitmap a set bit
    // counts as black.
    const QImage bitmap = cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mask = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bitmap.size(), QSize(32, 32));
    QCOMPARE(mask.size(), QSize(32, 32));
    const QRgb set = QColor(Qt::black).rgb();
    // The hot spot is a drawn pixel; black outline and white inside both occur, and
    // nothing is drawn outside the mask.
    QCOMPARE(mask.pixel(6, 0), set);
    bool black = false, white = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // In a cursor, a pixel set in the mask is black if set in the bitmap and white if not;
            // one set in neither is transparent. A pixel set in the bitmap alone has no portable
            // meaning, so none may occur.
            if (mask.pixel(x, y) != set) {
                QVERIFY(bitmap.pixel(x, y) != set);
                continue;
            }
            (bitmap.pixel(x, y) == set ? black : white) = true;
        }
    QVERIFY(black && white);
    // Nothing above the finger's tip, so the tip is the top of the picture.
    for (int x = 0; x < 32; ++x)
        if (mask.pixel(x, 0) == set)
            QVERIFY(qAbs(x - 6) <= 1);
}

void tst_HelpWindows::helpAboutShowsTheAboutWindowModalOverTheMainWindow()
{
    // A known place and a size larger than the About window's, so that centring can be measured.
    window->move(200, 150);
    window->resize(700, 500);
    QTRY_COMPARE(window->size(), QSize(700, 500));
    // A failed check returns from the lambda only. Set as its last statement, this shows that the
    // step ran to its end.
    bool checked = false;
    QVERIFY(withAboutWindow([&](frmAbout *about) {
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QCOMPARE(about->windowTitle(), u"About Penwick"_s);
        QCOMPARE(about->parentWidget(), window.get());
        QVERIFY(about->isModal());
        QCOMPARE(about->size(), twips.toPixels(QSizeF(5865, 3630)));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QVERIFY(!(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centred, give or take the odd pixel of halving.
        QVERIFY((about->frameGeometry().center() - window->frameGeometry().center()).manhattanLength() <= 2);

        QCOMPARE(about->lblTitle->text(), u"Penwick"_s);
        QCOMPARE(about->lblVersion->text(), u"Version 2.00"_s);
        QCOMPARE(about->cmdSysInfo->text(), u"&System Info..."_s);
        QCOMPARE(QApplication::focusWidget(), about->cmdOK);
        QVERIFY(about->cmdOK->isDefault());

        const QPixmap icon = about->picIcon->pixmap();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(about->picIcon->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        // The label's inner area is exactly the icon's size, so the icon is neither cropped nor
        // surrounded by a margin.
        QVERIFY(about->picIcon->contentsRect().size() == icon.size());

        // The separator: grey, then white below it.
        QCOMPARE(about->Line1[1]->color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(about->Line1[0]->color(), QColor(0xFF, 0xFF, 0xFF));
        QVERIFY(about->Line1[0]->y() > about->Line1[1]->y());
        QVERIFY(about->Line1[1]->geometry().bottom() < about->Text1->y());
        QVERIFY(about->lblDescription->geometry().bottom() < about->Line1[1]->y());
        checked = true;
    }));
    QVERIFY(checked);
    // The About window is the main window's child, so one merely hidden would still be found here,
    // and one more would pile up with each opening.
    QVERIFY(!window->findChild<frmAbout *>());

    // Each Help > About loads the window anew.
    QVERIFY(withAboutWindow([](frmAbout *about) { QCOMPARE(about->lblTitle->text(), u"Penwick"_s); }));
}

void tst_HelpWindows::enterAndEscCloseTheAboutWindow_data()
{
    // Return and the keypad's Enter are separate key codes, hence a row for each; the key travels
    // as an int and is cast back for the key click.
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void tst_HelpWindows::enterAndEscCloseTheAboutWindow()
{
    QFETCH(int, key);
    bool closedByKey = false;
    QVERIFY(withAboutWindow([&](frmAbout *about) {
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QSignalSpy okClicked(about->cmdOK, &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Read inside the step, because withAboutWindow() closes a window left open and would hide
        // a key that did nothing. The click count makes Esc, too, go through OK instead of only
        // dismissing the window.
        closedByKey = !about->isVisible() && okClicked.count() == 1;
    }));
    QVERIFY(closedByKey);
    // The modal window's hold on the main window must end with it.
    QVERIFY(window->isEnabled());
}

// The test class is declared in a source file, so moc's output has to be included below; without
// it the class's meta-object would be missing at link time.
QTEST_MAIN(tst_HelpWindows)
#include "tst_helpwindows.moc"
