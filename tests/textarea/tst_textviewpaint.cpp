// What the view draws, looked at in its pictures: composed text, selections.

#include "textarea/TextView.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <QtTest>

using namespace textarea;
using namespace Qt::StringLiterals;

namespace {

// Columns (or rows) of `image` within `area` that hold ink: pixels away from the
// background colour.
QList<bool> inkColumns(const QImage &image, const QRect &area, QRgb background)
{
    // Gives one entry per column, true when any pixel in it is at least 61 grey levels darker than
    // the background: on white, 255, a grey of 194 is ink and 195 isn't, which leaves out the
    // faint edges of letters. Callers look at a single row by passing an area one pixel high. The
    // area must lie within the image.
    QList<bool> ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool any = false;
        for (int y = area.top(); y <= area.bottom() && !any; ++y)
            any = qGray(image.pixel(x, y)) < qGray(background) - 60;
        ink.append(any);
    }
    return ink;
}

} // namespace

class tst_TextViewPaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void composedTextPushesTheTextAfterTheCaretAside();
    void selectedRightToLeftTextKeepsEveryGlyph_data();
    void selectedRightToLeftTextKeepsEveryGlyph();

private:
    // One fixed format, so whole pictures can be compared with == and pixels read alike.
    QImage picture() const { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb background() const { return view->palette().color(QPalette::Base).rgb(); }

    TextView *view = nullptr;
};

