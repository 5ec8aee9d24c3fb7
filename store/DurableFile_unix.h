#pragma once

// Replacing one file atomically and durably in its folder, on Linux. Knows nothing
// of what the file means; the card-type file's own rules sit on top of it.

#include "CardFacts.h" // the temporary files' names
#include "SaveResult.h"

#include <QByteArray>

#include <utility>

// An open file descriptor, closed when it goes out of scope; -1 when none.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : value(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : value(std::exchange(other.value, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();
    int get() const { return value; }
    bool valid() const { return value >= 0; }
    // Gives up the descriptor, to be closed by the caller.
    int release() { return std::exchange(value, -1); }

private:
    int value = -1;
};

// Replaces the entry `name` in the open folder `folder` with a regular file holding
// exactly `content`. Afterwards the entry holds either `content` or, when the result is
// not ok, what it held before (a failure of the final folder sync may leave `content`).
//  - A directory is refused, and so is a FIFO, device or socket of the folder's owner or
//    root; anything else is replaced (the link itself, never what it names; the rename
//    never opens what it replaces). Nothing refused leaves a temporary file.
//  - A regular file with no write bit at all and one link is refused where the folder's
//    owner or root owns it: an administrator locked it on purpose. Anyone else's is
//    replaced, and so is a second link to such a file (a forged lock).
//  - Replacing needs write access to the folder only, so any account that may write the
//    folder can replace a file another account wrote.
//  - The folder decides what the new file looks like, never the old file: mode 0644
//    whatever the umask, the group of a setgid folder (else the saver's), and only the
//    ACL the folder's default ACL gives a new file.
//  - Ok only once the file is synced and closed, renamed over the old entry, found to be
//    the very file written (device, inode, owner and size, while the file is still open,
//    so that its inode cannot have gone to another file), and the folder synced.
//  - Removes this account's temporary files that a killed save left over a minute ago.
SaveResult replaceDurably(int folder, const QByteArray &name, const QByteArray &content);
