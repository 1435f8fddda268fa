#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <algorithm>

namespace textarea {

class RowLayout;
class TextDocument;
class TextStorage;
enum class EditKind;

// The caret of a text area and the rules of moving it and of editing at it, with no
// widget: the caret, the anchor of the selection, the column that Up and Down keep and
// overwrite mode, over a TextDocument, asking a RowLayout where the rows are.
//
// Every command places the caret once, when its edit is done, and says so by
// caretMoved (and selectionChanged where the selection was or becomes non-empty).
// Changes the document makes otherwise (a whole new text, another editor) move the
// caret and the anchor with their text and forget the column. A caret moved by a command ends the undo
// step that typing was filling. In a read-only caret every edit does nothing; moves
// and selections still work.
class Caret : public QObject
{
    Q_OBJECT

public:
    enum class Move {
        NextCharacter,     // a grapheme on; with a selection and no Shift, to its end
        PreviousCharacter, // a grapheme back; with a selection and no Shift, to its start
        NextWord,
        PreviousWord,
        NextRow,           // Down, at the remembered column
        PreviousRow,       // Up, at the remembered column
        NextPage,
        PreviousPage,
        RowStart,          // Home: the start of the row as drawn
        RowEnd,            // End: the end of the row as drawn, before the blank it wrapped at
        LineStart,         // of the logical line
        LineEnd,
        DocumentStart,
        DocumentEnd,
    };
    Q_ENUM(Move)

    enum class Deletion {
        PreviousCharacter, // Backspace: one code point, a surrogate pair or a CR LF whole
        NextCharacter,     // Delete: one grapheme
        PreviousWord,      // Ctrl+Backspace
        NextWord,          // Ctrl+Delete
    };
    Q_ENUM(Deletion)

    /// A caret at the start of `document`, moving by the rows of `layout`; both outlive
    /// the caret (or are handed over by setDocument first). A null document is given
    /// later by setDocument, before any other call.
    Caret(TextDocument *document, RowLayout *layout, QObject *parent = nullptr);
    ~Caret() override;

    TextDocument *document() const { return m_document; }
    /// Another document, the caret at its start with nothing selected and no column.
    void setDocument(TextDocument *document);

    qsizetype position() const { return m_caret; }
    qsizetype anchor() const { return m_anchor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    /// The x, in pixels, that moves by row and page keep; negative when none is kept.
    qreal rememberedX() const { return m_desiredX; }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool overwriteMode() const { return m_overwrite; }
    void setOverwriteMode(bool overwrite);

    /// Selects from `anchor` to `caret`, both clamped to the text and moved off the
    /// middle of a surrogate pair or a CR LF.
    void setSelection(qsizetype anchor, qsizetype caret);
    /// The caret to `position`, keeping the anchor where it is when `select`.
    void moveTo(qsizetype position, bool select = false);
    void selectAll();
    /// Moves the caret, keeping the anchor when `select`. Returns how far a page move
    /// went, in pixels (down positive), for the view to scroll by; 0 for the others.
    qreal move(Move where, bool select = false);

    /// Typed text (a character, a tab) at the caret: over the selection if any; in
    /// overwrite mode over the character after the caret, unless that is a line break.
    void type(const QString &text);
    /// The selection if there is one, otherwise the text `what` says.
    void erase(Deletion what);
    void deleteSelection();
    /// Enter: the document's line break, over the selection.
    void insertLineBreak();
    /// `text` with the document's line breaks over the selection, an undo step of its own
    /// (an empty text deletes the selection).
    void insertText(const QString &text);
    /// As insertText, at `at` instead of over the selection when `at` is not negative;
    /// an empty text does nothing.
    void paste(const QString &text, qsizetype at = -1);
    /// An input method's commit: `replacementLength` units from `replacementStart` after
    /// the caret (when nothing is selected) give way to `commit`, one grapheme of which
    /// is typing and more an edit of its own.
    void commitInput(const QString &commit, qsizetype replacementStart = 0, qsizetype replacementLength = 0);
    /// Text dropped from elsewhere at `position`, in the document's breaks, as one undo
    /// step; the dropped text is selected.
    void drop(qsizetype position, const QString &text);
    /// The selection moved to `position` (counted in the text before the move) as one
    /// undo step and selected there; a drop into the selection itself does nothing.
    void moveSelection(qsizetype position);
    /// Undo and redo of the document; the caret stands at the end of the change.
    void undo();
    void redo();

    /// Where a position `at` goes when `removed` units at `position` give way to
    /// `inserted` in `text` (the text after the change).
    static qsizetype followChange(const TextStorage &text, qsizetype at, qsizetype position, qsizetype removed,
                                  qsizetype inserted);

signals:
    void caretMoved(qsizetype position);
    void selectionChanged();
    void overwriteModeChanged(bool overwrite);

private:
    struct OwnEdit;

    void documentChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    void place(qsizetype anchor, qsizetype caret, bool keepX = false);
    void placeAfterEdit(qsizetype caret, bool hadSelection);
    void replaceSelection(const QString &text, EditKind kind);
    void removeRange(qsizetype start, qsizetype end, EditKind kind);
    qsizetype rowMove(int direction);
    qsizetype pageMove(int direction, qreal *scrolled);
    qsizetype rowEnd() const;
    qsizetype target(Move where, bool select, qreal *scrolled);

    TextDocument *m_document = nullptr;
    RowLayout *m_layout = nullptr;
    QMetaObject::Connection m_changed;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qreal m_desiredX = -1;
    bool m_readOnly = false;
    bool m_overwrite = false;
    int m_ownEdits = 0; // the document's changes made by a command, which places the caret itself
};

} // namespace textarea
