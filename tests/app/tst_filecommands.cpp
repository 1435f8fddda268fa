/*
 * Checks File menu commands by comparing the bytes on disk, the caption, the remembered file name
 * and the recorded messages after menu items are triggered. A test writes a file, scripts the
 * answer of the next dialog or question, triggers the item and then reads back what happened. The
 * scripted services come from the window fixture; `shown` and `asked` grow during a test, so a
 * check on their size also proves that nothing else popped up. Window and folder are made anew
 * before a test or data row and torn down after it, so no test depends on what another one left
 * behind.
 */
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"
#include "platform/Printer.h"
#include "TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// The File menu on a real window offscreen, over real files in a temporary folder.
class tst_FileCommands : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test runs the slot ending in `_data` first and then calls the slot of the same name once
    // per row. The two names must therefore stay in step when one is renamed.
    void openThenSaveLeavesTheFileByteForByte_data();
    void openThenSaveLeavesTheFileByteForByte();
    void typedBreaksTakeTheStyleOfTheFileOpened_data();
    void typedBreaksTakeTheStyleOfTheFileOpened();
    void newAndCloseForgetTheFileAndTouchNone_data();
    void newAndCloseForgetTheFileAndTouchNone();
    void saveWithoutAFileAsksAndTheNewFileIsAdopted();
    void saveAsThenSaveWritesTheNewFile();
    void theCaptionShowsThePathAsItStands();
    void cancelChangesNothing();
    void dialogsKeepTheirPropertiesFromOneUseToTheNext();
    void anUnreadableFileIsToldAndChangesNothing();
    void aFailedSaveIsToldAndKeepsTheOldFileAndTheText();
    void aFileChangedSinceItWasOpenedIsOverwrittenOnlyWhenTheUserSaysSo();
    void aFileDeletedSinceItWasOpenedIsWrittenAgainWithoutAQuestion();
    void aLinkPutInThePlaceOfTheFileIsNamedInTheQuestion();
    void textTheEncodingCannotHoldIsSavedAsUtf8AndTold();
    void unpairedSurrogatesAreToldWhereTheFileCannotHoldThem();
    void printSendsTheWholeTextAsOneJob();
    void printWithoutAPrinterIsTold();
    void exitEndsTheProgramWithoutSavingSettings();

private:
    QString path(const QString &name) const { return folder->filePath(name); }
    // The item's handler runs inside this call, dialogs and questions included. Answers must be
    // scripted before it, and results can be checked right after it.
    void trigger(const char *item) { window->menuItem(QString::fromLatin1(item))->trigger(); }
    void open(const QString &file);
    static QString settingsFile();

    // Held by pointer so that `init` can put a fresh folder in place for the next test; destroying
    // the old one deletes its files.
    std::unique_ptr<QTemporaryDir> folder;
};

// Lets Qt work out where the settings of this user would be stored. Building the QSettings object
// only computes the name; as no value is set, it does not create the file whose absence the exit
// test checks.
QString tst_FileCommands::settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Penwick"_s, u"Penwick"_s).fileName();
}

// Runs before each data row too, so names such as doc.txt can be used again without finding an
// earlier row's file. A failed QVERIFY here keeps the test itself from running.
void tst_FileCommands::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(startWindow());
}

// The window goes first, so that it is closed while the folder holding its open file still exists.
void tst_FileCommands::cleanup()
{
    closeWindow();
    folder.reset();
}

// The choice is queued before the item is triggered, because the open dialog is answered during
// the trigger. The queued path goes in as it is, which lets a test name a missing file or a folder
// as well.
void tst_FileCommands::open(const QString &file)
{
    services->dialogs.choose(file);
    trigger("mnuFileOpen");
}

