/*
 * Checks two ways of turning text into key presses, a notation with modifiers and named keys and a
 * literal form, and their delivery to the focused widget. The parsing tests call parseKeys and
 * literalKeys directly. The delivery tests queue keys through the injector and then let the event
 * loop run, because nothing is typed before that. For them init builds an active window with two
 * editors and a Ctrl+X shortcut, so that a key reaching an editor can be told from one that
 * triggers the shortcut.
 */
#include "platform/Error.h"
#include "platform/KeyInjector.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using platform::KeyStroke;

Q_DECLARE_METATYPE(QList<platform::KeyStroke>)

namespace {

KeyStroke key(int code, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    return {code, modifiers, text};
}

// The key code is that of the upper-case character while the text keeps its case: 'a' gives code
// 65 with the text "a", and no Shift.
KeyStroke typed(char16_t character)
{
    return {int(QChar::toUpper(char32_t(character))), {}, QString(QChar(character))};
}

} // namespace

class tst_KeyInjector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notationBecomesKeyPresses_data();
    void notationBecomesKeyPresses();
    void invalidNotationIsRefused_data();
    void invalidNotationIsRefused();
    void literalTextTakesNoCharacterAsNotation();

    void keysGoWhereTheFocusIsWhenTheyAreDelivered();
    void anInjectedKeyNeverRunsAShortcut();
    void literalTextTypesEveryCharacter();
    void invalidNotationQueuesNothing();

private:
    std::unique_ptr<QWidget> window;
    // These three belong to the window through Qt's parent ownership, so they are valid only from
    // init to cleanup.
    QPlainTextEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QAction *cut = nullptr;
    std::unique_ptr<platform::QtKeyInjector> injector;
};

void tst_KeyInjector::init()
{
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    first = new QPlainTextEdit(window.get());
    second = new QLineEdit(window.get());
    layout->addWidget(first);
    layout->addWidget(second);
    // A window shortcut on the very key that is injected.
    cut = new QAction(u"Cut"_s, window.get());
    cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    window->addAction(cut);
    window->show();
    window->activateWindow();
    // A widget gets the focus only in the active window, so both waits must succeed before a test
    // sends keys.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    injector = std::make_unique<platform::QtKeyInjector>();
}

void tst_KeyInjector::cleanup()
{
    // The injector goes before the window, so it does not outlive the widgets it types into.
    injector.reset();
    window.reset();
}

void tst_KeyInjector::notationBecomesKeyPresses_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<KeyStroke>>("expected");
    const auto ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl with a letter") << u"^X"_s << QList{key(Qt::Key_X, ctrl)};
    QTest::newRow("a named key") << u"{DEL}"_s << QList{key(Qt::Key_Delete)};
    QTest::newRow("names ignore letter case") << u"{del}{Enter}{F12}"_s
                                              << QList{key(Qt::Key_Delete), key(Qt::Key_Return, {}, u"\r"_s),
                                                       key(Qt::Key_F12)};
    QTest::newRow("plain characters") << u"a1 "_s << QList{typed(u'a'), typed(u'1'), typed(u' ')};
    QTest::newRow("Shift types the capital") << u"+a"_s << QList{key(Qt::Key_A, Qt::ShiftModifier, u"A"_s)};
    QTest::newRow("modifiers combine") << u"^%{TAB}"_s << QList{key(Qt::Key_Tab, ctrl | Qt::AltModifier)};
    // Ctrl covers both a and c, and the closing parenthesis ends it, so v is a plain key.
    QTest::newRow("a group holds the modifier throughout")
        << u"^(ac)v"_s << QList{key(Qt::Key_A, ctrl), key(Qt::Key_C, ctrl), typed(u'v')};
    QTest::newRow("tilde is Enter") << u"~"_s << QList{key(Qt::Key_Return, {}, u"\r"_s)};
    // Seven groups of three characters give one plain key each; in {{} and {}} the middle
    // character is the brace that is meant.
    QTest::newRow("braces quote one character")
        << u"{+}{^}{%}{~}{(}{{}{}}"_s
        << QList{typed(u'+'), typed(u'^'), typed(u'%'), typed(u'~'), typed(u'('), typed(u'{'), typed(u'}')};
    QTest::newRow("empty") << QString() << QList<KeyStroke>();
}

void tst_KeyInjector::notationBecomesKeyPresses()
{
    QFETCH(QString, keys);
    QFETCH(QList<KeyStroke>, expected);
    QCOMPARE(platform::parseKeys(keys), expected);
}

