// The File menu: New, Open, Close, Save, Save As, Print and Exit.

#include "frmMain.h"

#include "BusyCursor.h"
#include "Services.h"
#include "textarea/TextBox.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"

#include <QFileInfo>

#include <optional>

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

// Whether two paths name the same place, written alike or not ("a/./b" and "a/b").
bool isSamePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString changedQuestion(const QString &path, const QString &leadsTo, const QString &linkOwner)
{
    //: %1 is the path of the document's file.
    QString question = frmMain::tr("The file %1 was changed by another program after it was opened.").arg(path);
    if (!leadsTo.isEmpty()) {
        //: Said of the document's file when a link now stands at its path; %1 is where the link leads.
        question += u' ' + frmMain::tr("It is now a link to %1, and that is the file that would be overwritten.")
                               .arg(leadsTo);
        if (!linkOwner.isEmpty()) {
            //: %1 is the name of the user who made the link.
            question += u' ' + frmMain::tr("The link belongs to another user, %1.").arg(linkOwner);
        }
    }
    return question + u' ' + frmMain::tr("Overwrite it?");
}

// The break that typed and pasted breaks take in a document of `style`.
QString lineBreakOf(platform::LineEnd style)
{
    switch (style) {
    case platform::LineEnd::Lf:
        return u"\n"_s;
    case platform::LineEnd::Cr:
        return u"\r"_s;
    case platform::LineEnd::CrLf:
        break;
    }
    return u"\r\n"_s;
}

} // namespace

void frmMain::mnuFileNew_Click()
{
    // A later Save asks for a name rather than overwriting the file opened last; Undo
    // brings that file back with its text.
    const auto document = std::make_shared<DocumentFile>();
    txtNotepad->setText(QString(), documentState(document));
    setDocumentFile(document, {});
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
        // What an interrupted save of the file left is settled before it is read.
        services.files.settleInterruptedSaves(services.messages, cd1.FileName);
        const BusyCursor busy;
        const platform::OpenedDocument opened = services.files.read(cd1.FileName);
        const platform::Document &document = opened.document;
        const auto file = std::make_shared<DocumentFile>();
        txtNotepad->loadStoredText(document.stored, document.from, document.length,
                                   lineBreakOf(document.format.lineEnd), document.scan, documentState(file));
        setDocumentFile(file, {cd1.FileName, document.format, opened.identity});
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
        if (const auto saved = writeDocument(CurrentFileName))
            setDocumentFile(documentFile, {CurrentFileName, saved->format, saved->identity});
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
        // The file just written becomes the document's file, so Save goes on writing it.
        if (const auto saved = writeDocument(cd1.FileName))
            setDocumentFile(documentFile, {cd1.FileName, saved->format, saved->identity});
    } catch (const platform::Cancelled &) {
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

// Writes the text to `path`; false when the user chose not to. The document's own file
// is overwritten without a question only while it is still the file that was read or
// last written: one that another program changed or put there meanwhile is asked about.
std::optional<platform::SavedDocument> frmMain::writeDocument(const QString &path)
{
    std::optional<platform::FileIdentity> expected;
    if (!CurrentFileName.isEmpty() && documentFile->identity.exists && isSamePath(path, CurrentFileName))
        expected = documentFile->identity;
    const platform::StoredPieces text = [this](const std::function<bool(QByteArrayView)> &put) {
        return txtNotepad->forEachStoredPiece(put);
    };
    // What an interrupted save of the file left is settled before it is written again.
    services.files.settleInterruptedSaves(services.messages, path);
    platform::SavedDocument saved;
    for (;;) {
        try {
            const BusyCursor busy;
            saved = services.files.write(path, text, documentFile->format, expected);
            break;
        } catch (const platform::FileChanged &changed) {
            if (!services.messages.ask(changedQuestion(path, changed.leadsTo(), changed.linkOwner())))
                return std::nullopt;
            // Yes is for what the user was told of; anything newer is asked about again.
            expected = changed.now();
        }
    }
    const platform::TextFormat &written = saved.format;
    QStringList told;
    if (written.encoding != documentFile->format.encoding) {
        told << tr("Some characters of the text cannot be written in %1, so the file %2 was "
                   "saved as UTF-8.").arg(platform::encodingName(documentFile->format), path);
    }
    if (saved.replaced) {
        told << tr("Some characters of the text are unpaired surrogates, which %1 cannot hold, so they were "
                   "written to the file %2 as U+FFFD, the replacement character.")
                    .arg(platform::encodingName(written), path);
    }
    if (!told.isEmpty())
        services.messages.show(told.join(u"\n\n"));
    return saved;
}

void frmMain::setDocumentFile(const std::shared_ptr<DocumentFile> &document, const DocumentFile &file)
{
    *document = file;
    documentFile = document;
    CurrentFileName = file.fileName;
    txtNotepad->setLineBreak(lineBreakOf(file.format.lineEnd));
    setWindowTitle(file.fileName.isEmpty() ? tr(newDocumentCaption) : documentCaptionFor(file.fileName));
}

QVariant frmMain::documentState(const std::shared_ptr<DocumentFile> &document)
{
    return QVariant::fromValue(document);
}

void frmMain::restoreDocumentFile(const QVariant &state)
{
    if (const auto document = state.value<std::shared_ptr<DocumentFile>>())
        setDocumentFile(document, DocumentFile(*document));
}

void frmMain::mnuFilePrint_Click()
{
    try {
        services.printer.print([this](const std::function<bool(QByteArrayView)> &put) {
            return txtNotepad->forEachStoredPiece(put);
        });
    } catch (const platform::Error &error) {
        services.messages.show(error.message());
    }
}

void frmMain::mnuFileExit_Click()
{
    services.process.exitNow();
}
