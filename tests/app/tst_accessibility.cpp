/*
 * Opens the program's windows one per table row and compares the names and roles Qt reports for
 * them with what they show. A row carries a maker function instead of a window, so the window is
 * built inside the test function, on that row's own services. The test then flattens the window's
 * tree of accessible interfaces into a list and applies general rules to it: no bare code names,
 * labels read as written, focusable controls named. Last, it checks the exact names the row gives
 * for controls without text of their own.
 */
#include "TestServices.h"
#include "app/CustomizeToolbarDialog.h"
#include "app/ToolBar.h"
#include "app/frmMain.h"
#include "calculator/BasicCalc.h"
#include "help/Form1.h"
#include "help/frmAbout.h"
#include "platform/SpellChecker.h"
#include "platform/SpellingDialog.h"
#include "platform/SpellingRun.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

using platform::SpellingRun;
using Maker = std::function<QWidget *(TestServices &)>;
using Names = QHash<QString, QString>;
// Test columns are stored in QVariant, so the function type has to be known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(Maker)

namespace {

// An object without an accessible interface gives an empty name, so the caller's comparison fails
// with both values printed instead of crashing on null.
QString name(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// The widget a control hands to assistive technology: itself, or the one it passes
// its focus to.
QWidget *exposed(QWidget *control)
{
    return control->focusProxy() ? control->focusProxy() : control;
}

// Every interface below `interface`, depth first.
void collect(QAccessibleInterface *interface, QList<QAccessibleInterface *> &found)
{
    for (int i = 0; i < interface->childCount(); ++i) {
        // A child interface may be null and is then skipped. The pointers in the list are
        // borrowed: Qt keeps the interfaces, so nothing here deletes them.
        if (QAccessibleInterface *child = interface->child(i)) {
            found.append(child);
            collect(child, found);
        }
    }
}

// The text a control shows: a label's or a button's text, else its tool tip.
QString shownText(const QObject *object)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(object))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(object))
        text = button->text();
    // The tool tip counts only when there is no text, as on a button that shows a picture alone.
    if (text.isEmpty())
        if (const auto *widget = qobject_cast<const QWidget *>(object))
            text = widget->toolTip();
    // Accessible names come without the mnemonic mark, so "&New" has to become "New" before the
    // two can be compared.
    return text.remove(u'&');
}

} // namespace

// What a screen reader is told of each window, read offscreen through Qt's own
// accessibility interfaces, the ones its desktop bridge reads.
class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsAndControlsAreNamedAsShown_data();
    void windowsAndControlsAreNamedAsShown();

private:
    // Opened once, before the first row, and used by the spelling row's run.
    std::unique_ptr<platform::SpellChecker> checker;
};

void tst_Accessibility::initTestCase()
{
    checker = platform::openEnchantChecker(QLocale(u"en_US"_s));
}

