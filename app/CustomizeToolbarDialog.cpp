/*
 * Edits a toolbar through two lists and keeps no pending state: a change goes straight to the
 * toolbar, and both lists are then rebuilt from what the toolbar holds. Adding, removing and
 * moving work on a copy of the button list, while resetting takes the default one; these paths
 * meet in apply(). Rows tie the lists to the data: a row on the left indexes `available`, a row on
 * the right indexes the toolbar's buttons, so neither list may be sorted or filtered on its own.
 */
#include "CustomizeToolbarDialog.h"

#include "ImageList.h"
#include "platform/WindowFrame.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QPushButton *makeButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so Enter could otherwise press whichever of these
    // has the focus.
    button->setAutoDefault(false);
    return button;
}

// A list as wide as the entries it may hold, not the toolkit's fixed 256 pixels, so
// that the dialog fits over a main window of the first-run size.
class ButtonList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    // Zero until the constructor has measured the filled lists; until then sizeHint() keeps the
    // toolkit's width.
    int entriesWidth = 0;

    QSize sizeHint() const override
    {
        QSize hint = QListWidget::sizeHint();
        // Room for the frame on both sides and the scroll bar: entries of 180 with a frame of 1
        // and a bar of 14 give 196.
        if (entriesWidth > 0)
            hint.setWidth(entriesWidth + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
        return hint;
    }
};

