/*
 * Checks the rows a ViewLayout builds from segments of a line against those one QTextLayout of the
 * whole line gives, on texts generated the same way in each run. Rows are compared as pairs of
 * start and length, without the line breaks. Short segment lengths put many seams inside a line,
 * where a wrong wrap would show. In the tests that edit, a plain QString follows the storage as
 * the reference, and the layout is told of a change only after the storage has it. The storage is
 * declared before the layout that points to it, and so outlives it.
 */
#include "textarea/engine/TextStorage.h"
#include "textarea/ViewLayout.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace textarea;
using namespace Qt::StringLiterals;
using Rows = QList<QPair<qsizetype, qsizetype>>;

namespace {

// Picks words by arithmetic, so a failure can be repeated. The i / 3 shifts the choice every third
// word and keeps the ten words from coming round in one fixed order: the indexes begin 0, 7, 4, 2.
// The cut to the exact length may fall within a word.
QString prose(qsizetype length)
{
    static const QStringList words = {u"a"_s, u"wrap"_s, u"seamless"_s, u"rows"_s, u"of"_s,
                                      u"extraordinarily"_s, u"long"_s, u"text,"_s, u"in"_s, u"segments."_s};
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += words[(i * 7 + i / 3) % words.size()] + u' ';
    text.truncate(length);
    return text;
}

// Any name without a branch of its own, such as "long words", gets the last text.
QString textOfKind(const QString &kind, qsizetype length)
{
    if (kind == u"prose")
        return prose(length);
    if (kind == u"hex") {
        QString text;
        // No spaces at all, so rows can't end at a word's end and wrap anywhere.
        for (qsizetype i = 0; i < length; ++i)
            text += QChar(u"0123456789abcdef"[(i * 37 + i / 5) % 16]);
        return text;
    }
    if (kind == u"words in several scripts") {
        // Words of both directions share one line here, and accented, Greek and Cyrillic letters
        // come between.
        const QStringList words = {u"Straße"_s, u"Größe"_s, u"über"_s, u"naïve"_s, u"café"_s, u"déjà"_s,
                                   u"γλώσσα"_s, u"θάλασσα"_s, u"книга"_s, u"of"_s, u"affine"_s, u"שלום"_s,
                                   u"עולם"_s, u"هذا"_s, u"نص"_s, u"عربي"_s};
        QString text;
        for (int i = 0; text.size() < length; ++i)
            text += words[(i * 7 + i / 3) % words.size()] + u' ';
        text.truncate(length);
        return text;
    }
    if (kind == u"one letter")
        return QString(length, u'x');
    if (kind == u"nul")
        return QString(length, QChar(0));
    // prose with words far longer than a row
    QString text = prose(length);
    // Replaces 300 characters by 300, so the length stays. With 5000 characters this happens six
    // times, at 100, 1000 and so on to 4600, and the spaces in those places go.
    for (qsizetype i = 100; i + 300 < length; i += 900)
        text.replace(i, 300, QString(300, u'w'));
    return text;
}

// The rows one layout of the whole line gives, the reference for the segmented ones.
Rows wholeLineRows(const QString &line, const QFont &font, qreal width)
{
    QTextLayout layout(line, font);
    QTextOption option;
    // Rows end between words where they can, and within a word where it is longer than a row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    Rows rows;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // The width decides how much text the row takes, so start and length are read after it,
        // and the next createLine goes on from there. An empty line still gives one row, of length
        // 0.
        row.setLineWidth(width);
        rows.append({row.textStart(), row.textLength()});
    }
    layout.endLayout();
    return rows;
}

// Every row of the text, line after line, from the first row on.
Rows allRows(ViewLayout &layout)
{
    Rows rows;
    std::optional<Row> row = layout.rowAt(0);
    // next gives an empty optional after the last row, which ends the walk.
    for (; row; row = layout.next(*row))
        rows.append({row->start(), row->length()});
    return rows;
}

// Cuts the text into lines at CR LF, CR or LF, lays out each by itself and adds the line's start
// to its rows.
Rows expectedRows(const QString &text, const QFont &font, qreal width)
{
    Rows rows;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        for (const auto &[rowStart, length] : wholeLineRows(text.mid(start, end - start), font, width))
            rows.append({start + rowStart, length});
        // Tested after the line's rows are added, so a text that ends in a break gets its last,
        // empty row.
        if (end == text.size())
            return rows;
        // A CR LF is stepped over as one break: for "a\r\nb" end is 1 and the next line starts at
        // 3. Stepping by one would make an empty line between CR and LF.
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
}

} // namespace

