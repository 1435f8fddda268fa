#pragma once

#include "platform/CommonDialog.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
// Help and About
#include "help/Form1.h"
#include "help/OwnedWindow.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class BasicCalc;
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

    // Spell check
    /// The text as the spelling service gives it back after the user's check, or
    /// none when nothing usable came back; `failure` then says why.
    std::optional<QString> SpellCheck(QString IncorrectText, QString *failure = nullptr);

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
    void mnuToolsmnuToolsCalculator_Click();
    // File commands
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    // Format
    void mnuFontColor_Click();
    void mnuFormatColour_Click();
    void Command1_Click();
    void mnuFormatFont_Click();
    void mnuFormatLeft_Click();
    void mnuFormatCentered_Click();
    void mnuFormatRight_Click();
    // Tools: word count
    void mnuToolsCount_Click();
    // Help
    void mnuHelpContents_Click();
    void mnuHelpmnuHelpSite_Click();
    void mnuHelpAbout_Click();
    // Spell check
    void mnuEditSpell_Click();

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
    std::unique_ptr<BasicCalc> basicCalc; // created by the first Tools > Calculator
    double readBack(const std::optional<double> &set, int pixels) const;

    // The place and size last set in twips, kept while the window is still at the
    // pixels they stand for, so that what is read back is what was set.
    std::optional<double> m_left, m_top, m_width, m_height;

    // File commands: how the current document's file is written back (a new
    // document's format until an Open), what that file was when it was last read or
    // written, and the shared steps of Save and Save As.
    platform::TextFormat documentFormat;
    platform::FileIdentity documentIdentity;
    bool writeDocument(const QString &path);
    // Help: the help window while it is open.
    OwnedWindow<Form1> helpWindow;
};
