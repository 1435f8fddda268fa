// The Edit menu: Undo, Delete, Cut, Copy and Paste type their keys and let the
// focused control's own editing carry them out; Select All and Read Only set the
// text area directly; Insert Date and Time types the current date and time.

#include "frmMain.h"

#include "Services.h"
#include "textarea/TextBox.h"
#include "platform/Clock.h"
#include "platform/KeyInjector.h"

#include <QAction>

using namespace Qt::StringLiterals;

void frmMain::mnuEditUndo_Click()
{
    services.keys.typeKeys(u"^Z"_s);
}

void frmMain::mnuEditDelete_Click()
{
    // With nothing selected the key would delete the character after the caret.
    if (txtNotepad->selLength() > 0)
        services.keys.typeKeys(u"{DEL}"_s);
}

void frmMain::mnuEditCut_Click()
{
    txtNotepad->setFocus();
    services.keys.typeKeys(u"^X"_s);
}

void frmMain::mnuEditCopy_Click()
{
    txtNotepad->setFocus();
    services.keys.typeKeys(u"^C"_s);
}

void frmMain::mnuEditPaste_Click()
{
    txtNotepad->setFocus();
    services.keys.typeKeys(u"^V"_s);
}

void frmMain::mnuEditSelect_Click()
{
    txtNotepad->setSelStart(0);
    txtNotepad->setSelLength(txtNotepad->textLength());
}

void frmMain::mnuEditRead_Click()
{
    QAction *item = menuItem(u"mnuEditRead"_s);
    if (item->isChecked()) {
        item->setChecked(false);
        txtNotepad->setReadOnly(false);
    } else {
        item->setChecked(true);
        txtNotepad->setReadOnly(true);
    }
}

void frmMain::mnuEditDate_Click()
{
    txtNotepad->setFocus();
    // Typed as it stands: a date format's "+" or "%" is no key of the notation.
    services.keys.typeText(platform::dateTimeText(services.clock.now()));
}
