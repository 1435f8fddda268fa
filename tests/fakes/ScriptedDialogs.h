#pragma once

#include "platform/CommonDialog.h"

#include <QList>
#include <QString>

#include <functional>

// Answers the dialogs of a CommonDialog from a script: each show takes the next
// answer, which may change the dialog's properties and returns false for Cancel.
// A show with no answer left counts as Cancel. Every show is recorded, with the
// properties as the dialog would have opened with them.
class ScriptedDialogs : public platform::DialogBackend
{
public:
    enum class Kind { Open, Save, Color, Font };
    using Answer = std::function<bool(platform::CommonDialog &)>;

    struct Shown
    {
        Kind kind;
        platform::CommonDialog properties;
    };

    void answer(Answer answer) { answers.append(std::move(answer)); }
    /// OK with `path` chosen in a file dialog.
    void choose(const QString &path);
    void cancel();

    bool showOpen(platform::CommonDialog &dialog) override { return show(Kind::Open, dialog); }
    bool showSave(platform::CommonDialog &dialog) override { return show(Kind::Save, dialog); }
    bool showColor(platform::CommonDialog &dialog) override { return show(Kind::Color, dialog); }
    bool showFont(platform::CommonDialog &dialog) override { return show(Kind::Font, dialog); }

    QList<Shown> shown;
    qsizetype pending() const { return answers.size(); }

private:
    bool show(Kind kind, platform::CommonDialog &dialog);

    QList<Answer> answers;
};
