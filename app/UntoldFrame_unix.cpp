#include "UntoldFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager says it tells each window its frame's margins.
bool managerTellsFrames(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_atom_t told = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    if (told == XCB_ATOM_NONE || supported == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == told)
            return true;
    return false;
}

} // namespace

QRect untoldFrame(const QWindow *window)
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
    xcb_window_t root = XCB_WINDOW_NONE;
    for (xcb_window_t child = frame;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr));
        if (!tree)
            return {};
        root = tree->root;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        child = frame = tree->parent;
    }
    if (frame == static_cast<xcb_window_t>(window->winId()) || managerTellsFrames(c, root))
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
