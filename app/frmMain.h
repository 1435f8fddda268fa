#pragma once

#include "help/Form1.h"
#include "help/OwnedWindow.h"
#include "platform/CommonDialog.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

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

// The file the shown text belongs to, for the file commands: its path (empty for a new
// document), how it is written back, and what it was when it was last read or written.
// New, Open and Close each begin another, which the text area keeps with their undo
// step, so that undo and redo bring back the file with the text; Save and Save As
// change the one shown.
struct DocumentFile
{
    QString fileName;
    platform::TextFormat format;
    platform::FileIdentity identity;
};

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

    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();

    void mnuEditUndo_Click();
    void mnuEditDelete_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditSelect_Click();
    void mnuEditRead_Click();
    void mnuEditDate_Click();
    void mnuEditSpell_Click();

    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();

    void mnuFontColor_Click();
    void mnuFormatColour_Click();
    void mnuFormatFont_Click();
    void mnuFormatLeft_Click();
    void mnuFormatCentered_Click();
    void mnuFormatRight_Click();

    void mnuToolsmnuToolsCalculator_Click();
    void mnuToolsCount_Click();
    void mnuToolsToolbar_Click();

    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    void mnuHelpmnuHelpSite_Click();

    void Command1_Click();
    void tbToolBar_ButtonClick(const QString &key);
    void tbToolBar_MouseUp(int button);

private:
    void createControls();
    void createMenus();
    void connectCommands();
    void applyStoredSettings();
    void placeControls();
    double readBack(const std::optional<double> &set, int pixels) const;
    /// The shared steps of Save and Save As: what was written, or nothing when the user
    /// chose not to write.
    std::optional<platform::SavedDocument> writeDocument(const QString &path);
    /// The document shown becomes `document`, whose file is now `file`: CurrentFileName,
    /// the format and identity Save uses, the break typed lines get and the caption are
    /// set together.
    void setDocumentFile(const std::shared_ptr<DocumentFile> &document, const DocumentFile &file);
    /// A new document (New, Open, Close) for the text area to keep with the text.
    static QVariant documentState(const std::shared_ptr<DocumentFile> &document);
    /// Undo or redo brought back the text of `state`'s document.
    void restoreDocumentFile(const QVariant &state);

    Services &services;
    platform::Twips twips;
    QWidget *client;
    std::unique_ptr<BasicCalc> basicCalc; // created by the first Tools > Calculator
    OwnedWindow<Form1> helpWindow;        // the help window while it is open

    // The place and size last set in twips, kept while the window is still at the
    // pixels they stand for, so that what is read back is what was set.
    std::optional<double> m_left, m_top, m_width, m_height;

    // The file of the text shown: none, in a new document's format, until an Open.
    std::shared_ptr<DocumentFile> documentFile = std::make_shared<DocumentFile>();
};
