#include "textarea/Caret.h"
#include "textarea/TextPositions.h"
#include "textarea/TextView.h"
#include "textarea/ViewLayoutRows.h"

#include <QtTest>

using namespace textarea;
using namespace Qt::StringLiterals;

// The caret over the view's own rows goes where the view's keys take it today.
class tst_ViewLayoutRows : public QObject
{
    Q_OBJECT

private slots:
    void caretMovesByRowMatchTheViewsKeys_data();
    void caretMovesByRowMatchTheViewsKeys();
};

void tst_ViewLayoutRows::caretMovesByRowMatchTheViewsKeys_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<qsizetype>("segmentLength"); // 0: as the view lays out
    QTest::addColumn<QList<int>>("keys");
    const QList<int> down{Qt::Key_Down}, up{Qt::Key_Up}, home{Qt::Key_Home}, end{Qt::Key_End};
    for (const auto &[alignment, segmentLength, side] :
         {std::tuple(0, qsizetype(0), " on the left"), std::tuple(2, qsizetype(0), " centred"),
          std::tuple(0, qsizetype(40), " in segments of 40 units")}) {
        QTest::newRow(QByteArray("Down") + side) << alignment << segmentLength << down;
        QTest::newRow(QByteArray("Up") + side) << alignment << segmentLength << up;
        QTest::newRow(QByteArray("Home") + side) << alignment << segmentLength << home;
        QTest::newRow(QByteArray("End") + side) << alignment << segmentLength << end;
        QTest::newRow(QByteArray("PageDown") + side) << alignment << segmentLength << QList<int>{Qt::Key_PageDown};
        QTest::newRow(QByteArray("PageUp") + side) << alignment << segmentLength << QList<int>{Qt::Key_PageUp};
        QTest::newRow(QByteArray("Down, Down, Up keep the column") + side)
            << alignment << segmentLength << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up};
        QTest::newRow(QByteArray("Down, PageDown keep the column") + side)
            << alignment << segmentLength << QList<int>{Qt::Key_Down, Qt::Key_PageDown};
    }
}

void tst_ViewLayoutRows::caretMovesByRowMatchTheViewsKeys()
{
    QFETCH(int, alignment);
    QFETCH(qsizetype, segmentLength);
    QFETCH(QList<int>, keys);
    TextView view;
    view.resize(260, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setAlignment(alignment);
    if (segmentLength > 0)
        view.rowLayout().setSegmentLength(segmentLength);
    // Wrapped words, a run with no break opportunity, short and empty lines, a pair.
    const QString hex = u"0123456789abcdef"_s.repeated(6);
    view.document()->setText(u"The quick brown fox jumps over the lazy dog again and again\r\nab\r\n\r\n"_s + hex
                             + u"\r\nx 😀 y\nend of the text, which wraps once more at the edge"_s);

    ViewLayout &layout = view.rowLayout();
    ViewLayoutRows rows(layout, [&] {
        return std::max(layout.rowHeight(), view.viewport()->height() - layout.rowHeight());
    });
    Caret caret(view.document(), &rows);
    const TextStorage &text = view.document()->storage();
    const auto move = [](int key) {
        switch (key) {
        case Qt::Key_Down: return Caret::Move::NextRow;
        case Qt::Key_Up: return Caret::Move::PreviousRow;
        case Qt::Key_Home: return Caret::Move::RowStart;
        case Qt::Key_End: return Caret::Move::RowEnd;
        case Qt::Key_PageDown: return Caret::Move::NextPage;
        default: return Caret::Move::PreviousPage;
        }
    };
    int tried = 0;
    for (qsizetype start = 0; start <= text.size(); ++start) {
        if (snapped(text, start) != start)
            continue;
        view.setCaretPosition(start);
        caret.setSelection(start, start);
        for (int key : keys) {
            QTest::keyClick(&view, Qt::Key(key));
            caret.move(move(key));
        }
        QVERIFY2(caret.position() == view.caretPosition(),
                 qPrintable(u"from %1: the caret at %2, the view at %3"_s.arg(start).arg(caret.position()).arg(
                     view.caretPosition())));
        ++tried;
    }
    QVERIFY(tried > 200);
}

QTEST_MAIN(tst_ViewLayoutRows)
#include "tst_viewlayoutrows.moc"
