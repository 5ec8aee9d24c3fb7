// A small X client for the end-to-end tests and the benchmark, doing what xdotool cannot:
//   xprobe close WINDOW      asks a window to close, as a window manager's close box does
//                            (a WM_DELETE_WINDOW message), and exits.
//   xprobe launch TITLE SEC -- COMMAND...
//                            starts COMMAND and prints "mapped MS WINDOW" once its window
//                            titled TITLE is mapped (MS from the start, by the X server's
//                            MapNotify), then, when COMMAND has ended, "ended STATUS
//                            MAXRSS_KB USER_MS SYS_MS END_NS" from its rusage (descendants
//                            included), END_NS on the real-time clock.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace
{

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

void listen(Display *display)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

// The first window titled `title` mapped before the deadline: its id and when, or 0.
Window nextMapped(Display *display, const std::string &title, double seconds, long long &at)
{
    const long long deadline = monotonicNs() + static_cast<long long>(seconds * 1e9);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (monotonicNs() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            at = monotonicNs();
            if (titleOf(display, event.xmap.window) == title)
                return event.xmap.window;
        }
        poll(&fd, 1, 50);
    }
    std::fprintf(stderr, "xprobe: no window titled %s was mapped\n", title.c_str());
    return 0;
}

int launch(Display *display, const std::string &title, double seconds, char **command)
{
    listen(display);
    const long long started = monotonicNs();
    const pid_t child = fork();
    if (child < 0) {
        // Nothing was started, so there is nothing to wait for or to end.
        std::perror("xprobe: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        // Our output is the report; the command's own goes nowhere.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    long long at = 0;
    const Window window = nextMapped(display, title, seconds, at);
    if (window)
        std::printf("mapped %.1f %lu\n", double(at - started) / 1e6, window);
    else
        kill(child, SIGKILL);
    std::fflush(stdout);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timespec end{};
    clock_gettime(CLOCK_REALTIME, &end);
    std::printf("ended %d %ld %ld %ld %lld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                usage.ru_maxrss, usage.ru_utime.tv_sec * 1000 + usage.ru_utime.tv_usec / 1000,
                usage.ru_stime.tv_sec * 1000 + usage.ru_stime.tv_usec / 1000,
                end.tv_sec * 1000000000LL + end.tv_nsec);
    return window ? 0 : 1;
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
    if (argc >= 6 && std::strcmp(argv[1], "launch") == 0 && std::strcmp(argv[4], "--") == 0)
        return launch(display, argv[2], std::atof(argv[3]), argv + 5);
    std::fprintf(stderr,
                 "usage: xprobe close WINDOW | xprobe launch TITLE SECONDS -- COMMAND...\n");
    return 2;
}
