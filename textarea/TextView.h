#pragma once

#include "Caret.h"
#include "TextDocument.h"
#include "ViewLayout.h"
#include "ViewLayoutRows.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeyCombination>
#include <QList>
#include <QPair>

#include <memory>

class QInputMethodEvent;
class QMenu;
class QMimeData;

namespace textarea {

// The text area's view: shows a TextDocument wrapped at the right edge and edits it.
// It lays out only the rows it shows (and a few more, cached), so a text of any size
// opens, scrolls and takes keys at once. The top of the view is a row start with a
// pixel offset; the scroll bar maps to positions in the text.
//
// Font, text and background colours come from the widget's font and palette (Text,
// Base, Highlight, HighlightedText). Positions count UTF-16 units of the document.
class TextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    /// A view of a document of its own.
    explicit TextView(QWidget *parent = nullptr);
    /// A view of `document`, which outlives the view or is owned by it as its child.
    explicit TextView(TextDocument *document, QWidget *parent = nullptr);
    ~TextView() override;

    TextDocument *document() const { return m_document; }
    /// Shows `document` (a fresh one of its own for null), caret at the start.
    void setDocument(TextDocument *document);

    qsizetype caretPosition() const { return m_cursor.position(); }
    qsizetype anchorPosition() const { return m_cursor.anchor(); }
    qsizetype selectionStart() const { return m_cursor.selectionStart(); }
    qsizetype selectionEnd() const { return m_cursor.selectionEnd(); }
    bool hasSelection() const { return m_cursor.hasSelection(); }
    QString selectedText() const { return m_cursor.selectedText(); }
    /// Moves the caret, emptying the selection.
    void setCaretPosition(qsizetype position);
    /// Selects from `anchor` to `caret`; both are clamped to the text and moved off the
    /// middle of a surrogate pair or a CR LF.
    void setSelection(qsizetype anchor, qsizetype caret);
    void selectAll();
    void ensureCaretVisible();
    /// Scrolls as little as needed to show the row of `position`.
    void ensureVisible(qsizetype position);

    bool isReadOnly() const { return m_cursor.isReadOnly(); }
    void setReadOnly(bool readOnly);
    bool overwriteMode() const { return m_cursor.overwriteMode(); }
    void setOverwriteMode(bool overwrite);
    /// 0 left, 1 right, 2 centred; applies to every line.
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);

    /// Key combinations the view never claims as shortcut overrides, so the window's
    /// shortcuts take them (where none does, they still reach the view as key presses).
    void setReservedShortcuts(const QList<QKeyCombination> &keys) { m_reserved = keys; }
    QList<QKeyCombination> reservedShortcuts() const { return m_reserved; }

    /// Where the caret is drawn for `position`, in viewport coordinates; a null rect
    /// when the position is not on screen.
    QRectF caretRect(qsizetype position) const;
    /// The position nearest to a point of the viewport.
    qsizetype positionAt(const QPointF &point) const;
    /// The visual rows of logical line `line` as [start, length] pairs (lays the whole
    /// line out: for tests and small lines).
    QList<QPair<qsizetype, qsizetype>> visualRows(qsizetype line) const;
    /// The position at the start of the row at the top of the view.
    qsizetype topPosition() const { return m_top; }
    /// The width rows wrap at.
    qreal wrapWidth() const;
    /// The layout of the rows, for tests and benchmarks that look at segments.
    ViewLayout &rowLayout() const { return *m_layout; }

    /// The context menu: Undo, Redo, Cut, Copy, Paste, Delete, Select All, enabled as
    /// they apply. The caller owns it.
    QMenu *createStandardContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    /// Inserts the clipboard's text at the caret in the document's line breaks; does
    /// nothing when the clipboard holds no text.
    void paste();
    /// Deletes the selection, if any.
    void deleteSelection();
    /// Replaces the selection by `text` (its breaks made the document's), as a paste does.
    void insertText(const QString &text);

