/*
 * Queues scripted answers and plays them back first in, first out, recording each dialog's
 * properties before its answer can change them.
 */
#include "ScriptedDialogs.h"

void ScriptedDialogs::choose(const QString &path)
{
    answer([path](platform::CommonDialog &dialog) {
        dialog.FileName = path;
        return true;
    });
}

void ScriptedDialogs::cancel()
{
    answer([](platform::CommonDialog &) { return false; });
}

bool ScriptedDialogs::show(Kind kind, platform::CommonDialog &dialog)
{
    shown.append({kind, dialog});
    if (answers.isEmpty())
        return false;
    const Answer next = answers.takeFirst();
    return next(dialog);
}
