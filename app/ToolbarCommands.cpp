// The toolbar: ButtonClick runs the command of the clicked button's key, MouseUp with
// the right button and Tools > Customize Toolbar open the customise dialog.

#include "frmMain.h"

#include "textarea/TextBox.h"
#include "ToolBar.h"
#include "platform/Error.h"

#include <QAction>

#include <functional>

using namespace Qt::StringLiterals;

void frmMain::tbToolBar_ButtonClick(const QString &key)
{
    // resume-next: a failing step is skipped, and a command run from here that fails
    // ends there without a message.
    const auto align = [this](int alignment, bool left, bool centered, bool right) {
        platform::resumeNext([&] { txtNotepad->setAlignment(alignment); },
                             [&] { menuItem(u"mnuFormatLeft"_s)->setChecked(left); },
                             [&] { menuItem(u"mnuFormatRight"_s)->setChecked(right); },
                             [&] { menuItem(u"mnuFormatCentered"_s)->setChecked(centered); });
    };

    // Keys compare exactly, letter case included; the first equal key wins.
    const std::pair<QString, std::function<void()>> rows[] = {
        {u"New"_s, [this] { mnuFileNew_Click(); }},
        {u"Open"_s, [this] { mnuFileOpen_Click(); }},
        {u"Save"_s, [this] { mnuFileSave_Click(); }},
        {u"Print"_s, [this] { mnuFilePrint_Click(); }},
        {u"Cut"_s, [this] { mnuEditCut_Click(); }},
        {u"Copy"_s, [this] { mnuEditCopy_Click(); }},
        {u"Paste"_s, [this] { mnuEditPaste_Click(); }},
        // The control has already pressed the clicked group button.
        {u"Left"_s, [&] { align(0, true, false, false); }},
        {u"Center"_s, [&] { align(2, false, true, false); }},
        {u"Right"_s, [&] { align(1, false, false, true); }},
        {u"Spell"_s, [this] { mnuEditSpell_Click(); }},
    };
    for (const auto &[rowKey, command] : rows) {
        if (key == rowKey) {
            platform::swallowErrors(command);
            return;
        }
    }
}

void frmMain::tbToolBar_MouseUp(int button)
{
    if (button == 2)
        tbToolBar->Customize();
}

void frmMain::mnuToolsToolbar_Click()
{
    tbToolBar->Customize();
}
