#include "ManagerFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace
{

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

} // namespace

QRect managerFrame(const QWindow *window)
{
    // Only X windows have frames drawn by another program (the offscreen platform answers
    // as an X application too, with no X windows).
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window || !window->handle())
        return {};
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    // The frame is the window's ancestor just below the root; unframed, that is the
    // window itself.
    xcb_window_t frame = static_cast<xcb_window_t>(window->winId());
    for (xcb_window_t child = frame;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        child = frame = tree->parent;
    }
    if (frame == static_cast<xcb_window_t>(window->winId()))
        return {};
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    if (!geometry)
        return {};
    // X counts device pixels; Qt keeps each screen's corner and scales from there.
    const QRect device(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                       geometry->height + 2 * geometry->border_width);
    const QScreen *screen = window->screen();
    const qreal ratio = window->devicePixelRatio();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    return {origin + (device.topLeft() - origin) / ratio, device.size() / ratio};
}