void tst_TextViewPaint::init()
{
    QApplication::setCursorFlashTime(0); // the caret stays shown, so pictures compare
    view = new TextView;
    view->resize(400, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setFocus();
}

// Runs after a failed test too. Each test gets a new view, so the palette, font and alignment one
// row sets don't reach the next.
void tst_TextViewPaint::cleanup()
{
    delete view;
    view = nullptr;
}

void tst_TextViewPaint::composedTextPushesTheTextAfterTheCaretAside()
{
    view->document()->setText(u"abc def"_s);
    view->setCaretPosition(3);
    const QImage before = picture();
    const QRectF caret = view->caretRect(3);
    // Starts two pixels right of the caret, so the caret's own ink isn't taken for text.
    const QRect after(int(caret.right()) + 2, int(caret.top()), 150, int(caret.height()));

    // Composing: the input method's formats and caret, the text after it moved aside.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // The format covers the three composed letters. The second entry puts the input method's caret
    // after the first of them, and its length of 1 makes that caret visible.
    const QList<QInputMethodEvent::Attribute> attributes = {
        {QInputMethodEvent::TextFormat, 0, 3, underlined},
        {QInputMethodEvent::Cursor, 1, 1, {}},
    };
    QInputMethodEvent composing(u"xyz"_s, attributes);
    QCoreApplication::sendEvent(view, &composing);
    // Composed text is only drawn; the document doesn't have it until it is committed.
    QCOMPARE(view->document()->storage().text(), u"abc def"_s);
    const QImage composed = picture();
    // Measured for the viewport, the device drawn on, and rounded, because the areas compared move
    // by whole pixels.
    const int width = qRound(QFontMetricsF(view->font(), view->viewport()).horizontalAdvance(u"xyz"_s));
    const QList<bool> was = inkColumns(before, after, background());
    const QList<bool> moved = inkColumns(composed, after.translated(width, 0), background());
    // A column counts as the same when it or a direct neighbour matches, since the rounded width
    // can be off by part of a pixel.
    int same = 0;
    for (qsizetype x = 0; x < was.size(); ++x)
        same += was[x] == moved[x] || (x > 0 && was[x] == moved[x - 1])
            || (x + 1 < was.size() && was[x] == moved[x + 1]);
    // Without ink there would be nothing to compare, and two blank areas match in every column.
    QVERIFY(was.count(true) > 10);
    QVERIFY2(same >= was.size() - 2, "the text after the caret is drawn the preedit's width further right");
    // More columns are inked right after the caret than before, so the letters are drawn there and
    // it isn't just a gap.
    QVERIFY(inkColumns(before, QRect(after.left(), after.top(), width, after.height()), background()).count(true)
            < inkColumns(composed, QRect(after.left(), after.top(), width, after.height()), background()).count(true));
    // Underlined as the input method asked: one pixel row inked under all of it.
    bool line = false;
    for (int y = after.top(); y <= after.bottom() && !line; ++y) {
        // The area is one row high, so every entry true means an unbroken line. One pixel at each
        // end is left to rounding.
        const QList<bool> row = inkColumns(composed, QRect(int(caret.left()) + 1, y, width - 2, 1), background());
        line = row.count(true) == row.size();
    }
    QVERIFY(line);
    // Its caret where the input method put it, after the preedit's first letter.
    const qreal x = view->caretRect(3).left();
    const qreal firstLetter = QFontMetricsF(view->font(), view->viewport()).horizontalAdvance(u"x"_s);
    QVERIFY(qAbs(x - (caret.left() + firstLetter)) < 1.5);

    // Cancelled, the drawing is as it was; committed, it is the text's with it.
    QInputMethodEvent cancelled;
    // An event with neither preedit nor commit string ends the composition. The pictures can be
    // equal to the pixel, as the caret is back at 3 and doesn't blink.
    QCoreApplication::sendEvent(view, &cancelled);
    QCOMPARE(picture(), before);
    QCoreApplication::sendEvent(view, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(u"xyz"_s);
    QCoreApplication::sendEvent(view, &commit);
    QCOMPARE(view->document()->storage().text(), u"abcxyz def"_s);
    QCOMPARE(view->caretPosition(), 6);
    const QImage committed = picture();
    // The same text set plainly, with the caret at the same place, is the reference for the
    // committed picture.
    view->document()->setText(u"abcxyz def"_s);
    view->setCaretPosition(6);
    QCOMPARE(committed, picture());
}

void tst_TextViewPaint::selectedRightToLeftTextKeepsEveryGlyph_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("points");
    const QList<QPair<const char *, QString>> lines = {
        {"ends in Hebrew", u"Hebrew: שלום עולם זה טקסט"_s},
        {"ends in Arabic", u"Arabic: هذا نص"_s},
        {"Hebrew alone", u"שלום עולם זה טקסט"_s},
        {"Arabic alone", u"هذا نص عربي"_s},
        {"Hebrew selected in part", u"abc שלום עולם"_s},
    };
    // Five lines, three alignments and two sizes make 30 rows.
    for (const auto &[name, line] : lines) {
        for (const int alignment : {0, 1, 2}) {
            for (const int points : {9, 20})
                QTest::addRow("%s, alignment %d, %d pt", name, alignment, points) << line << alignment << points;
        }
    }
}

void tst_TextViewPaint::selectedRightToLeftTextKeepsEveryGlyph()
{
    QFETCH(QString, line);
    QFETCH(int, alignment);
    QFETCH(int, points);
    // Colours whose blue channel tells ink from paper, selected or not: black or yellow
    // letters on white or blue.
    QPalette colors = view->palette();
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, Qt::black);
    colors.setColor(QPalette::Highlight, Qt::blue);
    colors.setColor(QPalette::HighlightedText, Qt::yellow);
    view->setPalette(colors);
    QFont font = view->font();
    font.setPointSize(points);
    view->setFont(font);
    view->setAlignment(alignment);
    view->document()->setText(line + u"\r\nnext"_s);
    const bool inPart = line.startsWith(u"abc");

    // As a user selects past the line's end: Ctrl+Home, Shift+Down (or a part of it).
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // The line has 13 characters, so the selection ends at 10, after the first letter of the last
    // word.
    if (inPart)
        view->setSelection(0, line.size() - 3); // to within the Hebrew
    else
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    // The 2 is the CR LF: the selection must reach the start of "next".
    QVERIFY(view->selectionEnd() >= (inPart ? line.size() - 3 : line.size() + 2));
    const QImage selected = picture();
    const qsizetype anchor = view->anchorPosition();
    const qsizetype caret = view->caretPosition();
    // Setting the caret where it already is drops the selection and moves nothing, so the two
    // pictures differ by the selection alone. Anchor and caret have to be read before this.
    view->setCaretPosition(caret);
    const QImage plain = picture();
    QVERIFY(anchor != caret);

    // Only the row's top and bottom are used; the loops below go over the picture's full width,
    // whatever the alignment.
    const QRectF row = view->caretRect(0);
    int ink = 0;
    int differ = 0;
    int highlighted = 0;
    for (int y = int(row.top()); y < int(row.bottom()); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const bool was = qBlue(plain.pixel(x, y)) < 128;
            const bool is = qBlue(selected.pixel(x, y)) < 128;
            ink += was;
            differ += was != is;
            // Counts pure highlight pixels, to show that a selection was drawn at all.
            highlighted += selected.pixel(x, y) == QColor(Qt::blue).rgb();
        }
    }
    QVERIFY(highlighted > 0);
    QVERIFY(ink > 20);
    // One ink pixel in 200 may differ: of 1000, five pass and six don't.
    QVERIFY2(differ * 200 <= ink, qPrintable(u"%1 of %2 ink pixels differ"_s.arg(differ).arg(ink)));
}

QTEST_MAIN(tst_TextViewPaint)
#include "tst_textviewpaint.moc"
