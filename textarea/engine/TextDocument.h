#pragma once

#include "TextStorage.h"

#include <QObject>
#include <QVariant>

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

/// `text` with each of its line breaks (CR LF, lone CR, lone LF) as `lineBreak`.
QString withLineBreaks(QStringView text, QStringView lineBreak);
/// Appends `text` to `out` with each of its line breaks as `lineBreak`, for a text
/// handed on in pieces: `afterCr` carries a CR that ended the piece before, so that its
/// LF, if it comes first here, is not taken for a break of its own.
void appendWithLineBreaks(QString &out, QStringView text, QStringView lineBreak, bool &afterCr);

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
    /// TextStorage::load does (`scan`, when given, holds the pieces already counted);
    /// `setText` keeps the text's breaks as they are. A valid `state` becomes the
    /// document's state with the text, and the step keeps the one before: undo hands that
    /// back by documentStateRestored(), redo this one.
    void load(const QByteArray &utf8, qsizetype from = 0, qsizetype length = -1, const platform::TextScan &scan = {},
              const QVariant &state = {});
    void setText(QStringView text, const QVariant &state = {});

    /// What the text belongs to, as the program keeps it (its file, say): a value the
    /// document holds and hands back, and never looks into. Set here without an undo step.
    QVariant documentState() const { return m_state; }
    void setDocumentState(const QVariant &state) { m_state = state; }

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
    /// Undoes or redoes one step and returns where the caret goes, with nothing selected:
    /// the end of the change (after text that came back, where text went). No step:
    /// nothing happens.
    Selection undo();
    Selection redo();

    /// The text that undo steps alone keep (buffers the text no longer uses) stays within
    /// the larger of the text's size and this many bytes: the oldest steps are dropped
    /// first, and their memory goes back to the system. The newest step always stays, and
    /// the latest whole-text step too unless the steps after it are over the limit on
    /// their own. Tests make it small.
    static constexpr qsizetype defaultUndoMemoryBytes = qsizetype(256) << 20;
    static void setUndoMemoryBytes(qsizetype bytes);

signals:
    /// `removed` units at `position` were replaced by `inserted` units.
    void changed(qsizetype position, qsizetype removed, qsizetype inserted);
    /// An undo or redo took the document to `state`, which a whole-text step kept.
    void documentStateRestored(const QVariant &state);

private:
    struct History;

    void replace(qsizetype position, qsizetype removed, const TextStorage &inserted, EditKind kind);
    void replaceWhole(const TextStorage &text, const QVariant &state);
    void limitUndoMemoryWhenDue();
    void limitUndoMemory();

    TextStorage m_storage;
    QString m_lineBreak = QStringLiteral("\r\n");
    QVariant m_state;
    std::unique_ptr<History> m_history;
};

} // namespace textarea
