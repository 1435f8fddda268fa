/*
 * Answers accessibility queries by passing them on to the text view and its document's storage,
 * turning int offsets into positions and results back into ints, strings or screen rectangles.
 * install() registers the factory, which wraps a matching widget in this interface when one is
 * asked for. The queries for the text at, before and after an offset all rest on itemAt(): the
 * neighbours are found by asking again just outside the range it gave. No text or caret is kept
 * here, so each answer reflects the view at the moment of the call. Edits end in replaceText(),
 * which works through the view's own selection and so moves the user's caret as well.
 */
#include "TextViewAccessible.h"

#include "TextView.h"

#include <QTextBoundaryFinder>

namespace textarea {

namespace {

// Words and sentences are looked for this far either side of an offset.
constexpr qsizetype itemReach = 4096;

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt tries the object's own class name first and then those of its base classes, so a subclass
    // of TextView gets this interface too. Null tells Qt to go on looking.
    if (className == QLatin1String(TextView::staticMetaObject.className()) && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView *>(object));
    return nullptr;
}

qsizetype breakLength(const TextStorage &text, qsizetype end)
{
    // Expects the end of a line's text and does not check that a break follows. In "a\r\nb" an end
    // of 1 gives 2, in "a\nb" it gives 1, and the end of the text gives 0.
    if (end >= text.size())
        return 0;
    return text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1;
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

void TextViewAccessible::install()
{
    // The initialiser of a local static runs once, so further calls do not register the factory
    // again.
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

void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts must be spelled out: each base class lies at its own address within the object,
    // and a void pointer can't be adjusted afterwards.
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
    // There is one selection at most, so an index other than 0 gets the empty range 0 to 0.
    if (selectionIndex == 0 && view()->hasSelection()) {
        *startOffset = int(view()->selectionStart());
        *endOffset = int(view()->selectionEnd());
    }
}

int TextViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
    // Putting the caret where it already is brings the anchor to it, which drops the selection
    // without moving the caret.
    if (selectionIndex == 0)
        view()->setCaretPosition(view()->caretPosition());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const
{
    return int(view()->caretPosition());
}

void TextViewAccessible::setCursorPosition(int position)
{
    view()->setCaretPosition(position);
}

int TextViewAccessible::characterCount() const
{
    // Counts UTF-16 units, as the offsets do: a surrogate pair is two and a CR LF is two.
    return int(view()->document()->storage().size());
}

QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype size = view()->document()->storage().size();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, size);
    // A negative end means the end of the text. With 10 units, 4 to -1 gives the last six, while 8
    // to 3 gives nothing, because the end is never let below the start.
    const qsizetype end = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, start, size);
    return view()->document()->storage().text(start, end - start);
}

void TextViewAccessible::itemAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType, qsizetype *start,
                                qsizetype *end) const
{
    TextView *view = this->view();
    const TextStorage &text = view->document()->storage();
    const qsizetype size = text.size();
    offset = std::clamp<qsizetype>(offset, 0, size);
    switch (boundaryType) {
    // An offset inside a CR LF or a surrogate pair goes back to its first unit. At the end of the
    // text the item is empty.
    case QAccessible::CharBoundary:
        *start = view->snapped(offset);
        *end = view->nextCharacter(*start);
        return;
    case QAccessible::LineBoundary: {
        // A row as it is shown, the last of its line with the break.
        const Row row = view->rowLayout().rowAt(offset);
        *start = row.start();
        *end = row.end() + (row.isLastOfLine() ? breakLength(text, row.end()) : 0);
        return;
    }
    // The break belongs to the paragraph, so its end is the start of the next one, which
    // textAfterOffset() needs in order to advance.
    case QAccessible::ParagraphBoundary: {
        const qsizetype line = text.lineAt(offset);
        *start = text.lineStart(line);
        *end = text.lineEnd(line);
        *end += breakLength(text, *end);
        return;
    }
    case QAccessible::NoBoundary:
        *start = 0;
        *end = size;
        return;
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // Offset 5000 reads from 904 and becomes 4096 within the piece; offset 100 reads from 0 and
    // stays 100. An item that runs past the piece is cut at its edge.
    const qsizetype from = std::max<qsizetype>(0, offset - itemReach);
    const QString around = text.text(from, offset - from + itemReach);
    QTextBoundaryFinder finder(boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                         : QTextBoundaryFinder::Sentence,
                               around);
    const auto items = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    const qsizetype at = offset - from;
    finder.setPosition(at);
    qsizetype first = at;
    // Starts and ends of items both stop the search, so the gap between two words is an item as
    // well. In "ab cd" offset 1 gives 0 to 2, and offset 2, already at a boundary, gives the
    // blank, 2 to 3.
    while (first > 0 && !(finder.boundaryReasons() & items)) {
        first = finder.toPreviousBoundary();
        if (first < 0)
            first = 0;
    }
    finder.setPosition(at);
    qsizetype last = at;
    // At least one step is taken before testing, since the offset may itself be a boundary and the
    // item would then be empty.
    do {
        last = finder.toNextBoundary();
        if (last < 0) {
            last = around.size();
            break;
        }
    } while (last < around.size() && !(finder.boundaryReasons() & items));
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
    return view()->document()->storage().text(start, end - start);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    qsizetype start = 0;
    qsizetype end = 0;
    itemAt(offset, boundaryType, &start, &end);
    // The unit just before an item belongs to the previous one, so that is where to ask. An item
    // at the start of the text has nothing before it.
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
    const qsizetype size = view()->document()->storage().size();
    // An item that reaches the end has no successor: the answer is an empty range there, not the
    // last item again.
    if (end >= size) {
        *startOffset = *endOffset = int(size);
        return {};
    }
    return textAtOffset(int(end), boundaryType, startOffset, endOffset);
}

QRect TextViewAccessible::characterRect(int offset) const
{
    TextView *view = this->view();
    QRectF rect = view->caretRect(offset);
    if (rect.isNull())
        return {};
    // A caret's rectangle is widened up to the next caret position: carets at x 10 and 18 make a
    // character 8 wide. The last character of a row has its next caret elsewhere and keeps the
    // caret's own width.
    const QRectF next = view->caretRect(view->nextCharacter(offset));
    if (!next.isNull() && next.top() == rect.top() && next.left() > rect.left())
        rect.setRight(next.left());
    const QPoint topLeft = view->viewport()->mapToGlobal(rect.topLeft().toPoint());
    return QRect(topLeft, rect.size().toSize());
}

int TextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    QWidget *viewport = view()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    if (!viewport->rect().contains(local))
        return -1;
    return int(view()->positionAt(local));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Only the start is brought into view; a long range may still end outside it.
    Q_UNUSED(endIndex);
    view()->ensureVisible(startIndex);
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

void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    TextView *view = this->view();
    // The view would refuse the text anyway, but without this test a refused edit would still have
    // changed the user's selection.
    if (view->isReadOnly())
        return;
    // insertText() replaces what is selected, so an empty range makes this an insertion and an
    // empty text a deletion.
    view->setSelection(startOffset, endOffset);
    view->insertText(text);
}

} // namespace textarea
