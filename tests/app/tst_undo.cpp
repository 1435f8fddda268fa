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
// each is one step of the text area's undo, so the text it replaced is never lost.
class tst_Undo : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aWholeTextReplacementIsUndoneAndRedone_data();
    void aWholeTextReplacementIsUndoneAndRedone();
    void undoingAnOpenLeavesTheFileAndTheCaption();

private:
    QWidget *editor() const { return window->txtNotepad->inputWidget(); }
    void trigger(const QString &item) { window->menuItem(item)->trigger(); }
    QString writeFile(const QString &name, const QByteArray &bytes);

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

void tst_Undo::aWholeTextReplacementIsUndoneAndRedone_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("earlierFile"); // opened first, when not empty; else typed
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

void tst_Undo::undoingAnOpenLeavesTheFileAndTheCaption()
{
    // Undo takes back the text alone: the document stays the file opened last.
    const QString path = writeFile(u"opened.txt"_s, "opened\n");
    QTest::keyClicks(editor(), u"before"_s);
    services->dialogs.choose(path);
    trigger(u"mnuFileOpen"_s);
    const QString caption = window->windowTitle();
    QCOMPARE(window->CurrentFileName, path);

    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->txtNotepad->text(), u"before"_s);
    QCOMPARE(window->CurrentFileName, path);
    QCOMPARE(window->windowTitle(), caption);

    trigger(u"mnuFileNew"_s);
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->txtNotepad->text(), u"before"_s);
    QVERIFY(window->CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(), u"Penwick - New Document"_s);
}

QTEST_MAIN(tst_Undo)
#include "tst_undo.moc"
