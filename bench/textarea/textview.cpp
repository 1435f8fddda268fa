// Measures the text area's view on generated texts, offscreen: opening a large text to
// its first painted screen, keys in a long line and at the end of a large text, and a
// resize with a large text open. Prints one line per figure, in milliseconds.
//
//   bench_textview [megabytes of prose, default 100]

#include "textarea/TextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace textarea;

namespace {

// Builds lines of words without a random generator, so the same size gives the same text each
// time; it may pass `bytes` by a few characters.
QByteArray prose(qsizetype bytes)
{
    static const char *words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog,", "and",
                                  "then", "it", "rests."};
    QByteArray text;
    text.reserve(bytes + 100);
    qsizetype lineStart = 0;
    for (unsigned i = 0; text.size() < bytes; ++i) {
        // As 7 and 13 share no factor, 13 steps in a row use each word once, and i / 13 shifts the
        // order by one each round: i = 0, 1, 2 pick words 0, 7, 1, while i = 13 starts at word 1.
        text += words[(i * 7 + i / 13) % 13];
        // The limit moves between 60 and 79 bytes with i, so the lines differ in length.
        if (text.size() - lineStart > 60 + int(i % 20)) {
            text += "\r\n";
            lineStart = text.size();
        } else {
            text += ' ';
        }
    }
    return text;
}

// Gives exactly `bytes` ASCII characters without a line break, so byte offsets equal text
// positions. With spaces, each eighth character is one (i = 7, 15, ...); the rest are scattered
// hex digits, such as '0' for i = 0 and '3' for i = 1.
QByteArray longLine(qsizetype bytes, bool spaces)
{
    QByteArray text(bytes, 'x');
    for (qsizetype i = 0; i < bytes; ++i)
        text[i] = spaces && i % 8 == 7 ? ' ' : "0123456789abcdef"[(i * 2654435761u >> 7) % 16];
    return text;
}

// Times a single run, for steps such as loading or Ctrl+End whose repeat would start from a
// different state.
double milliseconds(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

// The median of a few runs of a step.
double median(int runs, const std::function<void()> &step)
{
    // Unlike a mean, the middle value isn't pulled up by one slow run: index 4 of 9 or 2 of 5.
    // `runs` must be at least 1, or there is no element to return.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(milliseconds(step));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *what, double ms)
{
    std::printf("%-52s %10.3f ms\n", what, ms);
    // Flushed per line, so each figure shows as soon as it is known, even when the output goes to
    // a pipe.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? QByteArray(argv[1]).toDouble() : 100;

    TextView view;
    view.resize(800, 600);
    view.show();
    view.setFocus();
    // Handles the events of the first showing here, so they don't count towards the first figure.
    QApplication::processEvents();
    // What the event loop paints next: the parts of the view that changed.
    const auto paint = [&] { QApplication::processEvents(); };

    {
        const QByteArray text = prose(qsizetype(megabytes * 1e6));
        report("open prose: the document loaded", milliseconds([&] { view.document()->load(text); }));
        report("  then its first screen painted", milliseconds(paint));
        // The key is sent before the timer starts; the figure covers the event processing after
        // it.
        QTest::keyClick(&view, Qt::Key_A);
        report("  then a key answered", milliseconds(paint));
        {
            // Lives in its own block, so this second copy of the text is gone before the view is
            // measured again.
            TextDocument alone;
            report("(document alone: open the prose)", milliseconds([&] { alone.load(text); }));
            report("(document alone: a key at the end of the prose)", median(9, [&] {
                       // The size is read anew on each run, so each character goes to the end as
                       // it then is.
                       alone.insert(alone.storage().size(), u"a", EditKind::Typing);
                   }));
        }
        report("  then a key at the start, painted", median(5, [&] {
                   QTest::keyClick(&view, Qt::Key_A);
                   paint();
               }));
        // Switches between two widths because a resize to the current size would do nothing. Five
        // runs from 800 end at 640, and the steps after this go on at that width.
        report("resize with the prose open, painted", median(5, [&] {
                   view.resize(view.width() == 800 ? 640 : 800, 600);
                   paint();
               }));
        // One run, as the caret would already be at the end for a second.
        report("Ctrl+End in the prose, painted", milliseconds([&] {
                   QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
                   paint();
               }));
        report("a key at the end of the prose, painted", median(9, [&] {
                   QTest::keyClick(&view, Qt::Key_A);
                   paint();
               }));
        report("drag of the scroll bar to the middle, painted", milliseconds([&] {
                   view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
                   paint();
               }));
    }
    for (const bool spaces : {true, false}) {
        const QByteArray text = longLine(10'000'000, spaces);
        const char *kind = spaces ? "10 MB line with spaces" : "10 MB line, no break opportunity";
        // The temporary QByteArray lives until the whole statement ends, so the pointer from
        // constData stays valid throughout report.
        report(QByteArray("open a ").append(kind).append(": the document loaded").constData(),
               milliseconds([&] { view.document()->load(text); }));
        report("  then its first screen painted", milliseconds(paint));
        {
            // The storage and document alone, without a view: the view's share is the rest.
            TextDocument alone;
            alone.load(text);
            report("  (document alone: a key in its middle)", median(9, [&] {
                       alone.insert(5'000'000, u"a", EditKind::Typing);
                   }));
        }
        // Moves the caret and paints ahead of the timing, so that the jump isn't charged to the
        // first key.
        view.setCaretPosition(5'000'000);
        paint();
        report("  a key in its middle, painted", median(9, [&] {
                   QTest::keyClick(&view, Qt::Key_A);
                   paint();
               }));
        // Nine runs take out the nine letters typed just before, so the line is back to its loaded
        // length.
        report("  Backspace in its middle, painted", median(9, [&] {
                   QTest::keyClick(&view, Qt::Key_Backspace);
                   paint();
               }));
        report("  Ctrl+End there, painted", milliseconds([&] {
                   QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
                   paint();
               }));
        report("  a key at its end, painted", median(9, [&] {
                   QTest::keyClick(&view, Qt::Key_A);
                   paint();
               }));
        // Each run starts where the last one stopped, so this is the median over nine pages in a
        // row.
        report("  Page Up there, painted", median(9, [&] {
                   QTest::keyClick(&view, Qt::Key_PageUp);
                   paint();
               }));
        report("  resize, painted", median(5, [&] {
                   view.resize(view.width() == 800 ? 640 : 800, 600);
                   paint();
               }));
    }
    return 0;
}
