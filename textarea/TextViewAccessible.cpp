/*
 * Presents a text view to screen readers as one editable text, and tells them of edits, caret
 * moves and selection changes. Offsets exchanged with a reader count a line break as one unit,
 * while the document counts UTF-16 units as stored, so calls convert with toLf on the way out and
 * fromLf on the way in. Queries read the view and its storage afresh, and edits go through the
 * view's own selection and insertion. The static notifiers return early unless a listener is set
 * or accessibility is active.
 */
#include "TextViewAccessible.h"

#include "LfText.h"
#include "TextPositions.h"
#include "TextView.h"

#include <QTextBoundaryFinder>

namespace textarea {

namespace {

// Words and sentences are looked for this far either side of an offset.
constexpr qsizetype itemReach = 4096;
// A change of more units than `toldWhole` is told by its first `excerpt` units, about a
// screenful: the bus and a reader take it at once however large the change.
constexpr qsizetype toldWhole = qsizetype(1) << 20;
constexpr qsizetype excerpt = 4096;

// Qt asks with the object's class name and then those of its base classes, so a subclass of the
// view is matched too. Null leaves the object to other factories.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TextView::staticMetaObject.className()) && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView *>(object));
    return nullptr;
}

// One listener for all views. While it is set, events are built even when no screen reader is
// active.
TextViewAccessible::Listener listener = nullptr;

// Events cost nothing while no screen reader listens.
bool listened() { return listener || QAccessible::isActive(); }

// The listener runs before the platform is told. The events live on the callers' stacks, so a
// listener must not keep the pointer.
void tell(QAccessibleEvent &event)
{
    if (listener)
        listener(&event);
    QAccessible::updateAccessibility(&event);
}

// Units taken by the break at `end`: 0 at the end of the text, 2 for CR LF, otherwise 1. `end`
// must be a line's end, as any other unit there would count as a break of 1.
qsizetype breakLength(const TextStorage &text, qsizetype end)
{
    if (end >= text.size())
        return 0;
    return text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1;
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

// The static local is initialised once, so repeated calls register the factory a single time.
void TextViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextView *TextViewAccessible::view() const
{
    return static_cast<TextView *>(widget());
}

const TextStorage &TextViewAccessible::storage() const
{
    return view()->document()->storage();
}

// `before` is the text as it was and the view already holds the new one; both agree up to
// `position`. Removing the LF of "a\r\nb" gives position 2, removed 1, inserted 0: start steps
// back to 1, so the old break is told as removed and the lone CR as an inserted break.
void TextViewAccessible::textChanged(TextView *view, const TextStorage &before, qsizetype position,
                                     qsizetype removed, qsizetype inserted)
{
    if (!listened())
        return;
    const TextStorage &after = view->document()->storage();
    qsizetype start = position;
    qsizetype oldEnd = position + removed;
    qsizetype newEnd = position + inserted;
    // A CR and an LF that the change joins into one break, or parts into two, are told
    // with it: in "\n" terms the break itself changed.
    if (start > 0 && before.at(start - 1) == u'\r' && (before.at(start) == u'\n' || after.at(start) == u'\n'))
        --start;
    // The same at the far end. Inserting a CR at 1 in "a\nb" makes oldEnd 1 and newEnd 2; the LF
    // now belongs to the new CR, so they become 2 and 3 and the break is told whole on both sides.
    if (before.at(oldEnd) == u'\n'
        && ((oldEnd > 0 && before.at(oldEnd - 1) == u'\r') || (newEnd > 0 && after.at(newEnd - 1) == u'\r'))) {
        ++oldEnd;
        ++newEnd;
    }
    // The text before `start` is unchanged, so one offset taken from the new text serves both the
    // removal and the insertion.
    const int at = int(after.toLf(start));
    // Either side being large shortens both. Replacing 2,000,000 units by 10 tells the first 4096
    // removed, the 10 inserted, and then the caret.
    const bool large = oldEnd - start > toldWhole || newEnd - start > toldWhole;
    const qsizetype told = large ? excerpt : toldWhole;
    // A replacement is told as a removal followed by an insertion at the same offset, the order in
    // which a reader can apply them to its own copy.
    if (oldEnd > start) {
        QAccessibleTextRemoveEvent remove(view, at, lfText(before.text(start, std::min(oldEnd - start, told))));
        tell(remove);
    }
    if (newEnd > start) {
        QAccessibleTextInsertEvent insert(view, at, lfText(after.text(start, std::min(newEnd - start, told))));
        tell(insert);
    }
    // The excerpt's offsets are not the text's: the caret tells a reader where to read
    // the text anew.
    if (large)
        caretMoved(view);
}

void TextViewAccessible::setListener(Listener listener)
{
    // The qualified name is needed because the parameter hides the variable. Null stops the
    // listening.
    textarea::listener = listener;
}

void TextViewAccessible::caretMoved(TextView *view)
{
    if (!listened())
        return;
    QAccessibleTextCursorEvent moved(view, int(view->document()->storage().toLf(view->caretPosition())));
    tell(moved);
}

void TextViewAccessible::selectionChanged(TextView *view)
{
    if (!listened())
        return;
    const TextStorage &text = view->document()->storage();
    QAccessibleTextSelectionEvent selected(view, int(text.toLf(view->selectionStart())),
                                           int(text.toLf(view->selectionEnd())));
    // The caret may be at either end of the selection, so it is given separately from the ordered
    // start and end.
    selected.setCursorPosition(int(text.toLf(view->caretPosition())));
    tell(selected);
}

// Each cast moves the pointer to the right base before it becomes void*. Returning plain `this`
// would hand the caller the wrong part of an object with several bases.
void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !view()->isReadOnly();
    state.readOnly = view()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void TextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && view()->hasSelection()) {
        *startOffset = int(storage().toLf(view()->selectionStart()));
        *endOffset = int(storage().toLf(view()->selectionEnd()));
    }
}

int TextViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

// The view has a single selection, so adding one replaces it.
void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
    // Placing the caret where it already is empties the selection without moving it.
    if (selectionIndex == 0)
        view()->setCaretPosition(view()->caretPosition());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end the caret, so an end below the start selects
    // backwards.
    if (selectionIndex == 0)
        view()->setSelection(storage().fromLf(startOffset), storage().fromLf(endOffset));
}

int TextViewAccessible::cursorPosition() const
{
    return int(storage().toLf(view()->caretPosition()));
}

void TextViewAccessible::setCursorPosition(int position)
{
    view()->setCaretPosition(storage().fromLf(position));
}

int TextViewAccessible::characterCount() const
{
    return int(storage().lfSize());
}

QString TextViewAccessible::textBetween(qsizetype start, qsizetype end) const
{
    const qsizetype from = storage().fromLf(start);
    return lfText(storage().text(from, storage().fromLf(end) - from));
}

// A negative end means the end of the text, and an end below the start gives an empty string. With
// 10 characters, (4, -1) reads 4 to 10 and (8, 3) reads nothing.
QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype size = storage().lfSize();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, size);
    const qsizetype end = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, start, size);
    return textBetween(start, end);
}

// Finds the item around `offset` as a half-open range. Both the offset and the results are in
// reader units; `first` and `last` are document positions until converted at the end.
void TextViewAccessible::itemAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType, qsizetype *start,
                                qsizetype *end) const
{
    TextView *view = this->view();
    const TextStorage &text = storage();
    offset = std::clamp<qsizetype>(offset, 0, text.lfSize());
    const qsizetype position = text.fromLf(offset);
    qsizetype first = position;
    qsizetype last = position;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        // An offset inside a surrogate pair is moved off it first, so that half a character is
        // never returned.
        first = snapped(text, position);
        last = nextCharacter(text, first);
        break;
    case QAccessible::LineBoundary: {
        // A row as it is shown, the last of its line with the break.
        const Row row = view->rowLayout().rowAt(position);
        first = row.start();
        last = row.end() + (row.isLastOfLine() ? breakLength(text, row.end()) : 0);
        break;
    }
    case QAccessible::ParagraphBoundary: {
        const qsizetype line = text.lineAt(position);
        first = text.lineStart(line);
        last = text.lineEnd(line);
        // Including the break makes a paragraph end where the next one starts, which
        // textAfterOffset relies on to step forward.
        last += breakLength(text, last);
        break;
    }
    case QAccessible::NoBoundary:
        *start = 0;
        *end = text.lfSize();
        return;
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        // This works in reader units throughout, so its results skip the conversion below.
        wordOrSentenceAt(offset, boundaryType, start, end);
        return;
    }
    *start = text.toLf(first);
    *end = text.toLf(last);
}

