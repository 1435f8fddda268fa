/*
 * Turns a caught exception into text and shows it. reportError gets its wording from errorMessage,
 * which rethrows the held exception to sort it by type, so the pointer must not be null.
 */
#include "LastGuard.h"

#include "Error.h"
#include "MessageBox.h"

#include <QCoreApplication>

#include <cstdio>

namespace platform {

QString errorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QCoreApplication::translate("Application", "An unexpected error occurred.");
    }
}

void reportError(MessageBox *messages, const std::exception_ptr &error) noexcept
{
    // Building or showing the text can throw too; leaving a noexcept function would end the
    // program.
    try {
        const QString message = errorMessage(error);
        if (messages)
            messages->show(message);
        else
            std::fprintf(stderr, "penwick: %s\n", qPrintable(message));
    } catch (...) {
    }
}

} // namespace platform
