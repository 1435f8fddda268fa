#pragma once

#include "TextStorage.h"

#include <QObject>

#include <memory>

namespace textarea {

// What an edit was, for grouping edits into undo steps as users expect: typed
// characters merge into words, deletions by Backspace or Delete into runs.
enum class EditKind {
    Typing,     // a character typed at the caret
    Backspace,  // one character before the caret deleted
    Delete,     // one character after the caret deleted
    Other,      // paste, cut, drop, a whole-word delete, an input method's text: a step of its own
};

// A selection to show after an undo or redo: the anchor and the caret, as positions.
struct Selection
{
    qsizetype anchor = 0;
    qsizetype caret = 0;
};

// The document behind the text area: its text, the style of the line breaks that are
// typed or pasted into it, and the history of its changes for undo and redo.
class TextDocument : public QObject
{
    Q_OBJECT

public:
    explicit TextDocument(QObject *parent = nullptr);
    ~TextDocument() override;

    const TextStorage &storage() const { return m_storage; }

    /// The line break that typed and pasted breaks become ("\r\n", "\n" or "\r").
    QString lineBreak() const { return m_lineBreak; }
    void setLineBreak(const QString &lineBreak) { m_lineBreak = lineBreak; }
    /// `text` with each of its breaks (CR LF, lone CR, lone LF) in lineBreak()'s style.
    QString withLineBreaks(QStringView text) const;

    /// Replaces the whole text as one undoable step (New, Open, Close, a spell check):
    /// the earlier text comes back with undo(). `load` shares the bytes, as
    /// TextStorage::load does; `setText` keeps the text's breaks as they are.
    void load(const QByteArray &utf8, qsizetype from = 0, qsizetype length = -1, const platform::TextScan &scan = {});
    void setText(QStringView text);

    /// Edits; `text` is inserted as it stands (callers apply withLineBreaks first).
    void insert(qsizetype position, QStringView text, EditKind kind = EditKind::Other);
    void remove(qsizetype position, qsizetype length, EditKind kind = EditKind::Other);

    /// Edits between begin and end become one undo step (a selection replaced by a
    /// typed character, a moved text). Calls nest.
    void beginEdit();
    void endEdit();
    /// The next edit starts a new undo step even where it would merge (the caret moved).
    void closeUndoStep();

    bool canUndo() const;
    bool canRedo() const;
    /// Undoes or redoes one step and returns the selection to show: the text that came
    /// back selected, or the caret where the change was. No step: nothing happens.
    Selection undo();
    Selection redo();

signals:
    /// `removed` units at `position` were replaced by `inserted` units.
    void changed(qsizetype position, qsizetype removed, qsizetype inserted);

private:
    struct History;

    void replace(qsizetype position, qsizetype removed, const TextStorage &inserted, EditKind kind);
    void replaceWhole(const TextStorage &text);

    TextStorage m_storage;
    QString m_lineBreak = QStringLiteral("\r\n");
    std::unique_ptr<History> m_history;
};

} // namespace textarea
