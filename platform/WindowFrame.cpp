#include "WindowFrame.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The frame's margins as the toolkit sees them on a top-level widget.
QMargins frameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The few X11 requests the wait needs, each one round trip on the toolkit's own
// connection (events stay with the toolkit).
class X11
{
public:
    explicit X11(xcb_connection_t *connection) : c(connection) {}

    xcb_atom_t atom(const char *name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // A property of 32-bit values of the given type; none when it is not set.
    std::optional<std::vector<uint32_t>> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->type != type || reply->format != 32)
            return std::nullopt;
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(data, data + reply->value_len);
    }

    xcb_window_t root(xcb_window_t window) const
    {
        const Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        return reply ? reply->root : XCB_WINDOW_NONE;
    }

    // Every window manager asks the root window for the redirection of its children's
    // mapping and configuring; that is how one is found, whichever it is.
    bool windowManagerRuns(xcb_window_t root) const
    {
        const Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
        return reply && (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    }

private:
    struct Free
    {
        void operator()(void *reply) const { std::free(reply); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, Free>;

    xcb_connection_t *c;
};

} // namespace

bool waitForWindowFrame(QWidget &window, std::chrono::milliseconds limit)
{
    // Other platforms (the offscreen one among them) may offer an X11 interface too,
    // without a connection of the windows' own.
    const auto *x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (!x11 || !x11->connection() || !window.isWindow() || !window.isVisible()
        || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return true;
    const X11 x(x11->connection());
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = x.root(id);
    if (root == XCB_WINDOW_NONE || !x.windowManagerRuns(root))
        return true;

    // A manager that publishes frame extents sets them on the window as it frames it;
    // one that does not has framed it once it has taken it into a frame window.
    const xcb_atom_t extents = x.atom("_NET_FRAME_EXTENTS");
    const auto supported = x.values(root, x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const bool publishesExtents = supported && std::ranges::find(*supported, extents) != supported->end();
    const auto framed = [&] {
        if (publishesExtents) {
            // left, right, top, bottom; framed once the toolkit has caught up with them
            const auto margins = x.values(id, extents, XCB_ATOM_CARDINAL);
            return margins && margins->size() == 4
                   && frameMargins(window) == QMargins(int((*margins)[0]), int((*margins)[2]),
                                                       int((*margins)[1]), int((*margins)[3]));
        }
        return !frameMargins(window).isNull();
    };

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (framed())
            loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (framed())
        return true;
    poll.start(5);
    // The user's input waits until the window stands where it belongs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return framed();
}

bool windowPlacesKnown()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void centreOnOwner(QWidget &dialog)
{
    const QWidget *owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (!owner || !windowPlacesKnown())
        return;
    // A dialog's own frame is not known before it is first mapped: until then it
    // counts as thick as the owner's.
    QMargins margins = dialog.windowHandle() ? dialog.windowHandle()->frameMargins() : QMargins();
    if (margins.isNull())
        margins = frameMargins(*owner);
    QRect frame = QRect(QPoint(), dialog.size()).marginsAdded(margins);
    frame.moveCenter(owner->frameGeometry().center());
    if (const QScreen *screen = owner->screen()) {
        // Where it cannot lie whole on the screen, its top left corner stays in view.
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
        frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    }
    dialog.setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), dialog.size()));
}

} // namespace platform