void tst_KeyInjector::invalidNotationIsRefused_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("unknown name") << u"{NOSUCHKEY}"_s;
    QTest::newRow("unclosed brace") << u"{DEL"_s;
    QTest::newRow("empty braces") << u"{}"_s;
    QTest::newRow("lone closing brace") << u"a}"_s;
    QTest::newRow("modifier with no key") << u"a^"_s;
    QTest::newRow("unclosed group") << u"^(ab"_s;
    QTest::newRow("lone closing parenthesis") << u"a)"_s;
}

void tst_KeyInjector::invalidNotationIsRefused()
{
    QFETCH(QString, keys);
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::parseKeys(keys));
}

void tst_KeyInjector::literalTextTakesNoCharacterAsNotation()
{
    QCOMPARE(platform::literalKeys(u"^+%~{}()"_s),
             (QList{typed(u'^'), typed(u'+'), typed(u'%'), typed(u'~'), typed(u'{'), typed(u'}'), typed(u'('),
                    typed(u')')}));
    // \r\n is one Enter, and a lone \n or \r is one too, so the four letters come with three
    // Enters.
    const KeyStroke enter = key(Qt::Key_Return, {}, u"\r"_s);
    QCOMPARE(platform::literalKeys(u"a\r\nb\nc\rd"_s),
             (QList{typed(u'a'), enter, typed(u'b'), enter, typed(u'c'), enter, typed(u'd')}));
}

void tst_KeyInjector::keysGoWhereTheFocusIsWhenTheyAreDelivered()
{
    injector->typeText(u"ab"_s);
    // Nothing is typed before the event loop runs; by then the focus has moved.
    QCOMPARE(injector->pending(), 1);
    QCOMPARE(first->toPlainText(), QString());
    second->setFocus();
    QTRY_COMPARE(second->text(), u"ab"_s);
    QCOMPARE(first->toPlainText(), QString());
    QCOMPARE(injector->pending(), 0);

    // {BS} removes the b, then +c types a capital C, which leaves aC.
    injector->typeKeys(u"{BS}+c"_s);
    QTRY_COMPARE(second->text(), u"aC"_s);
}

void tst_KeyInjector::anInjectedKeyNeverRunsAShortcut()
{
    QSignalSpy shortcut(cut, &QAction::triggered);
    first->setPlainText(u"abc def"_s);
    QTextCursor cursor = first->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    first->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();

    // A read-only editor does not claim Ctrl+X: pressed by the user, it runs the shortcut.
    first->setReadOnly(true);
    QTest::keyClick(first, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(shortcut.count(), 1);

    // Injected, it reaches the editor and no shortcut; Ctrl+C still copies.
    injector->typeKeys(u"^X^C"_s);
    // The keys of one call arrive in order, so once ^C has filled the clipboard, ^X has been
    // handled as well and the checks below can rely on it.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"abc"_s);
    QCOMPARE(first->toPlainText(), u"abc def"_s);
    QCOMPARE(shortcut.count(), 1);

    first->setReadOnly(false);
    QGuiApplication::clipboard()->clear();
    // In the writable editor the same key cuts the selected abc and leaves " def"; the count is
    // still the 1 from the user's key press.
    injector->typeKeys(u"^X"_s);
    QTRY_COMPARE(first->toPlainText(), u" def"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"abc"_s);
    QCOMPARE(shortcut.count(), 1);
}

void tst_KeyInjector::literalTextTypesEveryCharacter()
{
    // Right-to-left marks and characters outside the basic plane have no key of
    // their own; they arrive all the same.
    const QString text = u"5\u200F/3 +^%~{x} \U0001F600\t!"_s;
    injector->typeText(text);
    QTRY_COMPARE(first->toPlainText(), text);

    first->clear();
    first->setReadOnly(true);
    injector->typeText(text);
    // A read-only editor shows no text to wait for, so the empty queue is the sign that delivery
    // is over.
    QTRY_COMPARE(injector->pending(), 0);
    QCOMPARE(first->toPlainText(), QString());
}

void tst_KeyInjector::invalidNotationQueuesNothing()
{
    // The notation is checked as a whole before anything is queued, so the valid ab in front of
    // the unknown name must not be typed either. The c that later stands alone confirms it.
    QVERIFY_THROWS_EXCEPTION(platform::Error, injector->typeKeys(u"ab{NOSUCHKEY}"_s));
    QCOMPARE(injector->pending(), 0);
    injector->typeKeys(u"c"_s);
    QTRY_COMPARE(first->toPlainText(), u"c"_s);
}

QTEST_MAIN(tst_KeyInjector)
#include "tst_keyinjector.moc"
