#include "textarea/TextDocument.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using textarea::EditKind;
using textarea::TextDocument;

// What undo keeps beside the text: the document's state with its whole-text steps.
class tst_UndoHistory : public QObject
{
    Q_OBJECT

private slots:
    void aWholeTextStepKeepsTheStateWithTheText();

};

void tst_UndoHistory::aWholeTextStepKeepsTheStateWithTheText()
{
    TextDocument document;
    QSignalSpy restored(&document, &TextDocument::documentStateRestored);
    const auto last = [&] { return restored.last().at(0).toString(); };
    document.setDocumentState(u"untitled"_s);
    document.insert(0, u"typed"_s, EditKind::Typing);
    document.setText(QString(), u"new"_s);    // New: the text and the state
    document.setText(QString(), u"newer"_s);  // New again: no text changes, still a step
    document.load("opened\n"_ba, 0, -1, u"file"_s);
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

QTEST_GUILESS_MAIN(tst_UndoHistory)
#include "tst_undohistory.moc"