void tst_FileCommands::openThenSaveLeavesTheFileByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // a null text is not compared

    QTest::newRow("empty file") << QByteArray() << u""_s;
    // Shows the same empty text as the row above but must save as two bytes instead of none. The
    // text alone cannot tell the two apart, so the final line end has to be remembered beside it.
    QTest::newRow("only a line end") << "\r\n"_ba << u""_s;
    QTest::newRow("CR LF with final line end") << "one\r\ntwo\r\n"_ba << u"one\r\ntwo"_s;
    QTest::newRow("CR LF without final line end") << "one\r\ntwo"_ba << u"one\r\ntwo"_s;
    QTest::newRow("LF with final line end") << "one\ntwo\n"_ba << u"one\r\ntwo"_s;
    QTest::newRow("LF without final line end") << "one\ntwo"_ba << u"one\r\ntwo"_s;
    QTest::newRow("CR line ends") << "one\rtwo\r"_ba << u"one\r\ntwo"_s;
    // Only the last line end is held back from the text: of three breaks, two stay visible as CR
    // LF and the third returns on saving.
    QTest::newRow("blank lines at the end") << "one\n\n\n"_ba << u"one\r\n\r\n"_s;
    // The literals are split before the letter e because a hex escape takes every hex digit that
    // follows: \x9Fe would be read as one escape. The same split appears wherever a letter from a
    // to f follows an escape.
    QTest::newRow("UTF-8 without mark") << "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n"_ba
                                        << u"Grüße 日本 😀"_s;
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n"_ba << u"Grüße\r\nzwei"_s;
    const QString wide = u"Grüße 😀\r\nzwei"_s;
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Builds both byte orders by hand, one UTF-16 unit at a time: ü, U+00FC, becomes FC 00 in `le`
    // and 00 FC in `be`. The emoji is two units, a surrogate pair, and so four bytes. The CR LF is
    // added to the bytes only, since the text shown leaves out the final line end.
    for (const QChar c : wide + u"\r\n"_s) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16 LE") << le << wide;
    QTest::newRow("UTF-16 BE") << be << wide;
    // Holds 128 bytes, so index 32 is byte 0xA0. That is where `mid(32)` below starts, leaving the
    // first 32 characters to be spelled out.
    QByteArray high;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high += char(byte);
    // 0x80..0x9F as the WHATWG table has them, the five unassigned bytes as C1 controls;
    // 0xA0..0xFF are Latin-1.
    const QString highText = u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ"_s
        + QString::fromLatin1(high.mid(32));
    QTest::newRow("Windows-1252, every byte from 0x80 to 0xFF") << high + "\r\n" << highText;
    QTest::newRow("Windows-1252 text") << "caf\xE9 \x80 5\r\n"_ba << u"café € 5"_s;
    // These bytes carry no mark and would also be letters in Windows-1252, yet they must show as
    // Cyrillic. The row fails if high bytes are simply taken as Windows-1252, as they are in the
    // row above.
    QTest::newRow("windows-1251 text")
        << "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xCA\xE0\xEA \xE4\xE5\xEB\xE0?\r\n"_ba
        << u"Привет, мир! Как дела?"_s;
    // The length 14 is given because the array would otherwise end at the NUL after the first
    // letter. It counts the final LF, so it must change with the literal.
    QTest::newRow("NUL and other control characters")
        << QByteArray("a\0b\x01\x07\x08\tc\x0B\x0C\x1B\x7F" "d\n", 14) << u"a"_s + QChar(0) + u"b\x01\x07\x08\tc\x0B\x0C\x1B\x7F" "d"_s;
    QTest::newRow("no-break space and line separator")
        << "a\xC2\xA0" "b\xE2\x80\xA8" "c\n"_ba << u"a\u00A0b\u2028c"_s;

    // Each line end as it was, kept by the text area.
    QTest::newRow("UTF-16 without a mark, read as bytes")
        << QByteArray("a\0\r\0\n\0", 6) << u"a"_s + QChar(0) + u"\r\n"_s + QChar(0) + u"\r\n"_s + QChar(0);
    // Uses an executable as a sample of binary content. Its text is left uncompared; the row only
    // asks that opening and saving twice gives back the same bytes.
    QFile program(u"/usr/bin/true"_s);
    QTest::newRow("a program") << (program.open(QIODevice::ReadOnly) ? program.readAll() : "<missing>"_ba)
                               << QString();
    // The final line end in another style than the first one's.
    QTest::newRow("mixed line ends") << "a\nb\r\nc\rd\r\n"_ba << u"a\r\nb\r\nc\r\nd"_s;
    QTest::newRow("PNG signature") << "\x89PNG\r\n\x1A\n"_ba << QString();
}

