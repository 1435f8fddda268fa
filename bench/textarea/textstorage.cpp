// The text engine's storage on large texts: loading 100 MB and its line index, lookups
// by line and position, edits in the middle of 100 MB and of a 10 MB single line, next
// to a plain memchr line count over the same bytes (the machine's limit).
//
//   bench_textstorage [MEGABYTES [PIECE_BYTES]]    default 100 MB in the storage's own pieces
#include "platform/StoredText.h"
#include "textarea/engine/TextDocument.h"
#include "textarea/engine/TextStorage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using textarea::TextStorage;

namespace {

// The best of a few runs, in milliseconds.
double best(int runs, const std::function<void()> &work)
{
    // Starts above any real time, so the first run always replaces it. The minimum is kept because
    // other load on the machine and cold caches only add time to a run.
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// Microseconds per call of `work` over `count` calls.
double perCall(qsizetype count, const std::function<void(qsizetype)> &work)
{
    // One timer spans the whole loop, as a single lookup is too short to time by itself. The call
    // through std::function is part of the figure. A million calls in 50 ms are 5e7 ns, so 5e4 us,
    // which gives 0.05 us a call.
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < count; ++i)
        work(i);
    return timer.nsecsElapsed() / 1e3 / double(count);
}

// Resident memory now, from the kernel's VmRSS line, which counts in kB: "VmRSS:  204800 kB" loses
// its six-character label, is trimmed and cut at the space, and gives 200. When the file or the
// line is missing the result is 0.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Builds at least `size` bytes of words, ending on a whole line or word group. The fixed seed
// makes the same size give the same bytes in each run, so figures can be compared.
QByteArray generate(qint64 size, bool singleLine)
{
    const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "a", "consectetur", "adipiscing", "élan"};
    QRandomGenerator random(1);
    QByteArray text;
    // The loop can pass `size` by one last line: at most 14 words of 11 bytes, 13 spaces and CR
    // LF, 169 bytes. The spare 200 cover that, so the array never grows while it is filled.
    text.reserve(size + 200);
    while (text.size() < size) {
        // From 0 to 14 words; a count of 0 leaves an empty line in the CR LF text.
        const int count = random.bounded(15);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += words[random.bounded(int(std::size(words)))];
        }
        text += singleLine ? " " : "\r\n";
    }
    return text;
}

// Takes the results of the timed work. Since it is volatile, the compiler must carry out each
// write and cannot drop the work as unused.
volatile qint64 sink = 0;

} // namespace

