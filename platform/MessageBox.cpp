#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

int run(const QString &text, const QString &title, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, QApplication::activeWindow());
    box.setObjectName(u"MessageBox"_s);
    box.setDefaultButton(defaultButton);
    // Messages are plain text: a file name that looks like markup shows as it is.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

} // namespace

void QtMessageBox::show(const QString &text, const QString &title)
{
    run(text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBox::ask(const QString &text, const QString &title)
{
    // The questions are about overwriting: Enter alone does not say Yes.
    return run(text, title, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace platform
