#include "TextDocument.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace textarea {

namespace {

// One replacement: at `position`, `removed` gave way to `inserted`. Both are shared
// parts of the storage, not copies.
struct Change
{
    qsizetype position = 0;
    TextStorage removed;
    TextStorage inserted;
};

struct Step
{
    std::vector<Change> changes;
    EditKind kind = EditKind::Other; // of the step's last edit
    char32_t lastTyped = 0;          // the last character typed into it
    bool whole = false;              // the whole text replaced
    bool keepsState = false;         // the document's state went from stateBefore to stateAfter
    QVariant stateBefore;
    QVariant stateAfter;
};

// The undo memory is measured anew once the steps have taken in this many bytes (or a
// sixteenth of the bound, if less) since it last was, so that a run of small edits is
// not measured at each key.
constexpr qsizetype uncountedBytesLimit = qsizetype(1) << 20;
// Dropping at least this much hands the allocator's free pages back to the system.
constexpr qsizetype trimAfterBytes = qsizetype(1) << 20;

qsizetype undoMemoryBytes = TextDocument::defaultUndoMemoryBytes;

qsizetype bytesOf(const Change &change) { return change.removed.byteSize() + change.inserted.byteSize(); }

bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_'; }

char32_t firstCharacter(const TextStorage &text)
{
    const char16_t first = text.at(0);
    if (QChar::isHighSurrogate(first) && QChar::isLowSurrogate(text.at(1)))
        return QChar::surrogateToUcs4(first, text.at(1));
    return first;
}

char32_t lastCharacter(const TextStorage &text)
{
    const qsizetype n = text.size();
    const char16_t last = text.at(n - 1);
    if (n >= 2 && QChar::isLowSurrogate(last) && QChar::isHighSurrogate(text.at(n - 2)))
        return QChar::surrogateToUcs4(text.at(n - 2), last);
    return last;
}

TextStorage joined(TextStorage first, const TextStorage &second)
{
    first.insert(first.size(), second);
    return first;
}

// Adds an edit to the step it continues: typing at the end of what was typed, unless
// a word ends there; a Backspace just before what Backspace took; a Delete just where
// Delete took.
bool merge(Step &step, const Change &edit, EditKind kind)
{
    if (kind != step.kind || kind == EditKind::Other || step.changes.empty())
        return false;
    Change &last = step.changes.back();
    switch (kind) {
    case EditKind::Typing: {
        if (edit.inserted.isEmpty() || last.position + last.inserted.size() != edit.position)
            return false;
        if (isWordCharacter(step.lastTyped) && !isWordCharacter(firstCharacter(edit.inserted)))
            return false;
        // What an overtyped character took lay just after what was typed before it.
        if (!edit.removed.isEmpty())
            last.removed = joined(last.removed, edit.removed);
        last.inserted.insert(last.inserted.size(), edit.inserted);
        step.lastTyped = lastCharacter(edit.inserted);
        return true;
    }
    case EditKind::Backspace:
        if (!edit.inserted.isEmpty() || !last.inserted.isEmpty()
            || edit.position + edit.removed.size() != last.position)
            return false;
        last.removed = joined(edit.removed, last.removed);
        last.position = edit.position;
        return true;
    case EditKind::Delete:
        if (!edit.inserted.isEmpty() || !last.inserted.isEmpty() || edit.position != last.position)
            return false;
        last.removed = joined(last.removed, edit.removed);
        return true;
    case EditKind::Other:
        break;
    }
    return false;
}

// What the undo steps alone keep: the buffers the text no longer uses, each counted once,
// in all and by the newest step that keeps each (dropping the steps up to that one
// frees it).
struct UndoMemory
{
    qsizetype total = 0;
    std::vector<qsizetype> freedBy;
};

UndoMemory measureUndoMemory(const std::vector<Step> &steps, const TextStorage &text)
{
    std::unordered_set<const void *> shown;
    text.forEachBuffer([&](const void *buffer, qsizetype) { shown.insert(buffer); });
    struct Use
    {
        std::size_t newestStep;
        qsizetype bytes;
    };
    std::unordered_map<const void *, Use> kept;
    UndoMemory memory;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto count = [&](const void *buffer, qsizetype bytes) {
            if (shown.contains(buffer))
                return;
            const auto [use, added] = kept.try_emplace(buffer, Use{i, bytes});
            if (added)
                memory.total += bytes;
            else
                use->second.newestStep = i;
        };
        for (const Change &change : steps[i].changes) {
            change.removed.forEachBuffer(count);
            change.inserted.forEachBuffer(count);
        }
    }
    memory.freedBy.resize(steps.size());
    for (const auto &[buffer, use] : kept)
        memory.freedBy[use.newestStep] += use.bytes;
    return memory;
}

