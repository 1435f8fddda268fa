#include "KeyInjector.h"

#include "Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

Error invalidNotation(const QString &keys)
{
    return Error(QCoreApplication::translate("platform::KeyInjector",
                                             "The keys \"%1\" cannot be typed: the keystroke text is not valid.")
                     .arg(keys));
}

// The key presses of the named keys, by their upper-case names.
const QHash<QString, KeyStroke> &namedKeys()
{
    static const QHash<QString, KeyStroke> keys = [] {
        QHash<QString, KeyStroke> k;
        const auto add = [&k](std::initializer_list<const char *> names, int key, const QString &text = {}) {
            for (const char *name : names)
                k.insert(QString::fromLatin1(name), KeyStroke{key, {}, text});
        };
        add({"BACKSPACE", "BS", "BKSP"}, Qt::Key_Backspace);
        add({"BREAK"}, Qt::Key_Pause);
        add({"CAPSLOCK"}, Qt::Key_CapsLock);
        add({"DELETE", "DEL"}, Qt::Key_Delete);
        add({"DOWN"}, Qt::Key_Down);
        add({"END"}, Qt::Key_End);
        add({"ENTER"}, Qt::Key_Return, u"\r"_s);
        add({"ESC"}, Qt::Key_Escape);
        add({"HELP"}, Qt::Key_Help);
        add({"HOME"}, Qt::Key_Home);
        add({"INSERT", "INS"}, Qt::Key_Insert);
        add({"LEFT"}, Qt::Key_Left);
        add({"NUMLOCK"}, Qt::Key_NumLock);
        add({"PGDN"}, Qt::Key_PageDown);
        add({"PGUP"}, Qt::Key_PageUp);
        add({"PRTSC"}, Qt::Key_Print);
        add({"RIGHT"}, Qt::Key_Right);
        add({"SCROLLLOCK"}, Qt::Key_ScrollLock);
        add({"TAB"}, Qt::Key_Tab, u"\t"_s);
        add({"UP"}, Qt::Key_Up);
        for (int n = 1; n <= 16; ++n)
            k.insert(u"F%1"_s.arg(n), KeyStroke{Qt::Key_F1 + n - 1, {}, {}});
        return k;
    }();
    return keys;
}

// The press of one character. A character that no key event can carry (a control or
// format character, or one outside the basic plane) gets key 0: it is delivered as
// committed input-method text instead.
KeyStroke characterStroke(char32_t character)
{
    const QString text = QString::fromUcs4(&character, 1);
    if (character == U'\t')
        return {Qt::Key_Tab, {}, text};
    const bool typeable = text.size() == 1 && text.front().isPrint();
    return {typeable ? int(QChar::toUpper(character)) : 0, {}, text};
}

class Parser
{
public:
    explicit Parser(const QString &keys) : m_keys(keys) {}

    QList<KeyStroke> parse()
    {
        QList<KeyStroke> strokes = sequence(false);
        if (m_at != m_keys.size())
            throw invalidNotation(m_keys); // a ")" without its "("
        return strokes;
    }

private:
    // Keys up to the end of the text or, inside a group, up to its ")".
    QList<KeyStroke> sequence(bool inGroup)
    {
        QList<KeyStroke> strokes;
        while (m_at < m_keys.size()) {
            if (m_keys[m_at] == QLatin1Char(')')) {
                if (!inGroup)
                    throw invalidNotation(m_keys);
                return strokes;
            }
            strokes += item();
        }
        if (inGroup)
            throw invalidNotation(m_keys); // a "(" without its ")"
        return strokes;
    }

    // One key or one group, with the modifiers written before it.
    QList<KeyStroke> item()
    {
        Qt::KeyboardModifiers modifiers;
        for (; m_at < m_keys.size(); ++m_at) {
            const QChar c = m_keys[m_at];
            if (c == QLatin1Char('^'))
                modifiers |= Qt::ControlModifier;
            else if (c == QLatin1Char('+'))
                modifiers |= Qt::ShiftModifier;
            else if (c == QLatin1Char('%'))
                modifiers |= Qt::AltModifier;
            else
                break;
        }
        if (m_at == m_keys.size())
            throw invalidNotation(m_keys); // modifiers with no key to hold them for

        QList<KeyStroke> strokes;
        const QChar c = m_keys[m_at];
        if (c == QLatin1Char('(')) {
            ++m_at;
            strokes = sequence(true);
            ++m_at; // the ")"
        } else if (c == QLatin1Char('{')) {
            strokes.append(braced());
        } else if (c == QLatin1Char('~')) {
            ++m_at;
            strokes.append(namedKeys().value(u"ENTER"_s));
        } else if (c == QLatin1Char('}') || c == QLatin1Char(')')) {
            throw invalidNotation(m_keys);
        } else {
            strokes.append(character());
        }
        for (KeyStroke &stroke : strokes)
            hold(stroke, modifiers);
        return strokes;
    }

