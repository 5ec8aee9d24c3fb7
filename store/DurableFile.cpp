#include "DurableFile.h"

#ifdef Q_OS_UNIX

#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace
{

SaveResult failedWithErrno()
{
    return saveFailed(systemReason(errno));
}

// A name beside `name` that nothing uses yet, created and opened for writing. The file
// is made 0666 less the umask (or as the folder's default ACL says), like any new file.
UniqueFd createTemporary(int folder, const QByteArray &name, QByteArray &temporary)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = name + '.';
        for (int i = 0; i < 6; ++i)
            temporary += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
        const int fd = ::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return UniqueFd(fd);
    }
    errno = EEXIST;
    return UniqueFd();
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

#ifdef Q_OS_LINUX
constexpr char AclAttribute[] = "system.posix_acl_access";

// The old file's POSIX ACL, or an empty value where it has none or the file system
// keeps none. Read through the folder's descriptor: the old file need not be readable.
bool readAcl(int folder, const QByteArray &name, QByteArray &acl)
{
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folder) + '/' + name;
    for (;;) {
        const ssize_t size = ::lgetxattr(path.constData(), AclAttribute, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP || errno == ENOENT;
        acl.resize(size);
        const ssize_t got = ::lgetxattr(path.constData(), AclAttribute, acl.data(), size_t(size));
        if (got >= 0) {
            acl.resize(got);
            return true;
        }
        if (errno != ERANGE) // it grew in between: ask again
            return false;
    }
}

// Gives the new file the old one's ACL, where it had one.
bool copyAcl(int fd, int folder, const QByteArray &name)
{
    QByteArray acl;
    if (!readAcl(folder, name, acl))
        return false;
    return acl.isEmpty() ||
           ::fsetxattr(fd, AclAttribute, acl.constData(), size_t(acl.size()), 0) == 0;
}
#else
bool copyAcl(int, int, const QByteArray &)
{
    return true; // ACLs are copied where the system keeps them as Linux does
}
#endif

// Gives the new file the old one's group, permission bits and ACL, or, with no old
// file, makes it readable by every account: the acquisition system may run as another.
bool takeAttributes(int fd, int folder, const QByteArray &name, const struct stat *old)
{
    if (!old) {
        struct stat now = {};
        return ::fstat(fd, &now) == 0 && ::fchmod(fd, (now.st_mode & 0777) | 0444) == 0;
    }
    // Only the old file's group members may hand the file to that group; for anyone
    // else the file keeps the saver's group, with the old bits still in force.
    if (::fchown(fd, uid_t(-1), old->st_gid) != 0 && errno != EPERM)
        return false;
    if (::fchmod(fd, old->st_mode & 0777) != 0)
        return false;
    return copyAcl(fd, folder, name);
}

} // namespace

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

QString systemReason(int error)
{
    return qt_error_string(error);
}

SaveResult replaceDurably(int folder, const QByteArray &name, const QByteArray &content)
{
    struct stat old = {};
    bool hasOld = false;
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return saveFailed(systemReason(EISDIR));
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
            return saveFailed(QStringLiteral("It is not a regular file."));
        if (S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0)
            return saveFailed(QStringLiteral("It is read-only for every account."));
        hasOld = S_ISREG(old.st_mode);
    } else if (errno != ENOENT) {
        return failedWithErrno();
    }

    // Written beside the old file and renamed over it: the rename is atomic, so the
    // entry holds the old file or the new one, never a mix, whatever fails or is killed.
    QByteArray temporary;
    const UniqueFd file = createTemporary(folder, name, temporary);
    if (!file.valid())
        return failedWithErrno();
    bool renamed = false;
    const auto removeTemporary = qScopeGuard([&] {
        if (!renamed)
            ::unlinkat(folder, temporary.constData(), 0);
    });
    if (!writeAll(file.get(), content) ||
        !takeAttributes(file.get(), folder, name, hasOld ? &old : nullptr) ||
        ::fsync(file.get()) != 0)
        return failedWithErrno();
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return failedWithErrno();
    renamed = true;
    // The rename lives in the folder: until the folder is synced, a power cut can still
    // bring the old file back.
    if (::fsync(folder) != 0)
        return failedWithErrno();
    return {true, {}};
}

#endif
