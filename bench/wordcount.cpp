// Word count on a large text: the count itself over the file's UTF-8, and the whole
// command's work (a pass over the text area's stored pieces that counts), next to
// reading the file and `wc -w`.
//
//   bench_wordcount [FILE]    without FILE, 100 MB of generated text
#include "textarea/TextBox.h"
#include "app/WordCount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The best of a few runs, in milliseconds.
double best(int runs, const std::function<void()> &work)
{
    // Any real run is faster than this, so the first one sets the value.
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// Writes the same words for a given size, with empty lines and, about once in twenty gaps, a
// double space, so that counting separators wouldn't give the number of words.
void generate(const QString &path, qint64 size)
{
    const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "a", "consectetur", "adipiscing"};
    QRandomGenerator random(1);
    QByteArray text;
    // A last line of 14 words of 11 letters, 13 double spaces and CR LF is 182 bytes, within the
    // 200 spare.
    text.reserve(size + 200);
    while (text.size() < size) {
        const int count = random.bounded(15);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += random.bounded(20) == 0 ? "  " : " ";
            text += words[random.bounded(int(std::size(words)))];
        }
        text += "\r\n";
    }
    QFile file(path);
    // A short write ends the program too, as the figures would otherwise be for a truncated file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    // Keeps a platform chosen by the user, and must run before the QApplication reads the
    // variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Declared in main because its destructor deletes the directory: the generated file must last
    // until wc has read it.
    QTemporaryDir scratch;
    QString path = app.arguments().value(1);
    if (path.isEmpty()) {
        path = scratch.filePath(QStringLiteral("words.txt"));
        generate(path, 100'000'000);
    }

    // Outlives the timed reads, as both counts below work on the bytes of the last one.
    QByteArray bytes;
    const double read = best(3, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        bytes = file.readAll();
    });
    qsizetype count = 0;
    const double counting = best(5, [&] { count = wordCount(bytes); });

    QByteArray wcOutput;
    // Includes starting the process; -1 waits for its end without a time limit.
    const double wc = best(3, [&] {
        QProcess process;
        process.start(QStringLiteral("wc"), {QStringLiteral("-w"), path});
        process.waitForFinished(-1);
        wcOutput = process.readAllStandardOutput().trimmed();
    });

    TextBox area;
    // Loaded once outside the timing, so the figure below covers the pass over the pieces alone.
    area.loadStoredText(bytes, 0, bytes.size(), QStringLiteral("\r\n"));
    qsizetype fromArea = 0;
    const double command = best(3, [&] {
        // A new counter per run, or the three runs would add up; within a run it takes in all
        // pieces before its count is read.
        WordCounter counter;
        area.forEachStoredPiece([&](QByteArrayView piece) {
            counter.add(piece);
            return true;
        });
        fromArea = counter.count();
    });

    std::printf("file            %s, %lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
    std::printf("read            %8.1f ms\n", read);
    std::printf("wordCount       %8.1f ms   %lld words\n", counting, static_cast<long long>(count));
    std::printf("text area+count %8.1f ms   %lld words\n", command, static_cast<long long>(fromArea));
    std::printf("wc -w           %8.1f ms   %s (counts whitespace-separated words)\n", wc, wcOutput.constData());
    return 0;
}