    // "{NAME}" or "{c}" for one character, "}" included as "{}}".
    KeyStroke braced()
    {
        const qsizetype open = m_at;
        qsizetype close = -1;
        if (open + 1 < m_keys.size() && m_keys[open + 1] == QLatin1Char('}')) {
            if (open + 2 < m_keys.size() && m_keys[open + 2] == QLatin1Char('}'))
                close = open + 2;
        } else {
            close = m_keys.indexOf(QLatin1Char('}'), open + 1);
        }
        if (close < 0)
            throw invalidNotation(m_keys);
        const QString name = m_keys.mid(open + 1, close - open - 1);
        m_at = close + 1;
        const QList<uint> characters = name.toUcs4();
        if (characters.size() == 1)
            return characterStroke(characters.front());
        const auto named = namedKeys().constFind(name.toUpper());
        if (named == namedKeys().constEnd())
            throw invalidNotation(m_keys);
        return *named;
    }

    KeyStroke character()
    {
        char32_t character = m_keys[m_at].unicode();
        if (m_keys[m_at].isHighSurrogate() && m_at + 1 < m_keys.size() && m_keys[m_at + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(m_keys[m_at], m_keys[m_at + 1]);
            ++m_at;
        }
        ++m_at;
        return characterStroke(character);
    }

    // A key held with Ctrl or Alt types no text; with Shift a letter types its capital.
    static void hold(KeyStroke &stroke, Qt::KeyboardModifiers modifiers)
    {
        if (!modifiers)
            return;
        stroke.modifiers |= modifiers;
        if (stroke.key == 0)
            stroke.key = Qt::Key_unknown;
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
            stroke.text.clear();
        else
            stroke.text = stroke.text.toUpper();
    }

    const QString &m_keys;
    qsizetype m_at = 0;
};

} // namespace

QList<KeyStroke> parseKeys(const QString &keys)
{
    return Parser(keys).parse();
}

QList<KeyStroke> literalKeys(const QString &text)
{
    QList<KeyStroke> strokes;
    const QList<uint> characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t character = characters[i];
        if (character == U'\r' || character == U'\n') {
            // CR LF, a lone CR and a lone LF each start one new line.
            if (character == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n')
                ++i;
            strokes.append(namedKeys().value(u"ENTER"_s));
        } else {
            strokes.append(characterStroke(character));
        }
    }
    return strokes;
}

QtKeyInjector::QtKeyInjector(QObject *parent) : QObject(parent) {}

void QtKeyInjector::typeKeys(const QString &keys)
{
    post(parseKeys(keys));
}

void QtKeyInjector::typeText(const QString &text)
{
    post(literalKeys(text));
}

void QtKeyInjector::post(QList<KeyStroke> strokes)
{
    ++m_pending;
    QMetaObject::invokeMethod(
        this,
        [this, strokes = std::move(strokes)] {
            --m_pending;
            deliver(strokes);
        },
        Qt::QueuedConnection);
}

void QtKeyInjector::deliver(const QList<KeyStroke> &strokes)
{
    for (const KeyStroke &stroke : strokes) {
        // Each key goes where the focus is now: an earlier key may have moved it.
        const QPointer<QWidget> target = QApplication::focusWidget();
        if (!target)
            return; // with no focus, keys go nowhere, as on a keyboard

        if (stroke.key == 0) {
            // Only a widget that takes text input gets committed text: a read-only
            // text area refuses it as it refuses typed keys.
            if (target->testAttribute(Qt::WA_InputMethodEnabled)) {
                QInputMethodEvent commit;
                commit.setCommitString(stroke.text);
                QCoreApplication::sendEvent(target, &commit);
            }
            continue;
        }

        // A key press first asks the focus widget whether it claims the key, and a
        // key it does not claim would go on to the shortcuts. The injector claims it
        // on the widget's behalf, so the key press reaches the widget itself.
        target->installEventFilter(this);
        claimShortcut = true;
        QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, stroke.text);
        QCoreApplication::sendEvent(target, &press);
        claimShortcut = false;
        if (!target)
            continue;
        QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
        QCoreApplication::sendEvent(target, &release);
        if (target)
            target->removeEventFilter(this);
    }
}

bool QtKeyInjector::eventFilter(QObject *watched, QEvent *event)
{
    if (claimShortcut && event->type() == QEvent::ShortcutOverride) {
        claimShortcut = false;
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