// A row passes only if the encoding, the byte order mark, the style of the line ends and the
// presence of a final one all survive, since bytes are compared and not text.
void tst_FileCommands::openThenSaveLeavesTheFileByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString file = path(u"doc.txt"_s);
    writeFile(file, bytes);

    open(file);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + file);
    QCOMPARE(window->CurrentFileName, file);
    if (!text.isNull())
        QCOMPARE(window->txtNotepad->text(), text);

    // Saved twice: nothing grows, nothing changes.
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(file), bytes);
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(file), bytes);
    QCOMPARE(services->messages.shown.size(), 0);
    // The one dialog is that of Open. Both saves went to the remembered file without asking.
    QCOMPARE(services->dialogs.shown.size(), 1);
}

void tst_FileCommands::typedBreaksTakeTheStyleOfTheFileOpened_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    // The break typed after "one" and the final line end are separate matters: the first takes the
    // file's style, the second is written only if the file had one. Hence the last row saves
    // "one\r\nnew" with nothing after it.
    QTest::newRow("LF") << "one\n"_ba << "one\nnew\n"_ba;
    QTest::newRow("CR") << "one\r"_ba << "one\rnew\r"_ba;
    QTest::newRow("CR LF") << "one\r\n"_ba << "one\r\nnew\r\n"_ba;
    QTest::newRow("no line end: a new document's CR LF") << "one"_ba << "one\r\nnew"_ba;
}

void tst_FileCommands::typedBreaksTakeTheStyleOfTheFileOpened()
{
    QFETCH(QByteArray, bytes);
    const QString file = path(u"doc.txt"_s);
    writeFile(file, bytes);
    open(file);

    window->txtNotepad->setFocus();
    // Puts the caret at the end of the text, which is after "one" in all rows because a final line
    // end is not part of the text. Without it the typed line could land before the existing one.
    window->txtNotepad->setSelStart(window->txtNotepad->textLength());
    QTest::keyClick(window->txtNotepad->inputWidget(), Qt::Key_Return);
    QTest::keyClicks(window->txtNotepad->inputWidget(), u"new"_s);
    trigger("mnuFileSave");
    QTEST(bytesOf(file), "saved");
}

void tst_FileCommands::newAndCloseForgetTheFileAndTouchNone_data()
{
    // The name is a QByteArray so that `constData()` can be passed straight to `trigger`, which
    // takes a C string.
    QTest::addColumn<QByteArray>("item");
    QTest::newRow("New") << "mnuFileNew"_ba;
    QTest::newRow("Close") << "mnuFileClose"_ba;
}

