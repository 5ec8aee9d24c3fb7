#include "DurableFile_unix.h"
#include "SaveSteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A temporary file of this account older than this was left by a save that was killed.
constexpr time_t AbandonedAfterSeconds = 60;

SaveResult failedWithErrno()
{
    return saveFailedWith(errno);
}

// Whether `name` in `folder` is, unfollowed, the file `written` describes (which the
// caller still holds open, so that no other file can have its inode by now), and, with
// `whole`, with its owner and size too.
bool holds(int folder, const QByteArray &name, const struct stat &written, bool whole = true)
{
    struct stat now = {};
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == written.st_dev && now.st_ino == written.st_ino &&
           (!whole || (now.st_uid == written.st_uid && now.st_size == written.st_size));
}

QByteArray temporaryPrefix(const QByteArray &name)
{
    return '.' + name + cardfile::TemporaryMarker;
}

// A hidden name beside `name` that nothing uses yet, created and opened for writing,
// readable and writable by this account alone until it is complete.
UniqueFd createTemporary(int folder, const QByteArray &name, QByteArray &temporary)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryPrefix(name);
        for (int i = 0; i < cardfile::TemporaryLetters; ++i)
            temporary += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
        const int fd = ::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return UniqueFd(fd);
    }
    errno = EEXIST;
    return UniqueFd();
}

// Removes the temporary files for `name` that this account's earlier saves left behind
// when they were killed. Another account's are not ours to judge; a failure here
// changes nothing about the save.
void removeAbandoned(int folder, const QByteArray &name)
{
    const QByteArray prefix = temporaryPrefix(name);
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    const auto closeEntries = qScopeGuard([&] { ::closedir(entries); });
    const time_t before = ::time(nullptr) - AbandonedAfterSeconds;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray found(entry->d_name);
        struct stat st = {};
        if (found.size() != prefix.size() + cardfile::TemporaryLetters ||
            !found.startsWith(prefix) ||
            ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= before)
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
}

bool writeAll(int fd, const QByteArray &content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

// Whether whoever runs the folder made the entry: its owner, or root.
bool administrators(const struct stat &entry, const struct stat &folder)
{
    return entry.st_uid == folder.st_uid || entry.st_uid == 0;
}

// Whether a file without any write bit was locked by whoever runs the folder. Anyone
// else's read-only file is replaced like any other, and so is a second link to such a
// file: where fs.protected_hardlinks is off, a member can link root's read-only file
// into place as a forged lock.
bool lockedByAdministrator(const struct stat &file, const struct stat &folder)
{
    return S_ISREG(file.st_mode) && (file.st_mode & 0222) == 0 && file.st_nlink == 1 &&
           administrators(file, folder);
}

} // namespace

SaveProblem problemOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return SaveProblem::NotAllowed;
    case EROFS:
        return SaveProblem::ReadOnlyMedium;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return SaveProblem::InUse;
    default:
        return SaveProblem::Other;
    }
}

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        if (value >= 0)
            ::close(value);
        value = std::exchange(other.value, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (value >= 0)
        ::close(value);
}

SaveResult replaceDurably(int folder, const QByteArray &name, const QByteArray &content)
{
    struct stat folderStat = {};
    if (::fstat(folder, &folderStat) != 0)
        return failedWithErrno();
    struct stat old = {};
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return saveFailed(systemReason(EISDIR), SaveProblem::NotAFile);
        // A member's FIFO, socket or device in the file's place would refuse every later
        // save (and a FIFO hang the acquisition system's reads): replaced like any file.
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode) && administrators(old, folderStat))
            //: Why a save failed, after "The file is ... The system says":
            //: a pipe, device or socket stands where the file should be.
            return saveFailed(QCoreApplication::translate("Store", "It is not a regular file."),
                              SaveProblem::NotAFile);
        if (lockedByAdministrator(old, folderStat))
            //: Why a save failed, after "The file is ... The system says":
            //: an administrator locked the file against changes.
            return saveFailed(
                QCoreApplication::translate("Store", "It is read-only for every account."),
                SaveProblem::NotAllowed);
    } else if (errno != ENOENT) {
        return failedWithErrno();
    }
    removeAbandoned(folder, name);

    // Written beside the old file and renamed over it: the rename is atomic, so the
    // entry holds the old file or the new one, never a mix, whatever fails or is killed.
    QByteArray temporary;
    UniqueFd file = createTemporary(folder, name, temporary);
    if (!file.valid())
        return failedWithErrno();
    struct stat written = {};
    bool renamed = false;
    // Declared before the clean-up below, so that it is still open when the clean-up
    // compares inodes: a closed file's inode may already belong to another file.
    UniqueFd held;
    const auto removeTemporary = qScopeGuard([&] {
        // Only while the name still holds our file: in a shared folder it may by now
        // name another account's entry, even the card-type file moved aside.
        if (!renamed && written.st_ino != 0 && holds(folder, temporary, written, false))
            ::unlinkat(folder, temporary.constData(), 0);
    });
    if (::fstat(file.get(), &written) != 0)
        return failedWithErrno();
    if (saveStepHook)
        saveStepHook(SaveStep::Made, QFile::decodeName(temporary));
    // The folder decides who may read and change the file, never the previous saver:
    // 0644 whatever the umask, the group a setgid folder gives (else the saver's), and
    // no ACL but what the folder's default ACL gave it at creation. The file stays open
    // (`held`) past its checked close until the checks are done: a file removed and
    // closed frees its inode, which ext4 gives the next new file at once.
    if (!writeAll(file.get(), content) || ::fchmod(file.get(), 0644) != 0 ||
        ::fsync(file.get()) != 0 || ::fstat(file.get(), &written) != 0)
        return failedWithErrno();
    held = UniqueFd(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    if (!held.valid() || ::close(file.release()) != 0)
        return failedWithErrno();
    if (saveStepHook)
        saveStepHook(SaveStep::Written, QFile::decodeName(temporary));
    // Any member of a group-writable folder can rename or exchange its entries between
    // two of these calls: judge by the file itself, never by name alone.
    if (!holds(folder, temporary, written))
        return saveFailed(changedByAnother());
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return failedWithErrno();
    renamed = true;
    if (saveStepHook)
        saveStepHook(SaveStep::Renamed, QFile::decodeName(temporary));
    if (!holds(folder, name, written))
        return saveFailed(changedByAnother());
    // The rename lives in the folder: until the folder is synced, a power cut can still
    // bring the old file back.
    if (::fsync(folder) != 0)
        return failedWithErrno();
    return {true, {}};
}
