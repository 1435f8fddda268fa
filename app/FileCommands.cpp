// The File menu: New, Open, Close, Save, Save As, Print and Exit.

#include "frmMain.h"

#include "BusyCursor.h"
#include "Services.h"
#include "textarea/TextBox.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"

using namespace Qt::StringLiterals;

namespace {

// The file types: each translated description followed by its pattern.
QString openFilter()
{
    return frmMain::tr("Text Files (*.txt)") + u"|*.txt|"_s + frmMain::tr("Batch Files (*.bat)") + u"|*.bat|"_s
           + frmMain::tr("Web Page (*.htm*)") + u"|*.htm*|"_s + frmMain::tr("All files (*.*)") + u"|*.*"_s;
}
QString saveFilter()
{
    return frmMain::tr("Text Files") + u"|*.txt*|"_s + frmMain::tr("Web Page") + u"|*.htm*|"_s
           + frmMain::tr("All Files") + u"|*.*|"_s;
}
const char *const newDocumentCaption = QT_TRANSLATE_NOOP("frmMain", "Penwick - New Document");
//: The main window's caption; %1 is the path of the document's file.
const char *const documentCaption = QT_TRANSLATE_NOOP("frmMain", "Penwick - %1");

// The caption for the document at `path`. The toolkit takes "[*]" in a caption as the
// place of its unsaved-changes mark and drops it; doubled, it shows as it stands.
QString documentCaptionFor(const QString &path)
{
    return frmMain::tr(documentCaption).arg(QString(path).replace(u"[*]"_s, u"[*][*]"_s));
}

} // namespace

void frmMain::mnuFileNew_Click()
{
    txtNotepad->setText(QString());
    setWindowTitle(tr(newDocumentCaption));
    // A later Save asks for a name rather than overwriting the file opened last.
    CurrentFileName.clear();
    documentFormat = {};
}

void frmMain::mnuFileClose_Click()
{
    // Close is New: no file is read, written or closed.
    mnuFileNew_Click();
}

void frmMain::mnuFileOpen_Click()
{
    cd1.CancelError = true;
    try {
        cd1.Filter = openFilter();
        cd1.FilterIndex = 1;
        cd1.ShowOpen();
        {
            const BusyCursor busy;
            const platform::Document document = services.files.read(cd1.FileName);
            txtNotepad->setText(document.text);
            documentFormat = document.format;
        }
        CurrentFileName = cd1.FileName;
        setWindowTitle(documentCaptionFor(CurrentFileName));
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
        cd1.Filter = saveFilter();
        cd1.ShowSave();
        writeDocument(cd1.FileName);
        // The file just written becomes the document's file, so Save goes on writing it.
        CurrentFileName = cd1.FileName;
        setWindowTitle(documentCaptionFor(CurrentFileName));
    } catch (const platform::Cancelled &) {
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

void frmMain::writeDocument(const QString &path)
{
    const platform::TextFormat written = [&] {
        const BusyCursor busy;
        return services.files.write(path, txtNotepad->text(), documentFormat);
    }();
    if (written.encoding != documentFormat.encoding) {
        services.messages.show(tr("Some characters of the text cannot be written in %1, so the file %2 was "
                                  "saved as UTF-8.").arg(platform::encodingName(documentFormat.encoding), path));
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
