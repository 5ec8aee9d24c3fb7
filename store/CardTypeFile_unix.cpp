#include "CardTypeFile.h"
#include "DurableFile_unix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Where the card-type file's bytes are: an entry in an open folder.
struct Place {
    UniqueFd folder;
    QByteArray name;
    QString shownAs; // the followed link's target, for the operator; empty otherwise
};

// The card-type file's place in `folder`, following a link there only where the
// folder's owner made it (an administrator pointing the program at a data folder).
// Any other link stays the entry itself: loading through it fails, a save replaces it.
std::optional<Place> locate(const CardTypeFolder &folder, QString &problem)
{
    if (!folder.problem.isEmpty()) {
        problem = folder.problem;
        return std::nullopt;
    }
    Place place{UniqueFd(::open(QFile::encodeName(folder.path).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                cardfile::FileName,
                {}};
    struct stat folderStat = {};
    struct stat entry = {};
    if (!place.folder.valid() || ::fstat(place.folder.get(), &folderStat) != 0) {
        problem = systemReason(errno);
        return std::nullopt;
    }
    if (::fstatat(place.folder.get(), cardfile::FileName, &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(entry.st_mode) || entry.st_uid != folderStat.st_uid)
        return place;

    char link[PATH_MAX];
    const ssize_t length = ::readlinkat(place.folder.get(), cardfile::FileName, link, sizeof link);
    if (length <= 0 || size_t(length) >= sizeof link) {
        problem = systemReason(length < 0 ? errno : ENAMETOOLONG);
        return std::nullopt;
    }
    const QByteArray target(link, length);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    const QByteArray parent = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : target.left(slash);
    const QString shownAs = QFile::decodeName(target);
    if (name.isEmpty() || name == "." || name == "..") {
        problem = shownAs + QStringLiteral(": ") + systemReason(EISDIR);
        return std::nullopt;
    }
    // The link's own folder is where a relative target starts from.
    UniqueFd targetFolder(
        ::openat(place.folder.get(), parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!targetFolder.valid()) {
        problem = shownAs + QStringLiteral(": ") + systemReason(errno);
        return std::nullopt;
    }
    return Place{std::move(targetFolder), name, shownAs};
}

} // namespace

CardTypeFolder programFolder()
{
#ifdef Q_OS_LINUX
    // The kernel's own record of the executable, as bytes: Qt's applicationDirPath()
    // would turn a name it cannot decode into another one, and when the path is too
    // long for the kernel to tell, fall back to the working folder.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return {{}, systemReason(length < 0 ? errno : ENAMETOOLONG)};
    const QByteArray exe(path, length);
    const qsizetype slash = exe.lastIndexOf('/');
    return folderAt(slash > 0 ? exe.left(slash) : QByteArray("/"));
#else
    const QString path = QCoreApplication::applicationDirPath();
    if (!QDir::isAbsolutePath(path))
        //: Why a save failed, after "The file is ... The system says":
        //: the system cannot tell the folder this program runs from.
        return {path, QCoreApplication::translate("Store", "The program's folder is not known.")};
    return {path, {}};
#endif
}

std::optional<CardKind> LoadCardType(const CardTypeFolder &folder)
{
    QString problem;
    const std::optional<Place> place = locate(folder, problem);
    if (!place)
        return std::nullopt;
    // Without blocking: opening a FIFO would wait for a writer, and a file under
    // another account's lease would wait for its release. Without following a link:
    // the only one to follow was followed above. Then only a regular file is read,
    // judged by what was opened, not by what the name was a moment before.
    const UniqueFd file(::openat(place->folder.get(), place->name.constData(),
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat opened = {};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return std::nullopt;
    char bytes[CardTypeReadLimit];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(file.get(), bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += size_t(n);
    }
    const QByteArray prefix(bytes, qsizetype(got));
    if (prefix.isEmpty())
        return std::nullopt;
    return cardKindFromContent(prefix);
}

SaveResult SaveCardType(CardKind kind, const CardTypeFolder &folder)
{
    const QByteArray line = cardLine(kind);
    // Not QSaveFile: it refuses to replace a file the saver cannot write even where the
    // saver may write the folder (operators replacing each other's file), writes through
    // links, and never syncs the folder after its rename.
    QString problem;
    const std::optional<Place> place = locate(folder, problem);
    if (!place)
        return saveFailed(problem);
    SaveResult result = replaceDurably(place->folder.get(), place->name, line);
    if (!result.ok && !place->shownAs.isEmpty())
        result.reason = place->shownAs + QStringLiteral(": ") + result.reason;
    return result;
}
