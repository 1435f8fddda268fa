#pragma once

#include <QDialog>

class Line;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class FileSearch;
class Launcher;
class MessageBox;
class Registry;
class Shell;
} // namespace platform

// What the About window reaches outside itself.
struct AboutServices
{
    platform::Shell &shell;
    platform::MessageBox &messages;
    platform::Registry &registry;
    platform::FileSearch &fileSearch;
    platform::Launcher &launcher;
};

// The About window: icon, title, version, description, the contact address and the
// website as links, OK, and System Info..., which starts the system-information program.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(const AboutServices &services, QWidget *owner);

    void Form_Load();

    /// Starts the system-information program where the registry names one; otherwise,
    /// and on any failure on the way, tells that it is unavailable.
    void StartSysInfo();
    /// Reads the value `SubKeyRef` of the key `KeyName` below `KeyRoot` into `KeyVal`:
    /// true when the key opened and the value was read whole (a value of a type other
    /// than text or number leaves `KeyVal` as it was); false, with `KeyVal` empty,
    /// otherwise. Throws Error for a value that fills the whole buffer without an end.
    bool GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    QLineEdit *Text1;
    QLabel *picIcon;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;
    QLabel *lblurl;
    QLabel *lblDescription;
    QLabel *lblTitle;
    Line *Line1[2];
    QLabel *lblVersion;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblurl_Click();
    void Text1_Click();

private:
    AboutServices services;
};