// How many of the oldest steps go for the rest to keep at most `limit` bytes. The newest
// step stays, and so does the latest whole-text step (the document before an Open,
// however large) unless the steps after it are over the limit on their own.
std::size_t oldStepsToDrop(const std::vector<Step> &steps, const UndoMemory &memory, qsizetype limit)
{
    qsizetype total = memory.total;
    if (total <= limit)
        return 0;
    const std::size_t newest = steps.size() - 1;
    std::size_t latestWhole = newest;
    for (std::size_t i = newest + 1; i-- > 0;) {
        if (steps[i].whole) {
            latestWhole = i;
            break;
        }
    }
    std::size_t dropped = 0;
    while (dropped < latestWhole && total > limit)
        total -= memory.freedBy[dropped++];
    if (dropped == latestWhole && total - memory.freedBy[dropped] > limit) {
        while (dropped < newest && total > limit)
            total -= memory.freedBy[dropped++];
    }
    // Where the bound cannot be reached, steps that would free nothing stay.
    while (dropped > 0 && memory.freedBy[dropped - 1] == 0)
        --dropped;
    return dropped;
}

} // namespace

struct TextDocument::History
{
    std::vector<Step> undo;
    std::vector<Step> redo;
    int editDepth = 0;
    bool groupStarted = false;    // the edits of the open group have their step
    bool open = false;            // the last step may take more edits of its kind
    bool openBeforeGroup = false; // `open` when the group began
    qsizetype uncountedBytes = 0; // taken in by steps since the undo memory was measured
};

void appendWithLineBreaks(QString &out, QStringView text, QStringView lineBreak, bool &afterCr)
{
    // The runs between breaks are appended whole.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            afterCr = false;
            continue;
        }
        out.append(text.sliced(from, i - from));
        from = i + 1;
        if (c == u'\n' && afterCr) {
            afterCr = false; // the LF of a CR LF already written
            continue;
        }
        out.append(lineBreak);
        afterCr = c == u'\r';
    }
    out.append(text.sliced(from));
}

QString withLineBreaks(QStringView text, QStringView lineBreak)
{
    QString out;
    out.reserve(text.size());
    bool afterCr = false;
    appendWithLineBreaks(out, text, lineBreak, afterCr);
    return out;
}

TextDocument::TextDocument(QObject *parent) : QObject(parent), m_history(std::make_unique<History>()) {}

TextDocument::~TextDocument() = default;

QString TextDocument::withLineBreaks(QStringView text) const
{
    return textarea::withLineBreaks(text, m_lineBreak);
}

void TextDocument::setUndoMemoryBytes(qsizetype bytes) { undoMemoryBytes = std::max<qsizetype>(bytes, 0); }

void TextDocument::load(const QByteArray &utf8, qsizetype from, qsizetype length, const platform::TextScan &scan,
                        const QVariant &state)
{
    TextStorage text;
    text.load(utf8, from, length, scan);
    replaceWhole(text, state);
}

void TextDocument::setText(QStringView text, const QVariant &state) { replaceWhole(TextStorage(text), state); }

