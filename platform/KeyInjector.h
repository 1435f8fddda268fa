#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// One key press: the key, the modifiers held with it and the text it types.
struct KeyStroke
{
    int key = 0; // a Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;

    bool operator==(const KeyStroke &) const = default;
};

/// The key presses of a text in the keystroke notation: "^" Ctrl, "+" Shift and "%" Alt
/// hold for the next key or for a group in parentheses, "~" is Enter, a name in braces
/// is a special key ("{DEL}", "{ENTER}", "{F5}") and a single character in braces is that
/// character ("{+}", "{{}"). Throws Error for a text that is not valid notation.
QList<KeyStroke> parseKeys(const QString &keys);

/// The key presses that type `text` as it stands: no character is notation.
QList<KeyStroke> literalKeys(const QString &text);

// Types keys into whichever widget has the keyboard focus when the event loop
// gets to them, as if the user pressed them.
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;
    /// Queues the keys of `keys` in the keystroke notation and returns at once;
    /// throws Error, typing nothing, when the notation is not valid.
    virtual void typeKeys(const QString &keys) = 0;
    /// Queues `text` to be typed literally and returns at once.
    virtual void typeText(const QString &text) = 0;
};

// Delivers the keys as key events to the application's focus widget. An injected key
// never runs a shortcut: it is for the focus widget's own handling, so a menu item
// that injects its own shortcut key cannot run itself again.
class QtKeyInjector : public QObject, public KeyInjector
{
    Q_OBJECT

public:
    explicit QtKeyInjector(QObject *parent = nullptr);

    void typeKeys(const QString &keys) override;
    void typeText(const QString &text) override;

    /// How many injections are queued and not yet delivered.
    qsizetype pending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void post(QList<KeyStroke> strokes);
    void deliver(const QList<KeyStroke> &strokes);

    qsizetype m_pending = 0;
    bool claimShortcut = false;
};

} // namespace platform