signals:
    void selectionChanged();
    void caretMoved(qsizetype position);
    void overwriteModeChanged(bool overwrite);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct ShownRow
    {
        Row row;
        qreal y = 0; // top, in viewport coordinates
    };

    struct KeyCommand;
    // A row on screen before a change, where it will start after it.
    struct RowBefore
    {
        qsizetype start;
        qsizetype length;
        qreal y;
        qreal height;
    };

    // The view
    void connectDocument();
    void documentChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    std::vector<RowBefore> rowsBefore(qsizetype position, qsizetype removed, qsizetype inserted) const;
    void followChange(qsizetype position, qsizetype removed, qsizetype inserted);
    void repaintChange(const std::vector<RowBefore> &before, const QRect &oldCaret, qreal oldBottom);
    const std::vector<ShownRow> &shownRows() const;
    void invalidateShown();
    void relayout();
    void scrollByPixels(qreal dy);
    void clampTop();
    void jumpTo(qsizetype position);
    void updateScrollBar();
    void scrollBarAction(int action);
    void scrollBarMoved(int value);
    int toBar(qsizetype position) const;
    qsizetype fromBar(int value) const;
    qreal leftMargin() const;
    qreal pageHeight() const;
    std::optional<ShownRow> shownRowOf(qsizetype position) const;
    qreal caretX(const Row &row, qsizetype position) const;
    Qt::Alignment qtAlignment() const;
    void restartBlink();
    void updateCaretArea(qsizetype position);

    // Editing: the caret's commands and what a placed caret asks of the view
    void caretPlaced(qsizetype position);
    void caretSelectionChanged();
    /// Runs a command of the caret, and shows the caret when it placed the caret or
    /// changed the text.
    template<typename Command>
    void edit(Command command)
    {
        const quint64 before = m_edits;
        command();
        if (m_edits != before)
            ensureCaretVisible();
    }
    static const std::vector<KeyCommand> &keyCommands();
    bool handleKey(QKeyEvent *event, bool apply);
    void run(const KeyCommand &row);
    void insertLineBreak();
    bool canPaste() const;
    static bool hasPlainText(const QMimeData *data);
    QMimeData *mimeForSelection() const;
    void updatePrimarySelection();
    void pasteFrom(const QMimeData *data, qsizetype position);
    void setPreedit(const QInputMethodEvent &event);
    bool acceptsDrop(const QMimeData *data) const;
    void startDrag();
    void autoScroll();

    TextDocument *m_document = nullptr;
    std::unique_ptr<ViewLayout> m_layout;
    ViewLayoutRows m_rows;    // the layout's rows as the caret moves over them
    Caret m_cursor;           // the caret, the selection, the column kept, overwrite mode
    QMetaObject::Connection m_changedConnection;
    QMetaObject::Connection m_changeToldConnection;
    // While the caret follows a change it did not make, the change's repaint is planned
    // already and nothing is offered as the primary selection.
    bool m_followingChange = false;
    quint64 m_edits = 0;      // counts the caret's placements and the text's changes
    qsizetype m_paintedCaret = 0; // where the caret was last planned to be drawn

    qsizetype m_top = 0;      // a row start
    qreal m_topOffset = 0;    // pixels of that row above the view
    mutable std::vector<ShownRow> m_shown;
    mutable bool m_shownValid = false;
    bool m_barDirty = true;
    qsizetype m_bottomTop = -1; // the top when the view shows the end; -1 when unknown
    bool m_settingBar = false;
    int m_barShift = 0;       // positions are shifted right by this for the bar's int range

    int m_alignment = 0;
    QList<QKeyCombination> m_reserved;
    QString m_preedit;           // text an input method is composing at the caret
    QList<QTextLayout::FormatRange> m_preeditFormats;
    int m_preeditCursor = 0;      // the input method's caret within it
    bool m_preeditCaretShown = true;

    bool m_caretShown = true;
    QBasicTimer m_blink;

    // Mouse
    enum class Press { None, Select, DragPending, Dragging };
    Press m_press = Press::None;
    QPointF m_pressPoint;
    qsizetype m_pressPosition = 0;
    QBasicTimer m_tripleClick;
    QPointF m_doubleClickPoint;
    bool m_wordSelect = false;
    qsizetype m_wordAnchorStart = 0;
    qsizetype m_wordAnchorEnd = 0;
    QBasicTimer m_autoScroll;
    QPointF m_mousePoint;
    qsizetype m_dropCaret = -1;
    bool m_droppedInside = false;
    // The text as screen readers were last told it: a snapshot, so a change is told
    // with the text it removed.
    TextStorage m_told;

    friend class TextViewAccessible;
};

} // namespace textarea
