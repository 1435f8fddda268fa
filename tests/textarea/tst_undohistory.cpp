#include "textarea/engine/TextDocument.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using textarea::EditKind;
using textarea::TextDocument;

// What undo keeps beside the text: the document's state with its whole-text steps, and
// no more memory than its bound.
class tst_UndoHistory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TextDocument::setUndoMemoryBytes(TextDocument::defaultUndoMemoryBytes); }

    void aWholeTextStepKeepsTheStateWithTheText();
    void theOldestStepsGoFirstAndTheirBuffersAreFreed();
    void theLatestWholeTextStepStaysUnlessTheEditsAfterItAreTooMuch();

private:
    static QByteArray lines(char letter, qsizetype bytes);
    static int undoSteps(TextDocument &document);
};

QByteArray tst_UndoHistory::lines(char letter, qsizetype bytes)
{
    QByteArray text(bytes, letter);
    for (qsizetype i = 79; i < bytes; i += 80)
        text[i] = '\n';
    return text;
}

// Undoes every step there is, and counts them.
int tst_UndoHistory::undoSteps(TextDocument &document)
{
    int steps = 0;
    for (; document.canUndo(); ++steps)
        document.undo();
    return steps;
}

void tst_UndoHistory::aWholeTextStepKeepsTheStateWithTheText()
{
    TextDocument document;
    QSignalSpy restored(&document, &TextDocument::documentStateRestored);
    const auto last = [&] { return restored.last().at(0).toString(); };
    document.setDocumentState(u"untitled"_s);
    document.insert(0, u"typed"_s, EditKind::Typing);
    document.setText(QString(), u"new"_s);    // New: the text and the state
    document.setText(QString(), u"newer"_s);  // New again: no text changes, still a step
    document.load("opened\n"_ba, 0, -1, {}, u"file"_s);
    document.setText(u"checked"_s);           // a spelling check: the text alone
    QCOMPARE(document.documentState().toString(), u"file"_s);

    document.undo();
    QCOMPARE(document.storage().text(), u"opened\n"_s);
    QCOMPARE(restored.count(), 0);
    document.undo();
    QCOMPARE(document.storage().text(), QString());
    QCOMPARE(last(), u"newer"_s);
    document.undo();
    QCOMPARE(last(), u"new"_s);
    document.undo();
    QCOMPARE(document.storage().text(), u"typed"_s);
    QCOMPARE(last(), u"untitled"_s);
    QCOMPARE(document.documentState().toString(), u"untitled"_s);
    QCOMPARE(restored.count(), 3);

    // Typing brings back no state; redo brings each command's.
    document.undo();
    QCOMPARE(restored.count(), 3);
    document.redo();
    document.redo();
    QCOMPARE(last(), u"new"_s);
    document.redo();
    document.redo();
    QCOMPARE(last(), u"file"_s);
    QCOMPARE(document.documentState().toString(), u"file"_s);

    // A new edit ends redo, the states with it.
    document.undo();
    QCOMPARE(document.documentState().toString(), u"newer"_s);
    document.insert(0, u"x"_s, EditKind::Typing);
    QVERIFY(!document.canRedo());
    QCOMPARE(document.documentState().toString(), u"newer"_s);
}

// Eight texts loaded in a row, each in a buffer of its own: undo keeps the latest of
// them that fit in the bound, and lets go of the rest.
void tst_UndoHistory::theOldestStepsGoFirstAndTheirBuffersAreFreed()
{
    TextDocument::setUndoMemoryBytes(1 << 20);
    std::vector<QByteArray> files;
    TextDocument document;
    for (char letter = 'a'; letter < 'i'; ++letter) {
        files.push_back(lines(letter, 300000));
        document.load(files.back());
    }
    // Three earlier texts of 300,000 bytes fit in 1 MiB beside the one shown, four not.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(files[i].isDetached(), qPrintable(u"text %1 is still held"_s.arg(i)));
    for (int i = 4; i < 8; ++i)
        QVERIFY(!files[i].isDetached());
    QCOMPARE(undoSteps(document), 3);
    QCOMPARE(document.storage().text(), QString::fromLatin1(files[4]));

    // Large removals count as whole-text steps do.
    TextDocument edited;
    edited.setText(QString::fromLatin1(lines('a', 600000)));
    edited.remove(0, 600000);
    edited.insert(0, QString::fromLatin1(lines('b', 600000)));
    edited.remove(0, 600000);
    edited.insert(0, u"kept"_s, EditKind::Typing);
    QCOMPARE(undoSteps(edited), 3);
    QCOMPARE(edited.storage().size(), 0);
}

void tst_UndoHistory::theLatestWholeTextStepStaysUnlessTheEditsAfterItAreTooMuch()
{
    TextDocument::setUndoMemoryBytes(1 << 20);
    TextDocument document;
    const QByteArray large = lines('a', 3000000);
    document.load(large);
    document.setText(u"small"_s);
    document.insert(5, u"!"_s, EditKind::Typing);
    document.undo();
    document.undo();
    QCOMPARE(document.storage().byteSize(), large.size());
    QVERIFY(document.canUndo()); // and the load itself, which frees nothing

    // More than the bound taken in after it: the whole-text step goes too. The newest
    // step stays, and so does the one before it, which keeps nothing the text lacks.
    TextDocument edited;
    const QByteArray earlier = lines('c', 3000000);
    edited.load(earlier);
    edited.setText(u"small"_s);
    edited.insert(5, QString::fromLatin1(lines('b', 2000000)));
    QVERIFY(!earlier.isDetached());
    edited.remove(5, 2000000);
    QVERIFY(earlier.isDetached());
    QCOMPARE(undoSteps(edited), 2);
    QCOMPARE(edited.storage().text(), u"small"_s);
}

QTEST_GUILESS_MAIN(tst_UndoHistory)
#include "tst_undohistory.moc"
