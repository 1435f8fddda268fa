#include "frmAbout.h"

#include "Line.h"
#include "Link.h"
#include "Module2.h"
#include "PaletteRule.h"
#include "platform/Error.h"
#include "platform/FileSearch.h"
#include "platform/LastGuard.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Twips.h"
#include "platform/WindowFrame.h"
#include "platform/WindowLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

const QString appTitle = u"Penwick"_s;

// Where the system-information program is recorded: first its command, then the
// folder that holds it.
const QString sysInfoKey = u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"_s;
const QString sysInfoValue = u"PATH"_s;
const QString sysInfoFolderKey = u"SOFTWARE\\Microsoft\\Shared Tools Location"_s;
const QString sysInfoFolderValue = u"MSINFO"_s;
const QString sysInfoFile = u"\\MSINFO32.EXE"_s;

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect place)
{
    auto *control = new QLabel(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    control->setWordWrap(true);
    return control;
}

void setTextColor(QWidget *control, QColor color)
{
    followPalette(control, [color](QPalette &own, const QPalette &inherited) {
        own.setColor(QPalette::WindowText, readableColor(inherited, color, QPalette::WindowText));
    });
}

} // namespace

frmAbout::frmAbout(const AboutServices &services, QWidget *owner)
    : QDialog(owner), services(services)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(tr("About Penwick"));
    // A fixed dialog frame: a title bar with a close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(platform::applicationIcon());

    const platform::Twips twips = platform::Twips::forScreen();
    setFixedSize(twips.toPixels(QSizeF(5865, 3630)));

    Text1 = new QLineEdit(Module2::ContactAddress, this);
    Text1->setObjectName(u"Text1"_s);
    // The address is the box's text; what it is, the box does not show.
    Text1->setAccessibleName(tr("Contact address"));
    Text1->setGeometry(twips.toPixels(360, 2640, 1815, 255));
    Text1->setFrame(false);
    Text1->setReadOnly(true);
    Text1->setTextMargins(0, 0, 0, 0);
    Text1->setFont(platform::classicFont(8.25));
    // The box is drawn in the desktop's button face, whichever that is now.
    followPalette(Text1, [](QPalette &own, const QPalette &inherited) {
        const QColor buttonFace = inherited.color(QPalette::Button);
        own.setColor(QPalette::Base, buttonFace);
        own.setColor(QPalette::Window, buttonFace);
    });
    fitFontToWidth(Text1, Text1->text());
    Text1->setCursorPosition(0);
    // Each handler Qt calls runs under the last guard, so no error unwinds through Qt's frames.
    connect(Link::make(Text1), &Link::Click, this,
            platform::guarded(services.messages, [this] { Text1_Click(); }));

    // The picture box sizes itself to the 32 x 32 icon inside its sunken border.
    picIcon = new QLabel(this);
    picIcon->setObjectName(u"picIcon"_s);
    picIcon->setAccessibleName(tr("Penwick icon"));
    picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon->setLineWidth(2);
    picIcon->setAutoFillBackground(true);
    {
        QPalette palette = picIcon->palette();
        palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        picIcon->setPalette(palette);
    }
    picIcon->setPixmap(QIcon(u":/icons/penwick.svg"_s).pixmap(QSize(32, 32)));
    picIcon->move(twips.toPixels(240), twips.toPixels(240));
    picIcon->adjustSize();

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setGeometry(twips.toPixels(4245, 2625, 1467, 345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, platform::guarded(services.messages, [this] { cmdOK_Click(); }));

    cmdSysInfo = new QPushButton(tr("&System Info..."), this);
    cmdSysInfo->setObjectName(u"cmdSysInfo"_s);
    cmdSysInfo->setGeometry(twips.toPixels(4260, 3075, 1452, 345));
    connect(cmdSysInfo, &QPushButton::clicked, this,
            platform::guarded(services.messages, [this] { cmdSysInfo_Click(); }));

    lblurl = label(this, "lblurl", tr("Click here to go to the penwick website"),
                   twips.toPixels(360, 3000, 2775, 255));
    lblurl->setWordWrap(false);
    lblurl->setFont(platform::classicFont(8.25));
    fitFontToWidth(lblurl, lblurl->text());
    connect(Link::make(lblurl), &Link::Click, this,
            platform::guarded(services.messages, [this] { lblurl_Click(); }));

    lblDescription = label(this, "lblDescription",
                           tr("Penwick is a small, fast editor for plain-text files, with a "
                              "calculator, a word count and a spell check. It is free: you "
                              "may give it to anyone free of charge. Made by the Penwick "
                              "developers."),
                           twips.toPixels(1080, 1080, 4095, 1170));
    setTextColor(lblDescription, Qt::black);

    lblTitle = label(this, "lblTitle", u"Penwick "_s, twips.toPixels(1050, 240, 4092, 480));
    setTextColor(lblTitle, Qt::black);

    // The separator: a grey line with a white one just below it.
    Line1[1] = new Line(this, twips.toPixels(225), twips.toPixels(5657), twips.toPixels(2430), 1,
                        QColor(0x80, 0x80, 0x80));
    Line1[1]->setObjectName(u"Line1(1)"_s);
    Line1[0] = new Line(this, twips.toPixels(240), twips.toPixels(5657), twips.toPixels(2445), 2,
                        QColor(0xFF, 0xFF, 0xFF));
    Line1[0]->setObjectName(u"Line1(0)"_s);

    lblVersion = label(this, "lblVersion", tr("Version 2.00"), twips.toPixels(1050, 780, 4092, 225));

    // OK first, so it has the focus when the window opens; the links after the buttons.
    setTabOrder(cmdOK, cmdSysInfo);
    setTabOrder(cmdSysInfo, Text1);
    setTabOrder(Text1, lblurl);
    cmdOK->setFocus();
}

