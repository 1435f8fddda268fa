// Drives the real frmMain offscreen through one scenario and prints one line of
// figures as JSON. One scenario per process run, so the peak resident memory
// belongs to that scenario alone. bench/run starts it, repeats it and tabulates.
//
//   penwick-bench startup
//   penwick-bench bare-startup      (a bare Qt window with a QPlainTextEdit, for scale)
//   penwick-bench open FILE
//   penwick-bench open-in-a-row FILE...   (each opened after the other in one window)
//   penwick-bench save FILE OUTPUT
//   penwick-bench wordcount FILE
//   penwick-bench type-end FILE [KEYS]
//   penwick-bench type-middle FILE [KEYS]
//   penwick-bench selectall FILE
//   penwick-bench ctrl-end FILE      (the caret from the start to the end of the text)
//   penwick-bench resize FILE        (the window one step narrower, to the next paint)

#include "app/Application.h"
#include "app/Services.h"
#include "textarea/TextBox.h"
#include "app/WordCount.h"
#include "app/frmMain.h"
#include "platform/Clock.h"
#include "platform/CommonDialog.h"
#include "platform/FileSearch.h"
#include "platform/KeyInjector.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/SpellingService.h"
#include "platform/TextFile.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Start-up is timed from here when the parent hands no spawn time.
const Clock::time_point mainEntered = Clock::now();

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// How long before main() the parent started this process, when it hands the
// moment it did (CLOCK_MONOTONIC in ns, as steady_clock on Linux); else 0.
double spawnedAgo()
{
    const char *spawned = std::getenv("PENWICK_BENCH_SPAWNED_NS");
    if (!spawned)
        return 0;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    return double(now.count() - std::strtoll(spawned, nullptr, 10)) / 1e9 - secondsSince(mainEntered);
}

// A field of /proc/self/status in MB, such as "VmRSS" or "VmHWM".
double statusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    }
    return -1;
}

// Answers each file dialog with the next path given to it; nothing else is asked.
class PathDialogs : public platform::DialogBackend
{
public:
    void choose(const QString &path) { m_paths.push_back(path); }
    int asked = 0;

    bool showOpen(platform::CommonDialog &dialog) override { return answer(dialog); }
    bool showSave(platform::CommonDialog &dialog) override { return answer(dialog); }
    bool showColor(platform::CommonDialog &) override { return false; }
    bool showFont(platform::CommonDialog &) override { return false; }

private:
    bool answer(platform::CommonDialog &dialog)
    {
        ++asked;
        if (m_paths.empty())
            return false;
        dialog.FileName = m_paths.front();
        m_paths.erase(m_paths.begin());
        return true;
    }
    std::vector<QString> m_paths;
};

// A message shown by the program is a failure of the scenario: it is printed.
class PrintedMessages : public platform::MessageBox
{
public:
    void show(const QString &text, const QString &title) override
    {
        std::fprintf(stderr, "message box \"%s\": %s\n", qPrintable(title), qPrintable(text));
        ++count;
    }
    bool ask(const QString &text, const QString &title) override
    {
        show(text, title);
        return false;
    }
    int count = 0;
};

// Counts the paint events of a widget, or of any widget inside it, and lets the
// caller wait for the next one.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) : m_widget(widget) { qApp->installEventFilter(this); }

    int paints = 0;
    std::function<void()> onFirstPaint;

    /// Runs the event loop until the widget has painted `paints` > `after`, or the
    /// timeout has passed; true when it painted.
    bool waitBeyond(int after, int timeoutMs = 120000)
    {
        if (paints > after)
            return true;
        QEventLoop loop;
        m_loop = &loop;
        m_after = after;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return paints > after;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *painted = static_cast<QWidget *>(watched);
        if (painted != m_widget && !m_widget->isAncestorOf(painted))
            return false;
        // The widget paints first, so that what is timed includes the drawing (and
        // the layout the editor does while drawing); then the paint is counted.
        qApp->removeEventFilter(this);
        QCoreApplication::sendEvent(painted, event);
        qApp->installEventFilter(this);
        ++paints;
        if (paints == 1 && onFirstPaint)
            onFirstPaint();
        if (m_loop && paints > m_after)
            m_loop->quit();
        return true;
    }