void tst_FileCommands::newAndCloseForgetTheFileAndTouchNone()
{
    QFETCH(QByteArray, item);
    const QString file = path(u"opened.txt"_s);
    writeFile(file, "old\n"_ba);
    open(file);
    // The edit makes the check on the file meaningful: had New or Close saved it, the file would
    // no longer read "old".
    window->txtNotepad->setText(u"changed"_s);

    trigger(item.constData());
    QCOMPARE(window->txtNotepad->text(), QString());
    QCOMPARE(window->windowTitle(), u"Penwick - New Document"_s);
    QVERIFY(window->CurrentFileName.isEmpty());
    QCOMPARE(bytesOf(file), "old\n"_ba);

    // The next Save asks for a name, and writes a new document: CR LF, final CR LF,
    // not the LF style of the file opened before.
    window->txtNotepad->setText(u"x\r\ny"_s);
    services->dialogs.choose(path(u"new.txt"_s));
    trigger("mnuFileSave");
    QCOMPARE(services->dialogs.shown.last().kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(bytesOf(path(u"new.txt"_s)), "x\r\ny\r\n"_ba);
    QCOMPARE(bytesOf(file), "old\n"_ba);
}

void tst_FileCommands::saveWithoutAFileAsksAndTheNewFileIsAdopted()
{
    // An empty new document saves as exactly CR LF.
    const QString file = path(u"empty.txt"_s);
    services->dialogs.choose(file);
    trigger("mnuFileSave");
    // The count stays at one to the end of the test, which shows that the second Save reused the
    // name chosen here.
    QCOMPARE(services->dialogs.shown.size(), 1);
    QCOMPARE(services->dialogs.shown[0].kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(bytesOf(file), "\r\n"_ba);
    QCOMPARE(window->CurrentFileName, file);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + file);

    // Typed text, and Save now writes the same file without asking.
    window->txtNotepad->setFocus();
    QTest::keyClicks(window->txtNotepad->inputWidget(), u"first"_s);
    QTest::keyClick(window->txtNotepad->inputWidget(), Qt::Key_Return);
    QTest::keyClicks(window->txtNotepad->inputWidget(), u"second"_s);
    trigger("mnuFileSave");
    QCOMPARE(services->dialogs.shown.size(), 1);
    QCOMPARE(bytesOf(file), "first\r\nsecond\r\n"_ba);
}

void tst_FileCommands::saveAsThenSaveWritesTheNewFile()
{
    const QString first = path(u"first.txt"_s);
    const QString second = path(u"second.txt"_s);
    // Neither the LF style nor the missing final line end is what a new document would get, so the
    // copy shows whether the format travelled along with Save As.
    writeFile(first, "one\ntwo"_ba);
    open(first);

    services->dialogs.choose(second);
    trigger("mnuFileSaveAs");
    QCOMPARE(window->CurrentFileName, second);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + second);
    // The copy keeps the document's format: LF, no final line end.
    QCOMPARE(bytesOf(second), "one\ntwo"_ba);

    // Replacing the whole text does not reset the format: "three" is still saved without a final
    // line end.
    window->txtNotepad->setText(u"three"_s);
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(second), "three"_ba);
    QCOMPARE(bytesOf(first), "one\ntwo"_ba);

    // Choosing an existing file overwrites it without a question.
    services->dialogs.choose(first);
    trigger("mnuFileSaveAs");
    QCOMPARE(bytesOf(first), "three"_ba);
    QCOMPARE(services->messages.shown.size(), 0);
}

void tst_FileCommands::theCaptionShowsThePathAsItStands()
{
    // "[*]" is a character sequence like any other in a file name.
    const QString opened = path(u"notes [*].txt"_s);
    const QString saved = path(u"[*][*] copy.txt"_s);
    writeFile(opened, "one"_ba);
    open(opened);
    QCOMPARE(window->CurrentFileName, opened);
    // Reads the title from the native window and not from the widget. QWidget returns the caption
    // as it was set, but treats [*] as a placeholder for the modified mark on its way to the
    // window: one [*] vanishes and a doubled one shrinks to one. The two file names cover these
    // two cases.
    QCOMPARE(window->windowHandle()->title(), u"Penwick - "_s + opened);

    services->dialogs.choose(saved);
    trigger("mnuFileSaveAs");
    QCOMPARE(bytesOf(saved), "one"_ba);
    QCOMPARE(window->windowHandle()->title(), u"Penwick - "_s + saved);
}

void tst_FileCommands::cancelChangesNothing()
{
    const QString file = path(u"kept.txt"_s);
    writeFile(file, "kept\r\n"_ba);
    open(file);
    window->txtNotepad->setText(u"edited"_s);

    // One Cancel is queued per dialog, just before the item that opens it.
    services->dialogs.cancel();
    trigger("mnuFileOpen");
    services->dialogs.cancel();
    trigger("mnuFileSaveAs");
    QCOMPARE(window->txtNotepad->text(), u"edited"_s);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + file);
    QCOMPARE(window->CurrentFileName, file);
    QCOMPARE(bytesOf(file), "kept\r\n"_ba);

    // Save with no file remembered: Cancel in its dialog writes nothing anywhere.
    trigger("mnuFileNew");
    services->dialogs.cancel();
    trigger("mnuFileSave");
    QCOMPARE(services->dialogs.shown.last().kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(window->windowTitle(), u"Penwick - New Document"_s);
    QCOMPARE(bytesOf(file), "kept\r\n"_ba);
    // The listing proves that no file appeared under any name, which comparing the contents of
    // kept.txt could not show.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{u"kept.txt"_s});
    QCOMPARE(services->messages.shown.size(), 0);
    QVERIFY(window->cd1.CancelError);
}