// The whole text replaced is a step of its own; it keeps the earlier text as a
// snapshot, and the earlier state with it. A new state is a step even where the text
// stays empty, so that undo brings the earlier document back.
void TextDocument::replaceWhole(const TextStorage &text, const QVariant &state)
{
    History &history = *m_history;
    closeUndoStep();
    const qsizetype steps = qsizetype(history.undo.size());
    replace(0, m_storage.size(), text, EditKind::Other);
    if (history.editDepth == 0) {
        if (state.isValid() && qsizetype(history.undo.size()) == steps) {
            history.redo.clear();
            history.undo.push_back(Step{});
        }
        if (qsizetype(history.undo.size()) > steps) {
            Step &step = history.undo.back();
            step.whole = true;
            if (state.isValid()) {
                step.keepsState = true;
                step.stateBefore = m_state;
                step.stateAfter = state;
            }
        }
    }
    if (state.isValid())
        m_state = state;
    closeUndoStep();
    if (history.editDepth == 0)
        limitUndoMemory();
}

void TextDocument::insert(qsizetype position, QStringView text, EditKind kind)
{
    replace(position, 0, TextStorage(text), kind);
    limitUndoMemoryWhenDue();
}

void TextDocument::remove(qsizetype position, qsizetype length, EditKind kind)
{
    replace(position, length, TextStorage(), kind);
    limitUndoMemoryWhenDue();
}

void TextDocument::replace(qsizetype position, qsizetype removed, const TextStorage &inserted, EditKind kind)
{
    History &history = *m_history;
    // The ends of the range as TextStorage::replace takes them.
    const qsizetype from = std::clamp<qsizetype>(position, 0, m_storage.size());
    const qsizetype end = removed >= m_storage.size() - from ? m_storage.size()
                                                             : m_storage.clamp(from + std::max<qsizetype>(removed, 0));
    position = m_storage.clamp(from);
    if (end == position && inserted.isEmpty())
        return;
    Change change{position, m_storage.mid(position, end - position), inserted};
    const TextStorage keptInserted = inserted; // `inserted` may be the storage itself
    history.redo.clear();
    history.uncountedBytes += bytesOf(change);

    if (history.editDepth > 0) {
        if (!history.groupStarted) {
            history.undo.push_back(Step{});
            history.groupStarted = true;
        }
        history.undo.back().changes.push_back(change);
    } else if (!(history.open && !history.undo.empty() && merge(history.undo.back(), change, kind))) {
        history.undo.push_back(Step{{change}, kind});
    }
    Step &step = history.undo.back();
    step.kind = kind;
    if (kind == EditKind::Typing && !keptInserted.isEmpty())
        step.lastTyped = lastCharacter(keptInserted);
    history.open = history.editDepth > 0 || kind != EditKind::Other;

    m_storage.replaceExactly(position, end - position, keptInserted);
    emit changed(position, end - position, keptInserted.size());
}

void TextDocument::beginEdit()
{
    if (m_history->editDepth++ == 0) {
        m_history->openBeforeGroup = m_history->open;
        m_history->open = false;
        m_history->groupStarted = false;
    }
}

void TextDocument::endEdit()
{
    History &history = *m_history;
    if (history.editDepth == 0 || --history.editDepth > 0)
        return;
    // An overtyped character (the one it took, then the one typed, at one place) goes
    // on in the typing before it, as typing does.
    if (history.groupStarted && history.openBeforeGroup && history.undo.size() >= 2) {
        const Step &group = history.undo.back();
        if (group.changes.size() == 2 && group.kind == EditKind::Typing) {
            const Change &taken = group.changes[0];
            const Change &typed = group.changes[1];
            if (taken.inserted.isEmpty() && typed.removed.isEmpty() && taken.position == typed.position) {
                const Change overtyped{typed.position, taken.removed, typed.inserted};
                if (merge(history.undo[history.undo.size() - 2], overtyped, EditKind::Typing))
                    history.undo.pop_back();
            }
        }
    }
    // Typing that ended the group (a selection typed over) goes on into its step.
    history.open = history.groupStarted && history.undo.back().kind == EditKind::Typing;
    history.groupStarted = false;
    limitUndoMemoryWhenDue();
}

