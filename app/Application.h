#pragma once

#include <QApplication>

#include <optional>

namespace platform {
class MessageBox;
}

// The application object. Its notify() is the last guard at the top of the event
// loop, the last resort behind the guards where Qt calls our handlers: an error that
// no handler caught is shown, and the program goes on.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    void setMessageBox(platform::MessageBox *messages) { m_messages = messages; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void followDesktopColorScheme(std::optional<bool> prefersDark);

    platform::MessageBox *m_messages = nullptr;
    bool darkPaletteSet = false;
};