void tst_FileCommands::dialogsKeepTheirPropertiesFromOneUseToTheNext()
{
    const QString file = path(u"page.htm"_s);
    writeFile(file, "<p>\n"_ba);
    // The user picks the fourth file type in the open dialog.
    services->dialogs.answer([file](platform::CommonDialog &dialog) {
        // The values are set through the reference the program handed over, and they stay in its
        // dialog after it closes. The save dialog below is expected to show both.
        dialog.FileName = file;
        dialog.FilterIndex = 4;
        return true;
    });
    trigger("mnuFileOpen");
    services->dialogs.cancel();
    trigger("mnuFileSaveAs");

    const auto &shown = services->dialogs.shown;
    QCOMPARE(shown.size(), 2);
    const platform::CommonDialog &opened = shown[0].properties;
    QCOMPARE(opened.DialogTitle, u"Penwick"_s);
    QCOMPARE(opened.Filter, u"Text Files (*.txt)|*.txt|Batch Files (*.bat)|*.bat|Web Page (*.htm*)|*.htm*|"
                            u"All files (*.*)|*.*"_s);
    // The recorded properties are those the dialog opened with, so this is 1 although the answer
    // set 4 afterwards.
    QCOMPARE(opened.FilterIndex, 1);
    QVERIFY(opened.CancelError);

    // The save dialog proposes the file just opened and keeps the file type left by the
    // open dialog.
    const platform::CommonDialog &saved = shown[1].properties;
    QCOMPARE(saved.DialogTitle, u"Penwick"_s);
    QCOMPARE(saved.Filter, u"Text Files|*.txt*|Web Page|*.htm*|All Files|*.*|"_s);
    QCOMPARE(saved.FileName, file);
    QCOMPARE(saved.FilterIndex, 4);
}

void tst_FileCommands::anUnreadableFileIsToldAndChangesNothing()
{
    const QString file = path(u"kept.txt"_s);
    writeFile(file, "kept\n"_ba);
    open(file);
    window->txtNotepad->setText(u"edited"_s);

    // Two ways to fail: a path that does not exist, and the folder itself, which exists but cannot
    // be read as a file.
    for (const QString &bad : {path(u"missing.txt"_s), folder->path()}) {
        // Cleared on each pass so that the count of one below belongs to this path alone.
        services->messages.shown.clear();
        open(bad);
        QCOMPARE(services->messages.shown.size(), 1);
        QVERIFY2(services->messages.shown[0].text.contains(bad), qPrintable(services->messages.shown[0].text));
        QCOMPARE(services->messages.shown[0].title, u"Penwick"_s);
        // The busy cursor must be gone before the message appears, and the next line checks that
        // it has not come back after it.
        QVERIFY(!services->messages.shown[0].underBusyCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(window->txtNotepad->text(), u"edited"_s);
        QCOMPARE(window->windowTitle(), u"Penwick - "_s + file);
        QCOMPARE(window->CurrentFileName, file);
    }
    // The document's format stays that of the file still open: LF.
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(file), "edited\n"_ba);
}

void tst_FileCommands::aFailedSaveIsToldAndKeepsTheOldFileAndTheText()
{
    const QString file = path(u"old.txt"_s);
    writeFile(file, "old\r\n"_ba);
    open(file);
    // With its CR LF this text needs 202 bytes, far over the limit of 16 set below, while the old
    // content of 5 bytes fits.
    const QString longer(200, u'x');
    window->txtNotepad->setText(longer);
    {
        // As on a full disk: no file may grow past 16 bytes.
        const FileSizeLimit limit(16);
        trigger("mnuFileSave");
        services->dialogs.choose(path(u"other.txt"_s));
        trigger("mnuFileSaveAs");
    }
    const auto &shown = services->messages.shown;
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.contains(file) && shown[0].text.contains(u"left as it was"_s), qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.contains(path(u"other.txt"_s)), qPrintable(shown[1].text));
    QVERIFY(!shown[0].underBusyCursor && !shown[1].underBusyCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(bytesOf(file), "old\r\n"_ba);
    // A failed save under a new name must not leave a cut-off file behind.
    QVERIFY(!QFile::exists(path(u"other.txt"_s)));
    QCOMPARE(window->txtNotepad->text(), longer);
    // A failed Save As does not adopt the name it could not write.
    QCOMPARE(window->CurrentFileName, file);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + file);

    // The limit ended with the block above, so the same Save now succeeds. It goes to the old file
    // and still writes that file's CR LF.
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(file), longer.toLatin1() + "\r\n");
}

