#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// New, Open, Close and Check spelling replace the whole text from within the program:
// each is one step of the text area's undo, so the text it replaced is never lost, and
// the file it belongs to comes back with it.
class tst_Undo : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aWholeTextReplacementIsUndoneAndRedone_data();
    void aWholeTextReplacementIsUndoneAndRedone();
    void undoAndRedoBringBackTheDocumentSaveWrites_data();
    void undoAndRedoBringBackTheDocumentSaveWrites();
    void theFileBroughtBackIsTheOneLastSavedAndStaysGuarded();

private:
    QWidget *editor() const { return window->txtNotepad->inputWidget(); }
    void trigger(const QString &item) { window->menuItem(item)->trigger(); }
    QString writeFile(const QString &name, const QByteArray &bytes);
    static QByteArray bytesOf(const QString &path);

    std::unique_ptr<QTemporaryDir> folder;
};

void tst_Undo::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(startWindow(Wait::Active));
    QVERIFY(focusText());
}

void tst_Undo::cleanup()
{
    // The window goes first: resetting the folder deletes the files it has opened.
    closeWindow();
    folder.reset();
}

QString tst_Undo::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = folder->filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray tst_Undo::bytesOf(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : "<unreadable>"_ba;
}

void tst_Undo::aWholeTextReplacementIsUndoneAndRedone_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("earlierFile"); // opened first, when not empty; else typed
    // Line breaks read back as CR LF and one break at the end is dropped: the file
    // "opened\r\nfile\r\n" gives "opened\r\nfile".
    QTest::addColumn<QString>("after");
    // Typed: "typed words" on two lines; the spelling stand-in gives back "checked\r".
    QTest::newRow("New") << u"mnuFileNew"_s << QByteArray() << QString();
    QTest::newRow("Close") << u"mnuFileClose"_s << QByteArray() << QString();
    QTest::newRow("Open") << u"mnuFileOpen"_s << QByteArray() << u"opened\r\nfile"_s;
    QTest::newRow("Check spelling") << u"mnuEditSpell"_s << QByteArray() << u"checked"_s;
    QTest::newRow("New after an open") << u"mnuFileNew"_s << "first\nfile\n"_ba << QString();
    QTest::newRow("Open after an open") << u"mnuFileOpen"_s << "first\nfile\n"_ba << u"opened\r\nfile"_s;
}

void tst_Undo::aWholeTextReplacementIsUndoneAndRedone()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, earlierFile);
    QFETCH(QString, after);
    TextBox &text = *window->txtNotepad;
    QString earlier = u"typed\r\nwords"_s;
    if (earlierFile.isEmpty()) {
        QTest::keyClicks(editor(), u"typed"_s);
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::keyClicks(editor(), u"words"_s);
    } else {
        services->dialogs.choose(writeFile(u"first.txt"_s, earlierFile));
        trigger(u"mnuFileOpen"_s);
        earlier = u"first\r\nfile"_s;
    }
    QCOMPARE(text.text(), earlier);

    services->dialogs.choose(writeFile(u"opened.txt"_s, "opened\r\nfile\r\n"));
    services->spelling.selection = u"checked\r"_s;
    trigger(command);
    QCOMPARE(text.text(), after);
    QVERIFY(services->messages.shown.isEmpty());

    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text.text(), earlier);
    QTest::keyClick(editor(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(text.text(), after);
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(text.text(), after);

    // The text that came back is not selected: the caret stands after it, and it edits
    // on as any other.
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text.selLength(), 0);
    QCOMPARE(text.selStart(), text.textLength());
    QTest::keyClicks(editor(), u"!"_s);
    QCOMPARE(text.text(), earlier + u"!"_s);
}

void tst_Undo::undoAndRedoBringBackTheDocumentSaveWrites_data()
{
    QTest::addColumn<bool>("fromFile");   // the earlier document: first.txt opened, or typed text
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("redo");       // undone, then redone
    QTest::addColumn<QString>("savedTo"); // the file Save writes; saved.txt is asked for
    QTest::addColumn<QByteArray>("bytes");
    // first.txt is "first\nfile\n", other.txt "other\r\ntext"; "+", a break and "-" are
    // typed before Save, the break in the style of the document brought back.
    QTest::newRow("New undone: the typed text is untitled again")
        << false << u"mnuFileNew"_s << false << u"saved.txt"_s << "typed\r\nwords+\r\n-\r\n"_ba;
    QTest::newRow("New redone") << false << u"mnuFileNew"_s << true << u"saved.txt"_s << "+\r\n-\r\n"_ba;
    QTest::newRow("Close undone: the file again, in its format")
        << true << u"mnuFileClose"_s << false << u"first.txt"_s << "first\nfile+\n-\n"_ba;
    QTest::newRow("Close redone: a new document's format")
        << true << u"mnuFileClose"_s << true << u"saved.txt"_s << "+\r\n-\r\n"_ba;
    QTest::newRow("Open undone over typed text")
        << false << u"mnuFileOpen"_s << false << u"saved.txt"_s << "typed\r\nwords+\r\n-\r\n"_ba;
    QTest::newRow("Open undone over an opened file")
        << true << u"mnuFileOpen"_s << false << u"first.txt"_s << "first\nfile+\n-\n"_ba;
    QTest::newRow("Open redone") << true << u"mnuFileOpen"_s << true << u"other.txt"_s << "other\r\ntext+\r\n-"_ba;
    QTest::newRow("Check spelling undone: the file stays")
        << true << u"mnuEditSpell"_s << false << u"first.txt"_s << "first\nfile+\n-\n"_ba;
    QTest::newRow("Check spelling redone") << true << u"mnuEditSpell"_s << true << u"first.txt"_s << "checked+\n-\n"_ba;
}