// Searches a window of the text, so the cost does not grow with the document; an item reaching
// beyond the window is cut at its edge. For offset 10000 the window starts at 5904 and `at` is
// 4096, so a word found at 4090 in it starts at 9994 in the text.
void TextViewAccessible::wordOrSentenceAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType,
                                          qsizetype *start, qsizetype *end) const
{
    const qsizetype from = std::max<qsizetype>(0, offset - itemReach);
    const QString around = textBetween(from, offset + itemReach);
    const qsizetype at = offset - from;
    qsizetype first = at;
    qsizetype last = at;
    if (boundaryType == QAccessible::WordBoundary) {
        // From the start of the word at or before the offset to the start of the next:
        // a word with the blanks, punctuation and breaks after it. A break is never a word.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, around);
        const auto startsWord = [&finder] { return finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem; };
        finder.setPosition(at);
        // Ends at once when the offset itself starts a word. In "one, two", offset 3 is the comma
        // and goes back to 0, giving "one, " up to offset 5. The finder returns -1 when it has no
        // earlier boundary, which becomes 0.
        while (first > 0 && !(finder.isAtBoundary() && startsWord()))
            first = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
        finder.setPosition(at);
        // Steps before testing, so a word starting at the offset itself does not end the search
        // with an empty item.
        do {
            last = finder.toNextBoundary();
        } while (last >= 0 && last < around.size() && !startsWord());
        if (last < 0)
            last = around.size();
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, around);
        // A boundary at the very start or end of the window may carry just one of the two flags,
        // so either is accepted.
        const auto items = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
        finder.setPosition(at);
        while (first > 0 && !(finder.boundaryReasons() & items))
            first = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
        finder.setPosition(at);
        do {
            last = finder.toNextBoundary();
        } while (last >= 0 && last < around.size() && !(finder.boundaryReasons() & items));
        if (last < 0)
            last = around.size();
    }
    *start = from + first;
    *end = from + last;
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    qsizetype start = 0;
    qsizetype end = 0;
    itemAt(offset, boundaryType, &start, &end);
    *startOffset = int(start);
    *endOffset = int(end);
    return textBetween(start, end);
}

// The item before is the one holding the offset just ahead of the current item. In "one two",
// offset 5 lies in the word from 4 to 7, so offset 3 is looked up and gives "one ".
QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    qsizetype start = 0;
    qsizetype end = 0;
    itemAt(offset, boundaryType, &start, &end);
    if (start == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return textAtOffset(int(start - 1), boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    qsizetype start = 0;
    qsizetype end = 0;
    itemAt(offset, boundaryType, &start, &end);
    const qsizetype size = storage().lfSize();
    // `end` is exclusive, so it is also the first offset of the next item, unless it has reached
    // the end of the text.
    if (end >= size) {
        *startOffset = *endOffset = int(size);
        return {};
    }
    return textAtOffset(int(end), boundaryType, startOffset, endOffset);
}

// The caret's rectangle, widened to the next character's caret. It keeps the caret's width where
// the next one is off screen, on another row or not further right, as in right-to-left text. A
// position off screen gives an empty rectangle.
QRect TextViewAccessible::characterRect(int offset) const
{
    TextView *view = this->view();
    const qsizetype position = storage().fromLf(offset);
    QRectF rect = view->caretRect(position);
    if (rect.isNull())
        return {};
    const QRectF next = view->caretRect(nextCharacter(storage(), position));
    if (!next.isNull() && next.top() == rect.top() && next.left() > rect.left())
        rect.setRight(next.left());
    const QPoint topLeft = view->viewport()->mapToGlobal(rect.topLeft().toPoint());
    return QRect(topLeft, rect.size().toSize());
}

int TextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    QWidget *viewport = view()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    // Points over the scroll bar or outside the view get -1, since positionAt would answer with
    // the nearest position.
    if (!viewport->rect().contains(local))
        return -1;
    return int(storage().toLf(view()->positionAt(local)));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    view()->ensureVisible(storage().fromLf(startIndex));
}

QString TextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and one pair of colours for the whole text.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void TextViewAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TextViewAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

// deleteText and insertText come through here too, so the read-only check covers all three. The
// selection is set first because the view's insertion replaces it; whatever the user had selected
// is lost.
void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    TextView *view = this->view();
    if (view->isReadOnly())
        return;
    view->setSelection(storage().fromLf(startOffset), storage().fromLf(endOffset));
    view->insertText(text);
}

} // namespace textarea