int main(int argc, char *argv[])
{
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const qint64 size = megabytes * 1000 * 1000;
    // Set before the first storage is built, so that every storage below is made under the same
    // piece size.
    if (argc > 2)
        TextStorage::setPieceBytes(QByteArray(argv[2]).toLongLong());
    QRandomGenerator random(2);

    const double rssStart = residentMegabytes();
    const QByteArray text = generate(size, false);
    const double rssText = residentMegabytes();
    std::printf("text: %.0f MB, CR LF lines\n\n", text.size() / 1e6);

    const double memchrMs = best(5, [&] {
        qint64 lines = 0;
        // Each step resumes just past the break found. The text ends in a break, so the last
        // search covers zero bytes, returns null and ends the loop.
        for (const char *p = text.constData(), *end = p + text.size();
             (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
            ++lines;
        sink = lines;
    });
    std::printf("%-44s %10.1f ms\n", "memchr line count (the machine's limit)", memchrMs);
    std::printf("%-44s %10.1f ms\n", "isStoredUtf8", best(5, [&] { sink = platform::isStoredUtf8(text); }));

    TextStorage storage;
    const double loadMs = best(5, [&] {
        // Made anew in each run, so each one loads into an empty storage; its destruction falls
        // within the timed run too.
        TextStorage fresh;
        fresh.load(text);
        sink = fresh.lineCount();
    });
    storage.load(text);
    const double rssLoaded = residentMegabytes();
    std::printf("%-44s %10.1f ms\n", "load + line index", loadMs);
    std::printf("%-44s %10.2f MB (%.3f MB a MB of text; file bytes %.0f MB)\n", "resident beyond the file's bytes",
                rssLoaded - rssText, (rssLoaded - rssText) / (text.size() / 1e6), (rssText - rssStart));
    std::printf("%-44s %10lld\n", "lines", static_cast<long long>(storage.lineCount()));

    const qsizetype lines = storage.lineCount();
    const qsizetype units = storage.size();
    const int lookups = 1000000;
    // Drawn before the timing starts, so the cost of the random numbers stays out of the lookup
    // figures.
    std::vector<qsizetype> picks(lookups);
    for (auto &pick : picks)
        pick = random.bounded(lines);
    std::printf("%-44s %10.3f us\n", "lineStart, random line", perCall(lookups, [&](qsizetype i) { sink = sink + storage.lineStart(picks[i]); }));
    std::printf("%-44s %10.3f us\n", "lineEnd, random line", perCall(lookups, [&](qsizetype i) { sink = sink + storage.lineEnd(picks[i]); }));
    // The same array now holds positions in the text instead of line numbers.
    for (auto &pick : picks)
        pick = random.bounded(units);
    std::printf("%-44s %10.3f us\n", "lineAt, random position", perCall(lookups, [&](qsizetype i) { sink = sink + storage.lineAt(picks[i]); }));
    std::printf("%-44s %10.3f us\n", "toCrLf, random position", perCall(lookups, [&](qsizetype i) { sink = sink + storage.toCrLf(picks[i]); }));
    std::printf("%-44s %10.3f us\n", "toByte, random position", perCall(lookups, [&](qsizetype i) { sink = sink + storage.toByte(picks[i]); }));
    std::printf("%-44s %10.3f us\n", "at, random position", perCall(lookups, [&](qsizetype i) { sink = sink + storage.at(picks[i]); }));
    std::printf("%-44s %10.3f us\n", "text of 100 units, random position",
                perCall(100000, [&](qsizetype i) { sink = sink + storage.text(picks[i], 100).size(); }));
    std::printf("%-44s %10.3f us\n", "lineText of a line on screen (50 in a row)", perCall(100000, [&](qsizetype i) {
                    sink = sink + storage.lineText(lines / 2 + i % 50).size();
                }));

    // Edits in the middle; a copy kept as undo would keep it.
    const TextStorage before = storage;
    // Stays fixed while the text changes: typing inserts at middle, middle + 1 and so on, as a
    // moving caret would.
    const qsizetype middle = units / 2;
    std::printf("%-44s %10.3f us\n", "insert a character in the middle (typing)",
                perCall(10000, [&](qsizetype i) { storage.insert(middle + i, u"x"); }));
    // Takes back exactly the characters inserted above, last one first: i = 0 removes at middle +
    // 9999, i = 9999 at middle. The storage is then `units` long again.
    std::printf("%-44s %10.3f us\n", "remove a character in the middle (Backspace)",
                perCall(10000, [&](qsizetype i) { storage.remove(middle + 10000 - 1 - i, 1); }));
    // The picks were drawn below `units`, and the text only grows here, so each stays a valid
    // position.
    std::printf("%-44s %10.3f us\n", "insert at random places",
                perCall(10000, [&](qsizetype i) { storage.insert(picks[i], u"y"); }));
    std::printf("%-44s %10.3f us\n", "remove 1 MB in the middle, and put it back", perCall(100, [&](qsizetype) {
                    // Copied before the removal, so that each round ends with the text it began
                    // with.
                    const TextStorage part = storage.mid(middle, 1000000);
                    storage.remove(middle, 1000000);
                    storage.insert(middle, part);
                }));
    textarea::TextDocument document;
    // Loaded from the original bytes, not from the edited storage, so its size starts at `units`;
    // the undo loop below stops at that size.
    document.load(text);
    // Every sixth character is a space, so the typing forms words of five letters.
    std::printf("%-44s %10.3f us\n", "document: typing in the middle, with undo", perCall(10000, [&](qsizetype i) {
                    document.insert(middle + i, i % 6 == 5 ? u" " : u"w", textarea::EditKind::Typing);
                }));
    // Run once only, because a second run would find the typing already undone. The loop goes by
    // size, so it doesn't depend on how many characters one undo step takes back.
    std::printf("%-44s %10.1f ms\n", "undo all of that typing", best(1, [&] {
                    while (document.canUndo() && document.storage().size() > units)
                        document.undo();
                }));
    std::printf("%-44s %10.1f ms\n", "forEachPiece over all (as Save reads it)", best(5, [&] {
                    qint64 bytes = 0;
                    storage.forEachPiece([&](QByteArrayView piece) {
                        bytes += piece.size();
                        return true;
                    });
                    sink = bytes;
                }));
    std::printf("%-44s %10.1f ms\n", "text() whole, as UTF-16", best(3, [&] { sink = storage.text().size(); }));
    std::printf("%-44s %10.1f ms\n", "QString::fromUtf8 of the bytes, for scale", best(3, [&] { sink = QString::fromUtf8(text).size(); }));
    // Uses the copy after all the edits; it has been alive through each of them.
    sink = sink + before.size();

    // A single line of a tenth the size.
    const QByteArray line = generate(size / 10, true);
    TextStorage single;
    std::printf("\nsingle line: %.0f MB\n", line.size() / 1e6);
    std::printf("%-44s %10.1f ms\n", "load", best(5, [&] {
                    TextStorage fresh;
                    fresh.load(line);
                    sink = fresh.lineCount();
                }));
    single.load(line);
    const qsizetype lineMiddle = single.size() / 2;
    std::printf("%-44s %10.3f us\n", "insert a character in the middle",
                perCall(10000, [&](qsizetype i) { single.insert(lineMiddle + i, u"x"); }));
    std::printf("%-44s %10.3f us\n", "remove a character in the middle",
                perCall(10000, [&](qsizetype i) { single.remove(lineMiddle + 10000 - 1 - i, 1); }));
    // Steps forward through a million neighbouring positions, unlike the random picks above. At
    // the default size the line has about 10 million bytes, so these stay in its second half.
    std::printf("%-44s %10.3f us\n", "at, in the middle", perCall(lookups, [&](qsizetype i) { sink = sink + single.at(lineMiddle + i); }));
    std::printf("%-44s %10.3f us\n", "text of 200 units, in the middle",
                perCall(100000, [&](qsizetype i) { sink = sink + single.text(lineMiddle + i, 200).size(); }));
    std::printf("%-44s %10.3f us\n", "lineStart and lineEnd of the line",
                perCall(100000, [&](qsizetype) { sink = sink + single.lineStart(0) + single.lineEnd(0); }));
    return 0;
}