ButtonList *makeList(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *list = new ButtonList(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

CustomizeToolbarDialog::CustomizeToolbarDialog(ToolBar &toolbar, QWidget *parent)
    : QDialog(parent), m_toolbar(toolbar)
{
    setObjectName(u"CustomizeToolbarDialog"_s);
    setWindowTitle(tr("Customize Toolbar"));
    setModal(true);

    availableList = makeList(u"availableButtons"_s, tr("Available toolbar buttons"), this);
    currentList = makeList(u"currentButtons"_s, tr("Current toolbar buttons"), this);
    auto *availableLabel = new QLabel(tr("A&vailable toolbar buttons:"), this);
    availableLabel->setBuddy(availableList);
    auto *currentLabel = new QLabel(tr("C&urrent toolbar buttons:"), this);
    currentLabel->setBuddy(currentList);

    add = makeButton(tr("&Add ->"), u"addButton"_s, this);
    remove = makeButton(tr("<- &Remove"), u"removeButton"_s, this);
    moveUp = makeButton(tr("Move &Up"), u"moveUpButton"_s, this);
    moveDown = makeButton(tr("Move &Down"), u"moveDownButton"_s, this);
    auto *resetButton = makeButton(tr("R&eset"), u"resetButton"_s, this);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Vertical, this);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto *side = new QVBoxLayout;
    side->addWidget(close);
    side->addWidget(resetButton);
    side->addStretch();
    side->addWidget(moveUp);
    side->addWidget(moveDown);
    auto *grid = new QGridLayout(this);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(availableList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(currentList, 1, 2);
    grid->addLayout(side, 1, 3);

    connect(add, &QPushButton::clicked, this, &CustomizeToolbarDialog::addButton);
    connect(remove, &QPushButton::clicked, this, &CustomizeToolbarDialog::removeButton);
    connect(moveUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { move(1); });
    connect(resetButton, &QPushButton::clicked, this, &CustomizeToolbarDialog::reset);
    // Close has the reject role, so its click arrives as rejected(). Nothing is rolled back, since
    // the changes are already on the toolbar.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(availableList, &QListWidget::itemDoubleClicked, this, &CustomizeToolbarDialog::addButton);
    connect(currentList, &QListWidget::itemDoubleClicked, this, &CustomizeToolbarDialog::removeButton);
    connect(availableList, &QListWidget::currentRowChanged, this, &CustomizeToolbarDialog::updateActions);
    connect(currentList, &QListWidget::currentRowChanged, this, &CustomizeToolbarDialog::updateActions);

    // Comes after the buttons are made, because filling ends in updateActions(), which uses them.
    // The -1 leaves the toolbar's list without a current row.
    fillLists(-1);
    // Every entry there can be is in one of the two lists.
    const int entriesWidth = std::max(availableList->sizeHintForColumn(0), currentList->sizeHintForColumn(0));
    // The cast holds because makeList() made both lists.
    for (QListWidget *list : {availableList, currentList})
        static_cast<ButtonList *>(list)->entriesWidth = entriesWidth;
}

void CustomizeToolbarDialog::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, such as after minimising; centring then
    // would move a dialog the user has placed.
    if (!event->spontaneous())
        platform::centreOnOwner(*this);
    QDialog::showEvent(event);
}

// Rebuilds `available` and both lists from the toolbar. `currentRow` is the row to select on the
// right, cut to the last entry; -1 selects none.
void CustomizeToolbarDialog::fillLists(int currentRow)
{
    const QList<ToolBar::Button> buttons = m_toolbar.buttons();
    const auto onToolbar = [&buttons](const QString &key) {
        return std::any_of(buttons.begin(), buttons.end(), [&key](const ToolBar::Button &button) {
            return button.style != ToolBar::Style::Separator && button.key == key;
        });
    };

    // A separator can always be added; every other button once.
    available = {ToolBar::Button{{}, {}, {}, ToolBar::Style::Separator, false}};
    // Walks the defaults in their own order, so a removed button returns to its usual place on the
    // left, not to the end.
    for (const ToolBar::Button &button : ToolBar::defaultButtons()) {
        if (button.style != ToolBar::Style::Separator && !onToolbar(button.key))
            available.append(button);
    }

    const auto fill = [this](QListWidget *list, const QList<ToolBar::Button> &entries) {
        list->clear();
        for (const ToolBar::Button &button : entries) {
            if (button.style == ToolBar::Style::Separator)
                list->addItem(tr("Separator"));
            else
                list->addItem(new QListWidgetItem(m_toolbar.images().image(button.imageKey), button.toolTip));
        }
    };
    // Read before fill(), whose clear() loses the current row. Adding the last of 5 entries, row
    // 4, leaves 4, so min(4, 3) selects row 3.
    const int availableRow = availableList->currentRow();
    fill(availableList, available);
    fill(currentList, buttons);
    availableList->setCurrentRow(std::min(availableRow, int(available.size()) - 1));
    currentList->setCurrentRow(std::min(currentRow, int(buttons.size()) - 1));
    // Needed besides the signals: setting a row that is already current emits none, as with -1 on
    // the first fill.
    updateActions();
}

void CustomizeToolbarDialog::updateActions()
{
    const int row = currentList->currentRow();
    add->setEnabled(availableList->currentRow() >= 0);
    remove->setEnabled(row >= 0);
    moveUp->setEnabled(row > 0);
    // The test for row >= 0 matters: without a selection, -1 + 1 is 0, which would pass as below
    // the count.
    moveDown->setEnabled(row >= 0 && row + 1 < currentList->count());
}

// The toolbar is set first, because fillLists() reads the buttons back from it. `currentRow`
// counts in the new order.
void CustomizeToolbarDialog::apply(const QList<ToolBar::Button> &buttons, int currentRow)
{
    m_toolbar.setButtons(buttons);
    fillLists(currentRow);
}

void CustomizeToolbarDialog::addButton()
{
    const int row = availableList->currentRow();
    if (row < 0)
        return;
    QList<ToolBar::Button> buttons = m_toolbar.buttons();
    // After the selected button, or at the end when none is selected.
    const int selected = currentList->currentRow();
    // With row 2 selected the new button goes to 3 and becomes the selected one, so repeated adds
    // line up one after the other.
    const int at = selected >= 0 ? selected + 1 : int(buttons.size());
    buttons.insert(at, available[row]);
    apply(buttons, at);
}

// Keeps the same row selected, so the button that followed moves under the selection and Remove
// can be pressed again. Removing the last one selects the new last one.
void CustomizeToolbarDialog::removeButton()
{
    const int row = currentList->currentRow();
    QList<ToolBar::Button> buttons = m_toolbar.buttons();
    if (row < 0 || row >= buttons.size())
        return;
    buttons.removeAt(row);
    apply(buttons, row);
}

// Swaps the selected button with its neighbour, `by` being -1 for up and 1 for down, and the
// selection goes along: row 2 moved up becomes row 1. At either end nothing happens.
void CustomizeToolbarDialog::move(int by)
{
    const int row = currentList->currentRow();
    QList<ToolBar::Button> buttons = m_toolbar.buttons();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= buttons.size())
        return;
    buttons.swapItemsAt(row, to);
    apply(buttons, to);
}

void CustomizeToolbarDialog::reset()
{
    apply(ToolBar::defaultButtons(), currentList->currentRow());
}