void TextDocument::limitUndoMemoryWhenDue()
{
    if (m_history->editDepth == 0 && m_history->uncountedBytes > std::min(uncountedBytesLimit, undoMemoryBytes / 16))
        limitUndoMemory();
}

// Runs after a new edit, when there are no redo steps to count.
void TextDocument::limitUndoMemory()
{
    History &history = *m_history;
    history.uncountedBytes = 0;
    if (history.undo.size() < 2)
        return;
    const UndoMemory memory = measureUndoMemory(history.undo, m_storage);
    const std::size_t dropped =
        oldStepsToDrop(history.undo, memory, std::max(m_storage.byteSize(), undoMemoryBytes));
    if (dropped == 0)
        return;
    qsizetype freed = 0;
    for (std::size_t i = 0; i < dropped; ++i)
        freed += memory.freedBy[i];
    history.undo.erase(history.undo.begin(), history.undo.begin() + qsizetype(dropped));
#if defined(__GLIBC__)
    // Large buffers were mapped on their own and are unmapped as they go; the pieces'
    // nodes and smaller buffers leave free pages in the heap, which go back here.
    if (freed >= trimAfterBytes)
        malloc_trim(0);
#endif
}

void TextDocument::closeUndoStep()
{
    if (m_history->editDepth == 0)
        m_history->open = false;
}

bool TextDocument::canUndo() const { return !m_history->undo.empty(); }
bool TextDocument::canRedo() const { return !m_history->redo.empty(); }

// Where the caret goes after undo or redo has replayed a step's changes: after the
// rightmost text that came back (an overtyped word, a selection typed over, a moved
// text), or where text went when none came back. Positions seen so far move with the
// text as later changes of the step are applied.
class CaretAfterStep
{
public:
    void replaced(qsizetype position, qsizetype removed, qsizetype inserted)
    {
        m_end = follow(m_end, position, removed, inserted);
        m_point = follow(m_point, position, removed, inserted);
        if (inserted > 0)
            m_end = std::max(m_end, position + inserted);
        else
            m_point = position;
    }
    Selection shown() const
    {
        const qsizetype caret = m_end >= 0 ? m_end : m_point;
        return {caret, caret};
    }

private:
    static qsizetype follow(qsizetype at, qsizetype position, qsizetype removed, qsizetype inserted)
    {
        if (at >= position + removed)
            return at + inserted - removed;
        return at > position ? position + inserted : at;
    }

    qsizetype m_end = -1;
    qsizetype m_point = 0;
};

Selection TextDocument::undo()
{
    History &history = *m_history;
    if (history.undo.empty() || history.editDepth > 0)
        return {};
    Step step = std::move(history.undo.back());
    history.undo.pop_back();
    history.open = false;
    CaretAfterStep caret;
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        m_storage.replaceExactly(change->position, change->inserted.size(), change->removed);
        emit changed(change->position, change->inserted.size(), change->removed.size());
        caret.replaced(change->position, change->inserted.size(), change->removed.size());
    }
    const Selection shown = caret.shown();
    history.redo.push_back(std::move(step));
    const Step &done = history.redo.back();
    if (done.keepsState) {
        m_state = done.stateBefore;
        emit documentStateRestored(m_state);
    }
    return shown;
}

Selection TextDocument::redo()
{
    History &history = *m_history;
    if (history.redo.empty() || history.editDepth > 0)
        return {};
    Step step = std::move(history.redo.back());
    history.redo.pop_back();
    history.open = false;
    CaretAfterStep caret;
    for (const Change &change : step.changes) {
        m_storage.replaceExactly(change.position, change.removed.size(), change.inserted);
        emit changed(change.position, change.removed.size(), change.inserted.size());
        caret.replaced(change.position, change.removed.size(), change.inserted.size());
    }
    const Selection shown = caret.shown();
    history.undo.push_back(std::move(step));
    const Step &done = history.undo.back();
    if (done.keepsState) {
        m_state = done.stateAfter;
        emit documentStateRestored(m_state);
    }
    return shown;
}

} // namespace textarea
