#pragma once

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <utility>

namespace platform {

// The one exception type of the project: a failing platform call throws it with a
// message that can be shown to the user as it stands.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), bytes(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return bytes.constData(); }

private:
    QString m_message;
    QByteArray bytes;
};

// Cancel in a dialog whose CancelError is true.
class Cancelled : public Error
{
public:
    Cancelled() : Error(QCoreApplication::translate("platform::Cancelled", "Cancel was selected.")) {}
};

// One step of a resume-next guard: any error of the step is skipped.
template <typename Step>
void swallowErrors(Step &&step) noexcept
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
    }
}

// resume-next: each step runs on its own, a failing one is skipped.
template <typename... Steps>
void resumeNext(Steps &&...steps) noexcept
{
    (swallowErrors(std::forward<Steps>(steps)), ...);
}

} // namespace platform
