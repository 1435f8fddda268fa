#include "frmMain.h"

#include "Services.h"
#include "textarea/TextBox.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/SpellingService.h"

using namespace Qt::StringLiterals;

// Hands the text to a new spelling service object, lets the user check it there,
// and takes the checked text back. Each step on its own: a failing one is skipped
// and the next runs, so the document is always closed and the object released.
std::optional<QString> frmMain::SpellCheck(QString IncorrectText, QString *failure)
{
    std::unique_ptr<platform::SpellingService> WordBasic;
    std::optional<QString> CorrectedText;
    bool inserted = false;
    QString firstError;

    const auto object = [&]() -> platform::SpellingService & {
        if (!WordBasic)
            throw platform::Error(tr("The spelling service is not running."));
        return *WordBasic;
    };
    // A step the checked text depends on keeps its error, so that a check that
    // gives nothing back can say why.
    const auto needed = [&firstError](auto step) {
        return [&firstError, step] {
            try {
                step();
            } catch (const platform::Error &error) {
                if (firstError.isEmpty())
                    firstError = error.message();
                throw;
            }
        };
    };

    platform::swallowErrors(needed([&] { WordBasic = services.spelling.create(); }));
    platform::swallowErrors([&] { object().AppShow(); });
    platform::swallowErrors(needed([&] { object().FileNew(); }));
    platform::swallowErrors(needed([&] {
        object().Insert(IncorrectText);
        inserted = true;
    }));
    platform::swallowErrors(needed([&] { object().ToolsSpelling(); }));
    platform::swallowErrors(needed([&] { object().EditSelectAll(); }));
    platform::swallowErrors(needed([&] {
        const QString SelectionText = object().Selection();
        // All but the closing paragraph mark. What comes back from a document the
        // text never went into is not the user's text and is not taken.
        if (inserted && !SelectionText.isEmpty())
            CorrectedText = SelectionText.first(SelectionText.size() - 1);
    }));
    platform::swallowErrors([&] { object().FileClose(2); });
    platform::swallowErrors([&] { show(); });
    platform::swallowErrors([&] { WordBasic.reset(); });

    if (failure)
        *failure = firstError;
    return CorrectedText;
}

void frmMain::mnuEditSpell_Click()
{
    QString failure;
    const std::optional<QString> corrected = SpellCheck(txtNotepad->text(), &failure);
    if (!corrected) {
        // A failed check never touches the text.
        services.messages.show(tr("The spelling could not be checked. %1\nThe text is unchanged.").arg(
            failure.isEmpty() ? tr("The spelling service gave no text back.") : failure));
        return;
    }
    txtNotepad->setText(*corrected);
    if (!failure.isEmpty())
        services.messages.show(tr("The spelling check stopped before the end of the text. %1").arg(failure));
}