private:
    QWidget *m_widget;
    QEventLoop *m_loop = nullptr;
    int m_after = 0;
};

struct Figures
{
    std::string json;
    void add(const char *name, double value)
    {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s\"%s\": %.6g", json.empty() ? "" : ", ", name, value);
        json += buffer;
    }
    void print(const char *scenario) const
    {
        std::printf("{\"scenario\": \"%s\"%s%s}\n", scenario, json.empty() ? "" : ", ", json.c_str());
        std::fflush(stdout);
    }
};

// Sets VmHWM back to the present resident size (Linux 4.0 and later); false when the
// kernel refuses.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

int fail(const char *what)
{
    std::fprintf(stderr, "penwick-bench: %s\n", what);
    return 2;
}

class Bench
{
public:
    Bench(int &argc, char **argv)
        : app(argc, argv),
          services{
              .messages = messages,
              .settings = settings,
              .dialogs = dialogs,
              .files = files,
              .printer = printer,
              .process = process,
              .shell = shell,
              .registry = registry,
              .fileSearch = fileSearch,
              .launcher = launcher,
              .spelling = spelling,
              .keys = keys,
              .clock = clock,
          },
          window(services)
    {
        app.setMessageBox(&messages);
    }

    int run(const QStringList &args);

private:
    int startup();
    int open(const QString &path);
    int openInARow(const QStringList &paths);
    int save(const QString &path, const QString &output);
    int wordcount(const QString &path);
    int typing(const QString &path, bool middle, int keys);
    int selectAll(const QString &path);
    int ctrlEnd(const QString &path);
    int resize(const QString &path);

    void showWindow();
    bool load(const QString &path);
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    QWidget *textArea() const { return window.txtNotepad; }

    Application app;
    PrintedMessages messages;
    platform::QtSettingsStore settings;
    PathDialogs dialogs;
    // The program's own services, as main.cpp builds them.
    platform::QtTextFile files;
    platform::QtPrinter printer;
    platform::QtProcess process;
    platform::QtShell shell;
    platform::DesktopRegistry registry;
    platform::QtFileSearch fileSearch;
    platform::QtLauncher launcher;
    platform::QtSpellingServiceFactory spelling;
    platform::QtKeyInjector keys;
    platform::QtClock clock;
    Services services;
    frmMain window;
};

void Bench::showWindow()
{
    window.Form_Load();
    settle();
}

// Puts a file's text into the text area through File > Open.
bool Bench::load(const QString &path)
{
    dialogs.choose(path);
    window.menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    settle();
    return messages.count == 0 && (window.txtNotepad->textLength() > 0 || QFile(path).size() == 0);
}

int Bench::startup()
{
    Figures figures;
    const double beforeMain = spawnedAgo();
    PaintWatch watch(&window);
    watch.onFirstPaint = [&] {
        figures.add("seconds", beforeMain + secondsSince(mainEntered));
        figures.add("rss_mb", statusMegabytes("VmRSS"));
    };
    window.Form_Load();
    if (!watch.waitBeyond(0, 10000))
        return fail("the window never painted");
    settle();
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("startup");
    return 0;
}

int Bench::open(const QString &path)
{
    showWindow();
    PaintWatch watch(textArea());
    const double rssBefore = statusMegabytes("VmRSS");
    dialogs.choose(path);
    const auto start = Clock::now();
    window.menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    const double handler = secondsSince(start);
    if (dialogs.asked == 0 || messages.count > 0)
        return fail("File > Open did not read the file");
    if (window.txtNotepad->textLength() == 0 && QFile(path).size() > 0)
        return fail("File > Open left the text area empty");
    if (!watch.waitBeyond(0))
        return fail("the text area never painted after the open");
    Figures figures;
    figures.add("seconds", secondsSince(start));
    figures.add("handler_seconds", handler);
    figures.add("rss_mb", statusMegabytes("VmRSS"));
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.add("rss_before_mb", rssBefore);
    figures.add("characters", double(window.txtNotepad->textLength()));
    figures.print("open");
    return 0;
}