class tst_ViewLayout : public QObject
{
    Q_OBJECT

private slots:
    void segmentedLineWrapsAsOneWholeLayout_data();
    void segmentedLineWrapsAsOneWholeLayout();
    void rowsAfterEditsAreThoseOfTheNewText_data();
    void rowsAfterEditsAreThoseOfTheNewText();
    void rowsFarIntoALineAreThoseOfTheWholeLine_data();
    void rowsFarIntoALineAreThoseOfTheWholeLine();
    void positionsMapToTheirRows();
    void everySegmentOfALineTakesItsDirection();
    void rowsStayWholeAndInOrderThroughJumpsAndEdits();
};

void tst_ViewLayout::segmentedLineWrapsAsOneWholeLayout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qreal>("width");
    // Six kinds at three widths make 18 rows. One width is no whole number, so rounding it
    // somewhere could change where rows end.
    for (const QString kind :
         {u"prose"_s, u"hex"_s, u"one letter"_s, u"nul"_s, u"long words"_s, u"words in several scripts"_s}) {
        for (const qreal width : {97.0, 333.0, 801.5})
            QTest::addRow("%s at %g", qPrintable(kind), width) << kind << width;
    }
}

void tst_ViewLayout::segmentedLineWrapsAsOneWholeLayout()
{
    QFETCH(QString, kind);
    QFETCH(qreal, width);
    const QString text = textOfKind(kind, 6000);
    const TextStorage storage(text);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    layout.setWidth(width);
    layout.setSegmentLength(400); // many seams within the line
    const Rows rows = allRows(layout);
    // The generated text has no line breaks, so the whole of it can be laid out as the one
    // reference line.
    QCOMPARE(rows, wholeLineRows(text, QFont(), width));
    // More rows than the 15 segments that 400 characters each would make, so the seams lie among
    // wrapped rows.
    QVERIFY(rows.size() > 6000 / 400);
}

void tst_ViewLayout::rowsAfterEditsAreThoseOfTheNewText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("breaks");
    QTest::newRow("prose") << u"prose"_s << false;
    QTest::newRow("long words") << u"long words"_s << false;
    QTest::newRow("no break opportunity") << u"hex"_s << false;
    QTest::newRow("prose, breaks typed and deleted") << u"prose"_s << true;
}

void tst_ViewLayout::rowsAfterEditsAreThoseOfTheNewText()
{
    QFETCH(QString, kind);
    QFETCH(bool, breaks);
    QString text = textOfKind(kind, 5000);
    TextStorage storage(text);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    layout.setWidth(250);
    layout.setSegmentLength(300);
    allRows(layout); // every segment laid out and cached before the edits

    // A fixed seed gives the same 60 edits in every run.
    QRandomGenerator random(7);
    const QStringList inserts = {u"x"_s, u" "_s, u"wordy "_s, u"supercalifragilistic"_s, u"\r\n"_s, u"\n"_s};
    for (int edit = 0; edit < 60; ++edit) {
        // The upper bound is exclusive, so adding 1 lets an edit fall at the very end. Nothing can
        // be removed there, and the test below inserts instead.
        const qsizetype position = random.bounded(int(text.size() + 1));
        if (random.bounded(2) == 0 && position < text.size()) {
            // 1 to 39 characters, fewer where the text ends sooner. A removal may take one half of
            // a CR LF, which leaves the other half as a break.
            const qsizetype length = std::min<qsizetype>(random.bounded(1, 40), text.size() - position);
            text.remove(position, length);
            storage.remove(position, length);
            // Position, characters removed, characters added. The storage already holds the new
            // text at this point.
            layout.textChanged(position, length, 0);
        } else {
            // The first four have no line break; the two breaks are drawn only in the row that
            // asks for them.
            QString insert = inserts[random.bounded(breaks ? 6 : 4)];
            text.insert(position, insert);
            storage.insert(position, insert);
            layout.textChanged(position, 0, insert.size());
        }
        // Makes sure both copies took the same edit, so a difference in the rows below is the
        // layout's.
        QCOMPARE(storage.text(), text);
        // Look at the rows around the edit first, as the view does, then at all.
        layout.rowAt(position);
        QCOMPARE(allRows(layout), expectedRows(text, QFont(), 250));
    }
}