void tst_FileCommands::aFileChangedSinceItWasOpenedIsOverwrittenOnlyWhenTheUserSaysSo()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, "mine\n"_ba);
    open(file);
    window->txtNotepad->setText(u"my edit"_s);
    // Another program writes as many bytes meanwhile, a moment later.
    writeFile(file, "MINE\n"_ba);
    QFile changed(file);
    QVERIFY(changed.open(QIODevice::ReadWrite));
    // Both contents are 5 bytes long, so only the time can give the change away. It is moved by a
    // whole second because two quick writes may get the same time on a file system with coarse
    // stamps.
    QVERIFY(changed.setFileTime(changed.fileTime(QFileDevice::FileModificationTime).addSecs(1),
                                QFileDevice::FileModificationTime));
    changed.close();

    const QString question =
        u"The file %1 was changed by another program after it was opened. Overwrite it?"_s.arg(file);
    // A reference to the live list, so its size rises with each question and the later checks need
    // no new lookup.
    const auto &asked = services->messages.asked;
    services->messages.answers = {false};
    trigger("mnuFileSave");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, question);
    QCOMPARE(asked[0].title, u"Penwick"_s);
    QVERIFY(!asked[0].underBusyCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
    // No leaves the file and the text as they are.
    QCOMPARE(bytesOf(file), "MINE\n"_ba);
    QCOMPARE(window->txtNotepad->text(), u"my edit"_s);
    QCOMPARE(services->messages.shown.size(), 0);

    // The next Save asks again; Yes writes.
    services->messages.answers = {true};
    trigger("mnuFileSave");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].text, question);
    QCOMPARE(bytesOf(file), "my edit\n"_ba);

    // The file is now the one just written: no question.
    window->txtNotepad->setText(u"more"_s);
    trigger("mnuFileSave");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(bytesOf(file), "more\n"_ba);

    // Save As onto the same file asks as Save does; No keeps the file and adopts nothing.
    writeFile(file, "theirs again\n"_ba);
    services->dialogs.choose(file);
    trigger("mnuFileSaveAs");
    QCOMPARE(asked.size(), 3);
    QCOMPARE(bytesOf(file), "theirs again\n"_ba);
    // Onto another name it asks nothing.
    const QString copy = path(u"copy.txt"_s);
    services->dialogs.choose(copy);
    trigger("mnuFileSaveAs");
    QCOMPARE(asked.size(), 3);
    QCOMPARE(bytesOf(copy), "more\n"_ba);
    QCOMPARE(window->CurrentFileName, copy);
    QCOMPARE(bytesOf(file), "theirs again\n"_ba);
    QCOMPARE(services->messages.shown.size(), 0);
}

// With the file gone there is nothing of another program's to overwrite, so Save writes it again,
// in the LF style it had when opened.
void tst_FileCommands::aFileDeletedSinceItWasOpenedIsWrittenAgainWithoutAQuestion()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, "old\n"_ba);
    open(file);
    window->txtNotepad->setText(u"kept"_s);
    QVERIFY(QFile::remove(file));

    trigger("mnuFileSave");
    QCOMPARE(services->messages.asked.size(), 0);
    QCOMPARE(services->messages.shown.size(), 0);
    QCOMPARE(bytesOf(file), "kept\n"_ba);
}

