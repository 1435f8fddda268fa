// The File menu: New, Open, Close, Save, Save As, Print and Exit.

#include "frmMain.h"

#include "Services.h"
#include "TextBox.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"

using namespace Qt::StringLiterals;

namespace {

const QString openFilter =
    u"Text Files (*.txt)|*.txt|Batch Files (*.bat)|*.bat|Web Page (*.htm*)|*.htm*|All files (*.*)|*.*"_s;
const QString saveFilter = u"Text Files|*.txt*|Web Page|*.htm*|All Files|*.*|"_s;
const QString newDocumentCaption = u"Penwick - New Document"_s;
const QString captionPrefix = u"Penwick - "_s;

} // namespace

void frmMain::mnuFileNew_Click()
{
    txtNotepad->setText(QString());
    setWindowTitle(newDocumentCaption);
    // A later Save asks for a name rather than overwriting the file opened last.
    CurrentFileName.clear();
    documentFormat = {};
}

void frmMain::mnuFileClose_Click()
{
    txtNotepad->setText(QString());
    setWindowTitle(newDocumentCaption);
    CurrentFileName.clear();
    documentFormat = {};
}

void frmMain::mnuFileOpen_Click()
{
    cd1.CancelError = true;
    try {
        cd1.Filter = openFilter;
        cd1.FilterIndex = 1;
        cd1.ShowOpen();
        const platform::Document document = services.files.read(cd1.FileName);
        txtNotepad->setText(document.text);
        CurrentFileName = cd1.FileName;
        documentFormat = document.format;
        setWindowTitle(captionPrefix + CurrentFileName);
    } catch (const platform::Cancelled &) {
    } catch (const platform::Error &error) {
        // A file that cannot be read is told; the text and the caption stay.
        services.messages.show(error.message());
    }
}

void frmMain::mnuFileSave_Click()
{
    if (CurrentFileName.isEmpty()) {
        mnuFileSaveAs_Click();
        return;
    }
    // A failure is shown here, since the toolbar runs this under a guard that would
    // swallow it.
    try {
        writeDocument(CurrentFileName);
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

void frmMain::mnuFileSaveAs_Click()
{
    cd1.CancelError = true;
    try {
        cd1.Filter = saveFilter;
        cd1.ShowSave();
        writeDocument(cd1.FileName);
        // The file just written becomes the document's file, so Save goes on writing it.
        CurrentFileName = cd1.FileName;
        setWindowTitle(captionPrefix + CurrentFileName);
    } catch (const platform::Cancelled &) {
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

void frmMain::writeDocument(const QString &path)
{
    const platform::TextFormat written = services.files.write(path, txtNotepad->text(), documentFormat);
    if (written.encoding != documentFormat.encoding) {
        services.messages.show(u"Some characters of the text cannot be written in %1, so the file %2 was "
                               u"saved as UTF-8."_s.arg(platform::encodingName(documentFormat.encoding), path));
    }
    documentFormat = written;
}

void frmMain::mnuFilePrint_Click()
{
    try {
        services.printer.print(txtNotepad->text());
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

void frmMain::mnuFileExit_Click()
{
    services.process.exitNow();
}