// Files opened one after the other in one window through File > Open, as when going
// through a folder: the resident memory at the end, with what undo keeps of the
// earlier texts.
int Bench::openInARow(const QStringList &paths)
{
    showWindow();
    const auto start = Clock::now();
    for (const QString &path : paths) {
        if (!load(path))
            return fail("File > Open did not read a file");
    }
    const double seconds = secondsSince(start);
    settle();
    Figures figures;
    figures.add("seconds_each", seconds / double(paths.size()));
    figures.add("rss_mb", statusMegabytes("VmRSS"));
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.add("files", double(paths.size()));
    figures.print("open-in-a-row");
    return 0;
}

int Bench::save(const QString &path, const QString &output)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    dialogs.choose(output);
    // The peak resident from here on is the save's own, not the open's.
    const bool peakReset = resetPeak();
    const double rssBefore = statusMegabytes("VmRSS");
    const auto start = Clock::now();
    window.menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    const double seconds = secondsSince(start);
    if (messages.count > 0 || !QFile::exists(output))
        return fail("File > Save As did not write the file");
    Figures figures;
    figures.add("seconds", seconds);
    if (peakReset) {
        const double peak = statusMegabytes("VmHWM");
        figures.add("hwm_mb", peak);
        figures.add("added_mb", peak - rssBefore);
    }
    figures.add("bytes", double(QFile(output).size()));
    figures.print("save");
    return 0;
}

// What Tools > Word Count does, without its message box: one pass over the text
// area's stored pieces that counts. A pass that only takes the pieces is timed as
// well; the count's share is the difference.
int Bench::wordcount(const QString &path)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    const auto start = Clock::now();
    qsizetype bytes = 0;
    window.txtNotepad->forEachStoredPiece([&](QByteArrayView piece) {
        bytes += piece.size();
        return true;
    });
    const double textSeconds = secondsSince(start);
    const auto commandStart = Clock::now();
    WordCounter counter;
    window.txtNotepad->forEachStoredPiece([&](QByteArrayView piece) {
        counter.add(piece);
        return true;
    });
    const qsizetype count = counter.count();
    const double seconds = secondsSince(commandStart);
    Figures figures;
    figures.add("seconds", seconds);
    figures.add("text_seconds", textSeconds);
    figures.add("count_seconds", std::max(0.0, seconds - textSeconds));
    figures.add("words", double(count));
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("wordcount");
    return 0;
}

int Bench::typing(const QString &path, bool middle, int keys)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    TextBox &text = *window.txtNotepad;
    text.setSelStart(middle ? text.textLength() / 2 : text.textLength());
    text.setFocus();
    settle();
    PaintWatch watch(textArea());
    textArea()->update();
    watch.waitBeyond(0);

    // A key that takes seconds would make 50 of them take minutes: typing stops
    // once the keys so far have taken the budget, and the figures say how many.
    const double budget = std::strtod(qgetenv("PENWICK_BENCH_TYPING_BUDGET").constData(), nullptr);
    const double budgetSeconds = budget > 0 ? budget : 10;
    std::vector<double> times;
    const auto typingStart = Clock::now();
    const qsizetype lengthBefore = text.textLength();
    for (int i = 0; i < keys; ++i) {
        const int painted = watch.paints;
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(text.inputWidget(), &press);
        QCoreApplication::sendEvent(text.inputWidget(), &release);
        if (!watch.waitBeyond(painted))
            return fail("the text area never painted after a key");
        times.push_back(secondsSince(start));
        if (secondsSince(typingStart) > budgetSeconds && times.size() >= 3)
            break;
    }
    if (text.textLength() != lengthBefore + qsizetype(times.size()))
        return fail("the typed keys did not all reach the text");
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    Figures figures;
    figures.add("seconds", sorted[sorted.size() / 2]);
    figures.add("max_seconds", sorted.back());
    figures.add("keys", double(times.size()));
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print(middle ? "type-middle" : "type-end");
    return 0;
}