void tst_FileCommands::aLinkPutInThePlaceOfTheFileIsNamedInTheQuestion()
{
    const QString file = path(u"doc.txt"_s);
    const QString elsewhere = path(u"elsewhere.txt"_s);
    writeFile(file, "mine\n"_ba);
    writeFile(elsewhere, "precious\n"_ba);
    open(file);
    window->txtNotepad->setText(u"my edit"_s);
    // Someone deletes the file and puts a link to another file in its place.
    QVERIFY(QFile::remove(file));
    // The first argument is the target and the second the name of the link. QFile::link does not
    // replace an existing file, so the removal above has to come first.
    QVERIFY(QFile::link(elsewhere, file));

    const auto &asked = services->messages.asked;
    services->messages.answers = {false};
    trigger("mnuFileSave");
    QCOMPARE(asked.size(), 1);
    // Both paths go into one `arg` call, so a percent sign with a digit in the first path is not
    // taken for a place to fill. The canonical path is compared because the temporary folder may
    // itself be reached through a link.
    QCOMPARE(asked[0].text, u"The file %1 was changed by another program after it was opened. It is now a link to %2, "
                            u"and that is the file that would be overwritten. Overwrite it?"_s
                                .arg(file, QFileInfo(elsewhere).canonicalFilePath()));
    QCOMPARE(bytesOf(elsewhere), "precious\n"_ba);
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(window->txtNotepad->text(), u"my edit"_s);

    // Told where it leads, the user lets the save go through the link.
    services->messages.answers = {true};
    trigger("mnuFileSave");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(bytesOf(elsewhere), "my edit\n"_ba);
    // Still a link after Yes: the save wrote into the target and did not put a plain file in the
    // link's place.
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(services->messages.shown.size(), 0);
}

void tst_FileCommands::textTheEncodingCannotHoldIsSavedAsUtf8AndTold()
{
    const QString file = path(u"latin.txt"_s);
    // The single byte E9 is not valid UTF-8 before a line feed, so the file is read as
    // Windows-1252. After the edit the same é is stored as C3 A9, because the whole file changes
    // its encoding and not just the new characters.
    writeFile(file, "caf\xE9\n"_ba);
    open(file);
    QCOMPARE(window->txtNotepad->text(), u"café"_s);
    window->txtNotepad->setText(u"café 日本"_s);

    trigger("mnuFileSave");
    QCOMPARE(bytesOf(file), "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n"_ba);
    QCOMPARE(services->messages.shown.size(), 1);
    const QString message = services->messages.shown[0].text;
    QVERIFY2(message.contains(u"Windows-1252"_s) && message.contains(u"UTF-8"_s) && message.contains(file),
             qPrintable(message));

    // The file is UTF-8 now: the next save says nothing.
    trigger("mnuFileSave");
    QCOMPARE(services->messages.shown.size(), 1);
}

