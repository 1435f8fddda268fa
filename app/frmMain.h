#pragma once

#include "platform/CommonDialog.h"
#include "platform/Twips.h"

#include <QMainWindow>

#include <optional>

class ImageList;
class QPushButton;
class StatusBar;
class TextBox;
class ToolBar;
struct Services;

// The main window: the text area between the toolbar and the status bar, under the
// File, Edit, View, Format, Tools and Help menus.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(Services &services, QWidget *parent = nullptr);
    ~frmMain() override;

    /// Start-up: shows the window at its design place and size, then applies the
    /// stored font, colours, place and size.
    void Form_Load();

    /// The window's outer frame in twips, title bar and menu bar included.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    /// 0 normal, 1 minimised, 2 maximised.
    int WindowState() const;

    /// A menu item by its name, such as "mnuFileOpen".
    QAction *menuItem(const QString &name) const;

    TextBox *txtNotepad;
    ToolBar *tbToolBar;
    StatusBar *sbStatusBar;
    QPushButton *Command1;
    ImageList *ImageList1;
    ImageList *imlToolbarIcons;
    platform::CommonDialog cd1;
    platform::CommonDialog dlgCommonDialog;
    QString CurrentFileName;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Form_Resize();
    void Form_Unload();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();

    // Edit
    void mnuEditUndo_Click();
    void mnuEditDelete_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditSelect_Click();
    void mnuEditRead_Click();
    void mnuEditDate_Click();

    // Toolbar
    void tbToolBar_ButtonClick(const QString &key);
    void tbToolBar_MouseUp(int button);
    void mnuToolsToolbar_Click();

private:
    void createControls();
    void createMenus();
    void connectCommands();
    void applyStoredSettings();
    void placeControls();

    Services &services;
    platform::Twips twips;
    QWidget *client;
    double readBack(const std::optional<double> &set, int pixels) const;

    // The place and size last set in twips, kept while the window is still at the
    // pixels they stand for, so that what is read back is what was set.
    std::optional<double> m_left, m_top, m_width, m_height;
};