void tst_Accessibility::windowsAndControlsAreNamedAsShown_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("role");
    // Controls with no visible text of their own, by code name, and the names they get.
    QTest::addColumn<Names>("plainNames");

    QTest::newRow("main window")
        << Maker([](TestServices &services) -> QWidget * { return new frmMain(services.bundle); })
        << u"Penwick - New Document"_s << int(QAccessible::Window)
        << Names{{u"txtNotepad"_s, u"Text"_s},
                                   {u"tbToolBar"_s, u"Toolbar"_s},
                                   {u"sbStatusBar"_s, u"Status Bar"_s}};
    QTest::newRow("calculator")
        << Maker([](TestServices &services) -> QWidget * { return new BasicCalc(services.messages); })
        << u"Tallybox"_s << int(QAccessible::Window)
        << Names{{u"CalcDisPlay"_s, u"Display"_s}};
    QTest::newRow("help window")
        << Maker([](TestServices &services) -> QWidget * {
               // Form_Load is called by hand, and before the test shows the window.
               auto *help = new Form1(services.shell);
               help->Form_Load();
               return help;
           })
        << u"Penwick Help"_s << int(QAccessible::Window) << Names{};
    QTest::newRow("About window")
        << Maker([](TestServices &services) -> QWidget * {
               auto *about = new frmAbout({services.shell, services.messages, services.registry,
                                           services.fileSearch, services.launcher},
                                          nullptr);
               about->Form_Load();
               return about;
           })
        << u"About Penwick"_s << int(QAccessible::Dialog)
        << Names{{u"Text1"_s, u"Contact address"_s}, {u"picIcon"_s, u"Penwick icon"_s}};
    // The maker captures the test object and dereferences its checker when it runs, so
    // initTestCase must have filled it by then.
    QTest::newRow("spelling dialog")
        << Maker([this](TestServices &) -> QWidget * {
               // The run is the dialog's child here, so it goes with the dialog.
               auto *run = new SpellingRun(u"A speling mistake."_s, *checker);
               // The search comes before the dialog is built, so the dialog starts from a run that
               // has already looked for its first word; it may take up to 5000 ms.
               run->findNext(QDeadlineTimer(5000));
               auto *dialog = new platform::SpellingDialog(*run);
               // destroyed is emitted from QObject's destructor, after the dialog's own destructor
               // has finished, so the run is still there for whatever that destructor does.
               connect(dialog, &QObject::destroyed, [run] { delete run; });
               return dialog;
           })
        << u"Spelling"_s << int(QAccessible::Dialog)
        << Names{{u"suggestions"_s, u"Suggestions:"_s},
                                   {u"notInDictionary"_s, u"Not in dictionary:"_s},
                                   {u"changeTo"_s, u"Change to:"_s}};
}

void tst_Accessibility::windowsAndControlsAreNamedAsShown()
{
    QFETCH(Maker, make);
    QFETCH(QString, title);
    QFETCH(int, role);
    QFETCH(Names, plainNames);

    // Declared before the window, so it is destroyed after it: the window was made with references
    // into these services.
    TestServices services;
    std::unique_ptr<QWidget> window(make(services));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(window.get());
    QVERIFY(interface);
    QCOMPARE(window->windowTitle(), title);
    // The title is checked twice, as the window's property and as the name a screen reader gets;
    // the second could differ if an accessible name were set.
    QCOMPARE(interface->text(QAccessible::Name), title);
    QCOMPARE(int(interface->role()), role);

    QList<QAccessibleInterface *> controls;
    collect(interface, controls);
    // With an empty tree the loop below would check nothing and pass.
    QVERIFY(controls.size() > 1);
    for (QAccessibleInterface *control : std::as_const(controls)) {
        QObject *object = control->object();
        // Some interfaces stand for parts of a widget and have no object behind them, hence no
        // code name to compare.
        if (!object)
            continue;
        const QString code = object->objectName();
        const QString told = control->text(QAccessible::Name);
        const QByteArray where = (code + u" of "_s + QString::fromLatin1(object->metaObject()->className())
                                  + u" is named \""_s + told + u'"')
                                     .toUtf8();
        // A code name may be told only where it is what the control shows ("New").
        QVERIFY2(code.isEmpty() || told != code || told == shownText(object), where.constData());
        // A label without text, such as one that shows a picture, is left out here; its name can
        // be listed in plainNames instead.
        if (const auto *label = qobject_cast<QLabel *>(object); label && !label->text().isEmpty())
            QVERIFY2(told == shownText(label), where.constData());
        // Whatever the keyboard reaches is named.
        if (const auto *widget = qobject_cast<QWidget *>(object);
            widget && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            QVERIFY2(!told.isEmpty(), where.constData());
    }

    // The key is looked up as an object name. The name is then read from the focus proxy where the
    // control has one, as that is the widget a screen reader meets when the focus arrives.
    for (auto named = plainNames.cbegin(); named != plainNames.cend(); ++named) {
        auto *control = window->findChild<QWidget *>(named.key());
        QVERIFY2(control, qPrintable(named.key()));
        QCOMPARE(name(exposed(control)), named.value());
    }
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
