#pragma once

#include "ToolBar.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// The toolbar's customise dialog: the buttons that can be added on the left, the
// toolbar's buttons on the right, in order. Every change applies to the toolbar at once.
class CustomizeToolbarDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomizeToolbarDialog(ToolBar &toolbar, QWidget *parent = nullptr);

protected:
    // Opens centred on the main window, as the other dialogs do.
    void showEvent(QShowEvent *event) override;

private:
    void addButton();
    void removeButton();
    void move(int by);
    void reset();
    void apply(const QList<ToolBar::Button> &buttons, int currentRow);
    void fillLists(int currentRow);
    void updateActions();

    ToolBar &m_toolbar;
    QList<ToolBar::Button> available;
    QListWidget *availableList;
    QListWidget *currentList;
    QPushButton *add;
    QPushButton *remove;
    QPushButton *moveUp;
    QPushButton *moveDown;
};
