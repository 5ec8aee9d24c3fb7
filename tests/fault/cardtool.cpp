// The card-type store on the command line, for the fault suite: the same code the
// program runs, without a window, so that faults can be injected around one operation.
//   cardtool load DIR        prints the stored token, or "none"
//   cardtool save DIR TOKEN  saves; prints "saved", or "failed: REASON" (and "problem: a
//                            read-only medium" where that is why) and exits 1
// With VERLOOM_STOP_AT=made, written or renamed, a save prints "stopped NAME" (the
// temporary file's name) on stderr at that step and stops itself (SIGSTOP) until it is
// continued: another account can act in between.

#include "CardTypeFile.h"
#include "SaveSteps.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

SaveStep stopAt;

void stopHere(SaveStep step, const QString &temporary)
{
    if (step != stopAt)
        return;
    std::fprintf(stderr, "stopped %s\n", temporary.toLocal8Bit().constData());
    std::fflush(stderr);
    std::raise(SIGSTOP);
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *at = std::getenv("VERLOOM_STOP_AT")) {
        const QByteArray step(at);
        stopAt = step == "made"      ? SaveStep::Made
                 : step == "written" ? SaveStep::Written
                                     : SaveStep::Renamed;
        saveStepHook = stopHere;
    }
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        const auto kind = LoadCardType(folderAt(argv[2]));
        std::printf("%s\n", kind ? cardToken(*kind).constData() : "none");
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) {
        const auto kind = cardKindFromToken(QByteArray(argv[3]));
        if (!kind)
            return 2;
        const SaveResult result = SaveCardType(*kind, folderAt(argv[2]));
        if (result.ok) {
            std::printf("saved\n");
            return 0;
        }
        std::printf("failed: %s\n", result.reason.toLocal8Bit().constData());
        if (result.problem == SaveProblem::ReadOnlyMedium)
            std::printf("problem: a read-only medium\n");
        return 1;
    }
    std::fprintf(stderr, "usage: cardtool load DIR | cardtool save DIR NI|EXACQ|MNI\n");
    return 2;
}
