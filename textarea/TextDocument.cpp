#include "TextDocument.h"

#include <vector>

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
};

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

} // namespace

struct TextDocument::History
{
    std::vector<Step> undo;
    std::vector<Step> redo;
    int editDepth = 0;
    bool groupStarted = false;    // the edits of the open group have their step
    bool open = false;            // the last step may take more edits of its kind
    bool openBeforeGroup = false; // `open` when the group began
};

TextDocument::TextDocument(QObject *parent) : QObject(parent), m_history(std::make_unique<History>()) {}

TextDocument::~TextDocument() = default;

QString TextDocument::withLineBreaks(QStringView text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            result += m_lineBreak;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

void TextDocument::load(const QByteArray &utf8, qsizetype from, qsizetype length, const platform::TextScan &scan)
{
    TextStorage text;
    text.load(utf8, from, length, scan);
    replaceWhole(text);
}

void TextDocument::setText(QStringView text) { replaceWhole(TextStorage(text)); }

// The whole text replaced is a step of its own; it keeps the earlier text as a
// snapshot, however large.
void TextDocument::replaceWhole(const TextStorage &text)
{
    closeUndoStep();
    replace(0, m_storage.size(), text, EditKind::Other);
    closeUndoStep();
}

void TextDocument::insert(qsizetype position, QStringView text, EditKind kind)
{
    replace(position, 0, TextStorage(text), kind);
}

void TextDocument::remove(qsizetype position, qsizetype length, EditKind kind)
{
    replace(position, length, TextStorage(), kind);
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
}

void TextDocument::closeUndoStep()
{
    if (m_history->editDepth == 0)
        m_history->open = false;
}

bool TextDocument::canUndo() const { return !m_history->undo.empty(); }
bool TextDocument::canRedo() const { return !m_history->redo.empty(); }

Selection TextDocument::undo()
{
    History &history = *m_history;
    if (history.undo.empty() || history.editDepth > 0)
        return {};
    Step step = std::move(history.undo.back());
    history.undo.pop_back();
    history.open = false;
    Selection shown;
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        m_storage.replaceExactly(change->position, change->inserted.size(), change->removed);
        emit changed(change->position, change->inserted.size(), change->removed.size());
        shown = {change->position, change->position + change->removed.size()};
    }
    history.redo.push_back(std::move(step));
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
    Selection shown;
    for (const Change &change : step.changes) {
        m_storage.replaceExactly(change.position, change.removed.size(), change.inserted);
        emit changed(change.position, change.removed.size(), change.inserted.size());
        const qsizetype end = change.position + change.inserted.size();
        shown = {end, end};
    }
    history.undo.push_back(std::move(step));
    return shown;
}

} // namespace textarea
