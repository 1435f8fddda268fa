#pragma once

#include <QString>

#include <exception>
#include <utility>

namespace platform {

class MessageBox;

// The last guard: an error that no handler caught is shown, and the program goes on.
// It stands where Qt calls our code, so that no error unwinds through Qt's own frames
// (which are not built for it and would be left half done), and at the top of the
// event loop as the last resort.

/// The text shown for `error`: an Error's message, a standard exception's what(), or
/// a general text for anything else.
QString errorMessage(const std::exception_ptr &error);

/// Shows `error` through `messages`; with none, writes it to the standard error
/// stream. Never throws.
void reportError(MessageBox *messages, const std::exception_ptr &error) noexcept;

/// Runs `handler` as Qt's call of our code: an error it lets out is reported through
/// `messages` and goes no further.
template <typename Handler>
void lastGuard(MessageBox &messages, Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportError(&messages, std::current_exception());
    }
}

/// A slot that runs `handler` under the last guard, for connecting it to a signal.
template <typename Handler>
auto guarded(MessageBox &messages, Handler handler)
{
    return [&messages, handler = std::move(handler)]() noexcept { lastGuard(messages, handler); };
}

} // namespace platform
