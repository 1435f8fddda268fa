#include "Form1.h"

#include "Link.h"
#include "Module2.h"
#include "platform/AccessibleWindow.h"
#include "platform/Twips.h"
#include "platform/WindowLook.h"

#include <QLabel>

using namespace Qt::StringLiterals;

Form1::Form1(platform::Shell &shell) : QWidget(nullptr), shell(shell)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(tr("Penwick Help"));
    platform::exposeAsWindow(this);
    // A tool window: narrow title bar, a close button only, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Qt leaves tool windows out of the quit-on-last-window rule; this one counts, so
    // the program keeps running while it is open and ends when it closes last.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);

    const platform::Twips twips = platform::Twips::forScreen();
    resize(twips.toPixels(QSizeF(4680, 1260)));

    // No layout: on a resize the labels keep their places and sizes.
    lblemail = new QLabel(Module2::ContactAddress, this);
    lblemail->setObjectName(u"lblemail"_s);
    lblemail->setGeometry(twips.toPixels(960, 480, 2655, 495));
    lblemail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblemail->setFont(platform::classicFont(9.75));
    connect(Link::make(lblemail), &Link::Click, this, &Form1::lblemail_Click);

    Label1 = new QLabel(tr("Sorry, but the only way to get help is to e-mail me!"), this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setGeometry(twips.toPixels(120, 120, 4455, 615));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    // Its box reaches down over the address; the pointer and clicks go through it to
    // the link below.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Form1::Form_Load()
{
    lblemail->setText(Module2::ContactAddress + u"?subject=penwick"_s);
    lblemail->setText(Module2::ContactAddress);
    fitFontToWidth(lblemail, lblemail->text());
}

void Form1::lblemail_Click()
{
    Module2::SendMail(shell);
}