void frmAbout::Form_Load()
{
    lblTitle->setText(appTitle);
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // OK is the cancel button too: Esc clicks it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::showEvent(QShowEvent *event)
{
    // Centred over the owner, frame and all. The own frame is not known before the
    // window is mapped, so it counts as thick as the owner's. Where window places are
    // not known (Wayland), the compositor puts it near its owner.
    if (const QWidget *owner = parentWidget(); owner && !event->spontaneous() && platform::windowPlacesKnown()) {
        const QRect ownerFrame = owner->frameGeometry();
        const QRect ownerClient = owner->geometry();
        const QMargins decoration(ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
                                  ownerFrame.right() - ownerClient.right(),
                                  ownerFrame.bottom() - ownerClient.bottom());
        QRect frame = QRect(QPoint(), size()).marginsAdded(decoration);
        frame.moveCenter(ownerFrame.center());
        setGeometry(QRect(frame.topLeft() + QPoint(decoration.left(), decoration.top()), size()));
    }
    QDialog::showEvent(event);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::lblurl_Click()
{
    Module2::OpenWebsite(services.shell);
}

void frmAbout::Text1_Click()
{
    Module2::SendMail(services.shell);
}

void frmAbout::StartSysInfo()
{
    using platform::Registry;
    // Every failure on the way, an error included, ends in the one message below.
    try {
        QString path;
        if (GetKeyValue(Registry::HKEY_LOCAL_MACHINE, sysInfoKey, sysInfoValue, path)) {
            // The recorded command is used as it stands.
            services.launcher.start(path);
            return;
        }
        if (GetKeyValue(Registry::HKEY_LOCAL_MACHINE, sysInfoFolderKey, sysInfoFolderValue, path)
            && services.fileSearch.fileExists(path + sysInfoFile)) {
            path += sysInfoFile;
            services.launcher.start(path);
            return;
        }
    } catch (const std::exception &) {
    }
    services.messages.show(tr("System Information Is Unavailable At This Time"));
}

bool frmAbout::GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    using platform::Registry;
    Registry &registry = services.registry;

    Registry::Key key = 0;
    if (registry.openKey(KeyRoot, KeyName.toLocal8Bit(), 0, Registry::keyAccess, key) != Registry::success) {
        KeyVal.clear();
        return false;
    }
    // The key is closed however the lookup ends, an error included.
    const auto close = qScopeGuard([&] { platform::swallowErrors([&] { registry.closeKey(key); }); });

    QByteArray buffer(1024, '\0');
    quint32 size = quint32(buffer.size());
    quint32 type = 0;
    if (registry.queryValue(key, SubKeyRef.toLocal8Bit(), type, buffer.data(), size) != Registry::success) {
        KeyVal.clear();
        return false;
    }
    const qsizetype end = buffer.indexOf('\0');
    if (end < 0)
        throw platform::Error(tr("The registry value \"%1\" has no end.").arg(SubKeyRef));

    switch (type) {
    case Registry::REG_SZ:
        KeyVal = QString::fromLocal8Bit(buffer.first(end));
        break;
    case Registry::REG_DWORD:
        KeyVal = QString::number(qFromLittleEndian<quint32>(buffer.constData()));
        break;
    default:
        break;
    }
    return true;
}