void tst_FileCommands::unpairedSurrogatesAreToldWhereTheFileCannotHoldThem()
{
    // Half a surrogate pair between two plain letters, which shows that its neighbours come
    // through whole.
    const QString lone = u"a"_s + QChar(0xD800) + u"b"_s;
    // Returns a copy of the list as it is at the call. A text needed for longer is therefore
    // copied into `message`.
    const auto shown = [&] { return services->messages.shown; };

    // UTF-8 writes U+FFFD in their place, and says so.
    const QString utf8 = path(u"utf8.txt"_s);
    writeFile(utf8, "a\n"_ba);
    open(utf8);
    window->txtNotepad->setText(lone);
    // Collects what the text area really holds, which decides whether the next check can pass. A
    // kept surrogate D800 appears as ED A0 80; if it is missing, the check is marked as an
    // expected failure and the test ends there.
    QByteArray stored;
    window->txtNotepad->forEachStoredPiece([&](QByteArrayView piece) {
        stored += piece;
        return true;
    });
    trigger("mnuFileSave");
    if (stored != "a\xED\xA0\x80" "b"_ba)
        QEXPECT_FAIL("", "unpaired surrogates reach the file only from a text area that keeps them", Abort);
    QCOMPARE(bytesOf(utf8), "a\xEF\xBF\xBD" "b\n"_ba);
    QCOMPARE(shown().size(), 1);
    QString message = shown()[0].text;
    QVERIFY2(message.contains(utf8) && message.contains(u"unpaired surrogates"_s) && message.contains(u"U+FFFD"_s),
             qPrintable(message));

    // UTF-16 holds them as they are.
    const QString utf16 = path(u"utf16.txt"_s);
    // The length is needed for the NUL: FF FE is the mark and 61 00 the letter a. The saved file
    // below has 8 bytes, the mark and three units, with D800 stored as 00 D8.
    writeFile(utf16, QByteArray("\xFF\xFE" "a\0", 4));
    open(utf16);
    window->txtNotepad->setText(lone);
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(utf16), QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0", 8));
    // Still one message, the one from the UTF-8 file, so this save was silent.
    QCOMPARE(shown().size(), 1);

    // A code page cannot hold them either: one message tells both.
    const QString cyrillic = path(u"cyrillic.txt"_s);
    writeFile(cyrillic, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xCA\xE0\xEA \xE4\xE5\xEB\xE0?\r\n"_ba);
    open(cyrillic);
    QCOMPARE(window->txtNotepad->text(), u"Привет, мир! Как дела?"_s);
    // Both Cyrillic letters exist in windows-1251, so the surrogate alone forces the change to
    // UTF-8, where the letters become D0 81 and D0 B6.
    window->txtNotepad->setText(u"Ёж"_s + lone);
    trigger("mnuFileSave");
    QCOMPARE(bytesOf(cyrillic), "\xD0\x81\xD0\xB6" "a\xEF\xBF\xBD" "b\r\n"_ba);
    QCOMPARE(shown().size(), 2);
    message = shown()[1].text;
    QVERIFY2(message.contains(u"windows-1251"_s) && message.contains(u"U+FFFD"_s) && message.contains(cyrillic),
             qPrintable(message));
}

void tst_FileCommands::printSendsTheWholeTextAsOneJob()
{
    const QString pdf = path(u"printed.pdf"_s);
    platform::QtPrinter printer;
    // Sends the output to a file, so that the job can be read back without a real printer.
    printer.setPdfOutput(pdf);
    services->printer.device = &printer;
    window->txtNotepad->setText(u"Dear reader,\r\n\r\nthe whole text."_s);

    trigger("mnuFilePrint");
    QCOMPARE(services->printer.printed, QStringList{u"Dear reader,\r\n\r\nthe whole text."_s});
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // Also fails if pdftotext cannot be started, so the tool must be installed where the tests
    // run.
    QVERIFY(pdftotext.waitForFinished(30000));
    // pdftotext ends each page with a form feed; the single one at the end shows that the text
    // came out on one page.
    QCOMPARE(QString::fromUtf8(pdftotext.readAllStandardOutput()), u"Dear reader,\n\nthe whole text.\n\f"_s);
    QCOMPARE(services->messages.shown.size(), 0);
}

void tst_FileCommands::printWithoutAPrinterIsTold()
{
    // The real printer service; the test's CUPS address leads nowhere.
    platform::QtPrinter printer;
    services->printer.device = &printer;
    window->txtNotepad->setText(u"kept"_s);

    trigger("mnuFilePrint");
    QCOMPARE(services->messages.shown.size(), 1);
    QVERIFY2(services->messages.shown[0].text.contains(u"No printer is available"_s),
             qPrintable(services->messages.shown[0].text));
    // A print that fails must leave the document alone.
    QCOMPARE(window->txtNotepad->text(), u"kept"_s);
}

void tst_FileCommands::exitEndsTheProgramWithoutSavingSettings()
{
    window->txtNotepad->setText(u"unsaved"_s);
    trigger("mnuFileExit");
    // The request is counted by the test's process service and does not end the program, which is
    // why the checks after it can still run.
    QCOMPARE(services->process.exitRequests, 1);
    // No close and no unload handler ran: no settings written, nothing asked.
    QVERIFY(!QFile::exists(settingsFile()));
    QCOMPARE(services->messages.shown.size(), 0);
    QCOMPARE(services->dialogs.shown.size(), 0);
}

// Supplies `main` with an application object and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
