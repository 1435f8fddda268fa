#pragma once

#include "TextStorage.h"

#include <QAccessibleWidget>

namespace textarea {

class TextView;

// The view for screen readers and the desktop's accessibility bus: an editable,
// multi-line text whose text, caret, selection and geometry are read on demand, a
// range at a time, never the whole text for one offset.
//
// It speaks the desktop's terms, as the toolkit's own text widgets do: each line break
// is one "\n" and offsets count it as one character (TextStorage's LF positions), and a
// word is a word with the white space after it.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextViewAccessible(TextView *view);

    /// Makes TextView widgets use this interface; once per program is enough.
    static void install();

    /// Tells screen readers that `removed` units at `position` of `before` (the view's
    /// text as it was) gave way to `inserted` units of its text now: a removal with the
    /// text removed, then an insertion with the text inserted. A change too large to send
    /// is told by its first screenful, and the caret after it, from which a reader reads
    /// the text anew.
    static void textChanged(TextView *view, const TextStorage &before, qsizetype position, qsizetype removed,
                            qsizetype inserted);
    static void caretMoved(TextView *view);
    static void selectionChanged(TextView *view);

    /// Hands each event told to `listener` too, before the desktop's bridge: Qt passes
    /// events on only while a bridge is active, which no offscreen test has.
    using Listener = void (*)(QAccessibleEvent *event);
    static void setListener(Listener listener);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    using QAccessibleWidget::text;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    TextView *view() const;
    const TextStorage &storage() const;
    // The text between two offsets, its breaks as "\n".
    QString textBetween(qsizetype start, qsizetype end) const;
    // The offsets of the item of `boundaryType` at `offset`.
    void itemAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType, qsizetype *start,
                qsizetype *end) const;
    void wordOrSentenceAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType, qsizetype *start,
                          qsizetype *end) const;
};

} // namespace textarea
