// The Format menu: text colour, background colour, font and the alignment of the
// whole text area. Colours and font go through cd1, which keeps the last choice.
#include "frmMain.h"

#include "textarea/TextBox.h"
#include "ToolBar.h"
#include "platform/Error.h"

#include <QAction>

using namespace Qt::StringLiterals;

void frmMain::mnuFontColor_Click()
{
    // cancel-to-exit: Cancel, or any error, ends the command silently.
    try {
        cd1.CancelError = true;
        cd1.ShowColor();
        txtNotepad->setForeColor(cd1.Color);
    } catch (const platform::Error &) {
    }
}

void frmMain::mnuFormatColour_Click()
{
    Command1_Click();
}

// The hidden button "colour" holds the background colour command.
void frmMain::Command1_Click()
{
    cd1.CancelError = true;
    try {
        cd1.ShowColor();
        txtNotepad->setBackColor(cd1.Color);
    } catch (const platform::Error &) {
    }
}

void frmMain::mnuFormatFont_Click()
{
    cd1.CancelError = true;
    try {
        // Screen fonts only; the colour dialogs open with Color selected from now on.
        cd1.Flags = 1;
        cd1.ShowFont();
        // One property after the other: a property that fails keeps the ones before it.
        txtNotepad->setFontName(cd1.FontName);
        txtNotepad->setFontBold(cd1.FontBold);
        txtNotepad->setFontItalic(cd1.FontItalic);
        txtNotepad->setFontSize(cd1.FontSize);
        txtNotepad->setFontStrikethru(cd1.FontStrikethru);
        txtNotepad->setFontUnderline(cd1.FontUnderline);
    } catch (const platform::Error &) {
    }
}

namespace {

// Exactly one of the three alignment items carries the check mark: the one of `alignment`.
void checkAlignment(const frmMain &window, int alignment)
{
    window.menuItem(u"mnuFormatLeft"_s)->setChecked(alignment == 0);
    window.menuItem(u"mnuFormatRight"_s)->setChecked(alignment == 1);
    window.menuItem(u"mnuFormatCentered"_s)->setChecked(alignment == 2);
}

} // namespace

void frmMain::mnuFormatLeft_Click()
{
    // The toolbar is left as it is: only Centered and Right press a button.
    txtNotepad->setAlignment(0);
    checkAlignment(*this, 0);
}

void frmMain::mnuFormatCentered_Click()
{
    txtNotepad->setAlignment(2);
    checkAlignment(*this, 2);
    // A button customised away is not pressed; the alignment still applies.
    tbToolBar->setValue(u"Center"_s, 1);
}

void frmMain::mnuFormatRight_Click()
{
    txtNotepad->setAlignment(1);
    checkAlignment(*this, 1);
    tbToolBar->setValue(u"Right"_s, 1);
}