void tst_Undo::undoAndRedoBringBackTheDocumentSaveWrites()
{
    QFETCH(bool, fromFile);
    QFETCH(QString, command);
    QFETCH(bool, redo);
    QFETCH(QString, savedTo);
    QFETCH(QByteArray, bytes);
    TextBox &text = *window->txtNotepad;
    const QByteArray firstBytes = "first\nfile\n"_ba, otherBytes = "other\r\ntext"_ba;
    const QString first = writeFile(u"first.txt"_s, firstBytes);
    const QString other = writeFile(u"other.txt"_s, otherBytes);
    if (fromFile) {
        services->dialogs.choose(first);
        trigger(u"mnuFileOpen"_s);
    } else {
        QTest::keyClicks(editor(), u"typed"_s);
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::keyClicks(editor(), u"words"_s);
    }
    if (command == u"mnuFileOpen"_s)
        services->dialogs.choose(other);
    services->spelling.selection = u"checked\r"_s;
    trigger(command);

    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    if (redo)
        QTest::keyClick(editor(), Qt::Key_Y, Qt::ControlModifier);
    const QString path = savedTo == u"saved.txt"_s ? QString() : folder->filePath(savedTo);
    QCOMPARE(window->CurrentFileName, path);
    QCOMPARE(window->windowTitle(), path.isEmpty() ? u"Penwick - New Document"_s : u"Penwick - "_s + path);
    // Nothing is selected: the caret stands after the text that came back.
    QCOMPARE(text.selLength(), 0);
    QCOMPARE(text.selStart(), text.textLength());

    QTest::keyClicks(editor(), u"+"_s);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), u"-"_s);
    const qsizetype dialogs = services->dialogs.shown.size();
    services->dialogs.choose(folder->filePath(u"saved.txt"_s));
    trigger(u"mnuFileSave"_s);
    QCOMPARE(services->dialogs.shown.size() - dialogs, path.isEmpty() ? 1 : 0);
    QCOMPARE(bytesOf(folder->filePath(savedTo)), bytes);
    if (savedTo != u"first.txt"_s)
        QCOMPARE(bytesOf(first), firstBytes);
    if (savedTo != u"other.txt"_s)
        QCOMPARE(bytesOf(other), otherBytes);
    QVERIFY(services->messages.asked.isEmpty());
    QVERIFY(services->messages.shown.isEmpty());
}

// A save changes the document shown, wherever undo takes it later; a file changed on
// disk meanwhile is still asked about.
void tst_Undo::theFileBroughtBackIsTheOneLastSavedAndStaysGuarded()
{
    const QString first = writeFile(u"first.txt"_s, "first\n"_ba);
    const QString other = writeFile(u"other.txt"_s, "other\n"_ba);
    services->dialogs.choose(first);
    trigger(u"mnuFileOpen"_s);
    window->txtNotepad->setSelStart(window->txtNotepad->textLength());
    QTest::keyClicks(editor(), u" saved"_s);
    trigger(u"mnuFileSave"_s);
    services->dialogs.choose(other);
    trigger(u"mnuFileOpen"_s);

    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(editor(), u" again"_s);
    trigger(u"mnuFileSave"_s);
    QVERIFY(services->messages.asked.isEmpty()); // the file is as this program last wrote it
    QCOMPARE(bytesOf(first), "first saved again\n"_ba);

    // Save As renames the document: undo and redo of its Open bring back the new name.
    const QString copy = folder->filePath(u"copy.txt"_s);
    services->dialogs.choose(copy);
    trigger(u"mnuFileSaveAs"_s);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->txtNotepad->text(), QString());
    QVERIFY(window->CurrentFileName.isEmpty());
    QTest::keyClick(editor(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(window->txtNotepad->text(), u"first"_s);
    QCOMPARE(window->CurrentFileName, copy);
    QCOMPARE(window->windowTitle(), u"Penwick - "_s + copy);

    // Another program writes the file: Save asks, and No leaves it.
    QFile changed(copy);
    QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(changed.write("theirs\n"), 7);
    changed.close();
    services->messages.answers = {false};
    trigger(u"mnuFileSave"_s);
    QCOMPARE(services->messages.asked.size(), 1);
    QCOMPARE(bytesOf(copy), "first saved again\ntheirs\n"_ba);
    QCOMPARE(bytesOf(first), "first saved again\n"_ba);
    QCOMPARE(bytesOf(other), "other\n"_ba);
}

QTEST_MAIN(tst_Undo)
#include "tst_undo.moc"
