/*
 * Settles the windowing platform through the environment, and asks the X server whether a window
 * manager is running. The first must happen before the application object is built, because Qt
 * reads QT_QPA_PLATFORM while building it. The second needs that object, whose X11 connection it
 * borrows.
 */
#include "Platform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#if defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VERLOOM_XCB 1
#endif

#include <cstdlib>
#include <cstring>

void preferXwayland(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        // Lengths 10 and 11 reach through the "=", so whatever value follows counts as a choice.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0 ||
            std::strncmp(argv[i], "--platform=", 11) == 0)
            return;
    }
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

std::optional<bool> windowManagerRuns()
{
#ifdef VERLOOM_XCB
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return std::nullopt;
    // A window manager is the one client that selects the root window's substructure
    // redirection: it is asked before any window of another client is mapped.
    xcb_connection_t *connection = x11->connection();
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt; // an X11 interface without a connection (offscreen)
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr);
    if (!attributes)
        return std::nullopt;
    // all_event_masks joins the selections of every client, so another program's redirection shows
    // here; your_event_mask would hold only our own.
    const bool managed = attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // The caller owns an xcb reply, so it is freed once the mask is read.
    std::free(attributes);
    return managed;
#else
    return std::nullopt;
#endif
}
