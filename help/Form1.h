#pragma once

#include <QWidget>

class QLabel;

namespace platform {
class Shell;
}

// The help window: help is given by mail only, and the contact address is a link that
// starts a new mail. It is a small sizable tool window without an owner.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(platform::Shell &shell);

    void Form_Load();

    QLabel *lblemail;
    QLabel *Label1;

private slots:
    void lblemail_Click();

private:
    platform::Shell &shell;
};
