#pragma once

#include <QPointer>
#include <QWidget>

// A window without an owner window, held by the object that opens it: it deletes itself
// when closed (Qt::WA_DeleteOnClose), after which the holder is empty, and a window
// still open when the holder goes is deleted with it.
template <typename Window>
class OwnedWindow
{
public:
    OwnedWindow() = default;
    OwnedWindow(const OwnedWindow &) = delete;
    OwnedWindow &operator=(const OwnedWindow &) = delete;
    ~OwnedWindow() { delete m_window.data(); }

    void reset(Window *window)
    {
        delete m_window.data();
        m_window = window;
    }
    Window *get() const { return m_window.data(); }
    Window *operator->() const { return m_window.data(); }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    QPointer<Window> m_window;
};
