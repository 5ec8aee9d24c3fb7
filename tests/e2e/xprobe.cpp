// A small X client for the end-to-end tests and the benchmark, doing what xdotool cannot:
//   xprobe close WINDOW      asks a window to close, as a window manager's close box does
//                            (a WM_DELETE_WINDOW message), and exits.
//   xprobe mapped TITLE SEC  waits up to SEC seconds for a top-level window titled TITLE to
//                            be mapped, and prints the CLOCK_MONOTONIC time, in
//                            nanoseconds, at which the X server's MapNotify reached us.
//                            Prints "ready" once it listens, so a caller can start the
//                            program only then.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int closeWindow(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

std::string titleOf(Display *display, Window window)
{
    XTextProperty property{};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char *>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

int waitMapped(Display *display, const std::string &title, double seconds)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    const long long deadline = monotonicNs() + static_cast<long long>(seconds * 1e9);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (monotonicNs() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            const long long at = monotonicNs();
            if (titleOf(display, event.xmap.window) == title) {
                std::printf("%lld\n", at);
                return 0;
            }
        }
        poll(&fd, 1, 50);
    }
    std::fprintf(stderr, "xprobe: no window titled %s was mapped\n", title.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return closeWindow(display, std::strtoul(argv[2], nullptr, 0));
    if (argc == 4 && std::strcmp(argv[1], "mapped") == 0)
        return waitMapped(display, argv[2], std::atof(argv[3]));
    std::fprintf(stderr, "usage: xprobe close WINDOW | xprobe mapped TITLE SECONDS\n");
    return 2;
}
