#pragma once

// A hostile member of a shared, group-writable folder: it watches the folder and swaps
// every entry that another account creates there with a file of its own
// (renameat2 RENAME_EXCHANGE), as fast as the kernel tells it of the entry.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio> // renameat2
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace intruder
{

// Swaps every entry created in the folder `path` whose name is not `own` with the entry
// `own`, until `stop` is set; sets `*watching` once it watches, and counts each swap in
// `*made` as it makes it. Returns how many swaps it made, or -1 when the folder cannot be
// watched.
inline int exchangeNewEntries(const char *path, const char *own, const std::atomic<bool> &stop,
                              std::atomic<bool> *watching = nullptr,
                              std::atomic<int> *made = nullptr)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (folder < 0 || watch < 0 || ::inotify_add_watch(watch, path, IN_CREATE) < 0)
        return -1;
    if (watching)
        *watching = true;
    int swaps = 0;
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    while (!stop.load()) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len == 0 || std::strcmp(event->name, own) == 0)
                continue;
            if (::renameat2(folder, event->name, folder, own, RENAME_EXCHANGE) == 0) {
                ++swaps;
                if (made)
                    ++*made;
            }
        }
    }
    ::close(watch);
    ::close(folder);
    return swaps;
}

} // namespace intruder
