// A hostile member of a shared folder, for the accounts suite: run as one operator, it
// swaps every entry another account creates in the folder with a file of its own.
//   intruder DIR OWN   runs until TERM (or 120 s), then prints how many swaps it made

#include "../unit/Intruder.h"

#include <csignal>

namespace
{
std::atomic<bool> stop{false};
extern "C" void stopNow(int)
{
    stop = true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: intruder DIR OWN\n");
        return 2;
    }
    std::signal(SIGTERM, stopNow);
    std::signal(SIGALRM, stopNow);
    ::alarm(120);
    const int swaps = intruder::exchangeNewEntries(argv[1], argv[2], stop);
    std::printf("%d\n", swaps);
    return swaps < 0 ? 1 : 0;
}
