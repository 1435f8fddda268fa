#include "TextDocument.h"

#include <vector>

namespace textarea {

namespace {

// One replacement: at `position`, `removed` gave way to `inserted`.
struct Change
{
    qsizetype position = 0;
    TextStorage removed;
    TextStorage inserted;
};

struct Step
{
    std::vector<Change> changes;
    EditKind kind = EditKind::Other;
};

} // namespace

struct TextDocument::History
{
    std::vector<Step> undo;
    std::vector<Step> redo;
    int editDepth = 0;
    bool open = false; // the last step may take more edits of its kind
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

void TextDocument::load(const QByteArray &utf8, qsizetype from, qsizetype length)
{
    TextStorage text;
    text.load(utf8, from, length);
    closeUndoStep();
    replace(0, m_storage.size(), text, EditKind::Other);
    closeUndoStep();
}

void TextDocument::setText(QStringView text)
{
    closeUndoStep();
    replace(0, m_storage.size(), TextStorage(text), EditKind::Other);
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
    Change change{position, m_storage.mid(position, removed), inserted};
    const bool merge = history.open && !history.undo.empty()
                       && (history.editDepth > 0 || (kind != EditKind::Other && history.undo.back().kind == kind));
    if (merge) {
        history.undo.back().changes.push_back(change);
    } else {
        history.undo.push_back(Step{{change}, kind});
    }
    history.redo.clear();
    history.open = history.editDepth > 0 || kind != EditKind::Other;
    m_storage.remove(position, removed);
    m_storage.insert(position, inserted);
    emit changed(position, removed, inserted.size());
}

void TextDocument::beginEdit()
{
    if (m_history->editDepth++ == 0) {
        closeUndoStep();
        m_history->undo.push_back(Step{});
        m_history->open = true;
    }
}

void TextDocument::endEdit()
{
    if (--m_history->editDepth == 0) {
        if (m_history->undo.back().changes.empty())
            m_history->undo.pop_back();
        closeUndoStep();
    }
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
    if (history.undo.empty())
        return {};
    Step step = std::move(history.undo.back());
    history.undo.pop_back();
    history.open = false;
    Selection shown;
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        m_storage.remove(change->position, change->inserted.size());
        m_storage.insert(change->position, change->removed);
        emit changed(change->position, change->inserted.size(), change->removed.size());
        shown = {change->position, change->position + change->removed.size()};
    }
    history.redo.push_back(std::move(step));
    return shown;
}

Selection TextDocument::redo()
{
    History &history = *m_history;
    if (history.redo.empty())
        return {};
    Step step = std::move(history.redo.back());
    history.redo.pop_back();
    Selection shown;
    for (const Change &change : step.changes) {
        m_storage.remove(change.position, change.removed.size());
        m_storage.insert(change.position, change.inserted);
        emit changed(change.position, change.removed.size(), change.inserted.size());
        shown = {change.position + change.inserted.size(), change.position + change.inserted.size()};
    }
    history.undo.push_back(std::move(step));
    return shown;
}

} // namespace textarea