void tst_ViewLayout::rowsFarIntoALineAreThoseOfTheWholeLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("prose") << u"prose"_s;
    QTest::newRow("no break opportunity") << u"hex"_s;
    QTest::newRow("long words") << u"long words"_s;
    QTest::newRow("words in several scripts") << u"words in several scripts"_s;
}

void tst_ViewLayout::rowsFarIntoALineAreThoseOfTheWholeLine()
{
    QFETCH(QString, kind);
    const QString text = textOfKind(kind, 60'000);
    const TextStorage storage(text);
    const Rows whole = wholeLineRows(text, QFont(), 300);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    layout.setWidth(300);
    layout.setSegmentLength(1000);

    // The rows at the end of the line, laid out without the line before them, and back.
    std::optional<Row> row = layout.rowAt(text.size());
    // The text is one line, so the row at its end must be its last.
    QVERIFY(row->isLastOfLine());
    Rows shown;
    // Walks backwards and prepends, which leaves the rows in text order for the comparison with
    // the last 40.
    for (int i = 0; i < 40 && row; ++i, row = layout.previous(*row))
        shown.prepend({row->start(), row->length()});
    QCOMPARE(shown, whole.last(40));

    // In the middle, reached from elsewhere, and walked from the start: the same rows.
    layout.reset();
    row = layout.rowAt(text.size() / 2);
    // Looks for a row of the same start and length. A row cut elsewhere isn't found, the index is
    // -1 and the check below fails.
    const qsizetype index = whole.indexOf(Rows::value_type{row->start(), row->length()});
    QVERIFY(index > 0);
    for (qsizetype i = index; i < index + 40; ++i, row = layout.next(*row))
        QCOMPARE((Rows::value_type{row->start(), row->length()}), whole[i]);
    layout.reset();
    QCOMPARE(allRows(layout), whole);
}

void tst_ViewLayout::everySegmentOfALineTakesItsDirection()
{
    // A right-to-left line whose segments start with Latin words, and a left-to-right
    // one whose segments start with Hebrew ones.
    const QString hebrew = u"שלום עולם "_s;
    QString rightToLeft = hebrew;
    QString leftToRight = u"left "_s;
    // Each line runs to about 4,400 characters of alternating scripts, so segments begin in
    // either. The first word gives the line its direction, and a segment further on can't tell it
    // from its own text.
    for (int i = 0; i < 400; ++i) {
        rightToLeft += i % 2 ? hebrew : u"latin words "_s;
        leftToRight += i % 2 ? u"latin words "_s : hebrew;
    }
    const TextStorage storage(rightToLeft + u"\n"_s + leftToRight);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    layout.setWidth(200);
    layout.setSegmentLength(300);
    QSet<Segment *> segments;
    // From the end backwards, so segments deep in a line are met before the one that holds its
    // first word.
    for (std::optional<Row> row = layout.rowAt(storage.size()); row; row = layout.previous(*row)) {
        // The "\n" is at rightToLeft.size() and the second line starts one after it, so no row of
        // that line passes this test.
        const bool first = row->start() <= rightToLeft.size();
        QCOMPARE(row->segment->rightToLeft, first);
        QCOMPARE(row->segment->layout->textOption().textDirection(), first ? Qt::RightToLeft : Qt::LeftToRight);
        segments.insert(row->segment.get());
    }
    // Two lines of that length at 300 a segment make nearly 30. A small number would mean that few
    // seams were looked at.
    QVERIFY(segments.size() > 20);
}

void tst_ViewLayout::positionsMapToTheirRows()
{
    const TextStorage storage(u"first line\r\nsecond\rthird\n\nlast"_s);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    // Wide enough that no line wraps, which makes each line one row.
    layout.setWidth(1000);
    struct Case
    {
        qsizetype position;
        qsizetype rowStart;
    };
    // The line's end and a position within its CR LF show on the line's last row.
    for (const Case c : {Case{0, 0}, Case{10, 0}, Case{11, 0}, Case{12, 12}, Case{18, 12}, Case{19, 19},
                         Case{24, 19}, Case{25, 25}, Case{26, 26}, Case{30, 26}}) {
        QCOMPARE(layout.rowAt(c.position).start(), c.rowStart);
    }
    // Rows go from line to line over each kind of break, and back.
    Rows rows = allRows(layout);
    // Lengths leave the breaks out: 0 + 10 and a CR LF give 12, 12 + 6 and a CR give 19, 19 + 5
    // and an LF give 25, the empty line, and its own LF leads to 26.
    QCOMPARE(rows, (Rows{{0, 10}, {12, 6}, {19, 5}, {25, 0}, {26, 4}}));
    std::optional<Row> row = layout.rowAt(30);
    Rows backwards;
    for (; row; row = layout.previous(*row))
        backwards.prepend({row->start(), row->length()});
    QCOMPARE(backwards, rows);
}

void tst_ViewLayout::rowsStayWholeAndInOrderThroughJumpsAndEdits()
{
    // Jumps far into lines, walks back from there and edits anywhere, mixed: the rows
    // always cover the text in order, none wider than the width, each line's first row
    // at its start, and rows walked back are the rows walked forward.
    QString text = textOfKind(u"long words"_s, 30'000) + u"\r\n"_s + textOfKind(u"hex"_s, 20'000) + u"\nend"_s;
    // Two long lines and a short one, parted by a CR LF and an LF, so that walks also cross from
    // line to line.
    TextStorage storage(text);
    ViewLayout layout(&storage);
    layout.setFont(QFont());
    const qreal width = 220;
    layout.setWidth(width);
    layout.setSegmentLength(300);
    QRandomGenerator random(11);
    for (int step = 0; step < 80; ++step) {
        const qsizetype position = random.bounded(int(text.size() + 1));
        switch (random.bounded(3)) {
        case 0: { // a jump (into rows not laid out yet, as after a resize), and rows back
            if (random.bounded(2) == 0)
                layout.setWidth(width);
            std::optional<Row> row = layout.rowAt(position);
            // Up to 30 rows back, or fewer when the start of the text comes first.
            for (int i = 0; i < 30 && row; ++i)
                row = layout.previous(*row);
            break;
        }
        case 1: {
            // One insertion in four is a break, which splits the line it falls in.
            const QString insert = random.bounded(4) == 0 ? u"\r\n"_s : u"inserted words "_s;
            text.insert(position, insert);
            storage.insert(position, insert);
            layout.textChanged(position, 0, insert.size());
            break;
        }
        default: {
            // At the end of the text this comes to 0: the removal does nothing, and the layout is
            // told of a change of no characters.
            const qsizetype length = std::min<qsizetype>(random.bounded(1, 30), text.size() - position);
            text.remove(position, length);
            storage.remove(position, length);
            layout.textChanged(position, length, 0);
            break;
        }
        }
        Rows rows;
        std::optional<Row> row = layout.rowAt(0);
        // Where the next row has to start. A gap or an overlap between rows shows as a difference
        // from row->start().
        qsizetype expected = 0;
        for (; row; row = layout.next(*row)) {
            QCOMPARE(row->start(), expected);
            // Half a pixel is left for rounding. Rows of one or two characters are let through, as
            // a row takes at least one however wide it is.
            QVERIFY(row->line().naturalTextWidth() <= width + 0.5 || row->length() <= 2);
            rows.append({row->start(), row->length()});
            expected = row->end();
            // A line's last row is followed by its break, which belongs to no row: two characters
            // for a CR LF, otherwise one. At the end of the text no break follows.
            if (row->isLastOfLine() && expected < text.size())
                expected += text.mid(expected, 2) == u"\r\n"_s ? 2 : 1;
        }
        // The rows reached the end, so the walk didn't stop early.
        QCOMPARE(expected, text.size());
        Rows backwards;
        for (row = layout.rowAt(text.size()); row; row = layout.previous(*row))
            backwards.prepend({row->start(), row->length()});
        QCOMPARE(backwards, rows);
    }
}

// Fonts and text layouts need a GUI application object, so the guiless main wouldn't do here.
QTEST_MAIN(tst_ViewLayout)
#include "tst_viewlayout.moc"