int Bench::selectAll(const QString &path)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    TextBox &text = *window.txtNotepad;
    text.setSelStart(0);
    settle();
    PaintWatch watch(textArea());
    textArea()->update();
    watch.waitBeyond(0);
    const int painted = watch.paints;
    const qsizetype length = text.textLength();
    const auto start = Clock::now();
    window.menuItem(QStringLiteral("mnuEditSelect"))->trigger();
    const bool byMenu = text.selLength() == length;
    if (!byMenu) {
        text.setSelStart(0);
        text.setSelLength(length);
    }
    if (text.selLength() != length)
        return fail("the selection does not cover the text");
    if (!watch.waitBeyond(painted))
        return fail("the text area never painted after Select All");
    Figures figures;
    figures.add("seconds", secondsSince(start));
    figures.add("by_menu", byMenu ? 1 : 0);
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("selectall");
    return 0;
}

// Ctrl+End from the start of the text: the caret's move to the end and the paint of
// the view there.
int Bench::ctrlEnd(const QString &path)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    TextBox &text = *window.txtNotepad;
    text.setSelStart(0);
    text.setFocus();
    settle();
    PaintWatch watch(textArea());
    textArea()->update();
    watch.waitBeyond(0);
    const int painted = watch.paints;
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(text.inputWidget(), &press);
    QCoreApplication::sendEvent(text.inputWidget(), &release);
    if (!watch.waitBeyond(painted))
        return fail("the text area never painted after Ctrl+End");
    const double seconds = secondsSince(start);
    if (text.selStart() != text.textLength())
        return fail("Ctrl+End did not take the caret to the end");
    Figures figures;
    figures.add("seconds", seconds);
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("ctrl-end");
    return 0;
}

// The window made 10 % narrower, as a person dragging its edge: the time until the
// text area has painted at its new width.
int Bench::resize(const QString &path)
{
    showWindow();
    if (!load(path))
        return fail("the text did not load");
    PaintWatch watch(textArea());
    textArea()->update();
    watch.waitBeyond(0);
    const int painted = watch.paints;
    const int widthBefore = textArea()->width();
    const auto start = Clock::now();
    window.resize(window.width() * 9 / 10, window.height());
    if (!watch.waitBeyond(painted))
        return fail("the text area never painted after the resize");
    const double seconds = secondsSince(start);
    if (textArea()->width() >= widthBefore)
        return fail("the text area did not get narrower");
    Figures figures;
    figures.add("seconds", seconds);
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("resize");
    return 0;
}

int Bench::run(const QStringList &args)
{
    const QString scenario = args.value(0);
    if (scenario == QLatin1String("startup"))
        return startup();
    if (scenario == QLatin1String("open") && args.size() == 2)
        return open(args[1]);
    if (scenario == QLatin1String("open-in-a-row") && args.size() >= 2)
        return openInARow(args.mid(1));
    if (scenario == QLatin1String("save") && args.size() == 3)
        return save(args[1], args[2]);
    if (scenario == QLatin1String("wordcount") && args.size() == 2)
        return wordcount(args[1]);
    if ((scenario == QLatin1String("type-end") || scenario == QLatin1String("type-middle")) && args.size() >= 2)
        return typing(args[1], scenario == QLatin1String("type-middle"), args.size() > 2 ? args[2].toInt() : 50);
    if (scenario == QLatin1String("selectall") && args.size() == 2)
        return selectAll(args[1]);
    if (scenario == QLatin1String("ctrl-end") && args.size() == 2)
        return ctrlEnd(args[1]);
    if (scenario == QLatin1String("resize") && args.size() == 2)
        return resize(args[1]);
    return fail("unknown scenario or wrong arguments");
}

// The toolkit's own start-up cost: a bare window holding a QPlainTextEdit.
int bareStartup(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit window;
    window.resize(433, 433);
    Figures figures;
    PaintWatch watch(&window);
    watch.onFirstPaint = [&] {
        figures.add("seconds", spawnedAgo() + secondsSince(mainEntered));
        figures.add("rss_mb", statusMegabytes("VmRSS"));
    };
    window.show();
    if (!watch.waitBeyond(0, 10000))
        return fail("the window never painted");
    figures.add("hwm_mb", statusMegabytes("VmHWM"));
    figures.print("bare-startup");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc == 2 && std::strcmp(argv[1], "bare-startup") == 0)
        return bareStartup(argc, argv);
    Bench bench(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return bench.run(args);
}
