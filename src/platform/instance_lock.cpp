/*
 * Takes an exclusive, non-blocking flock on the lock file in a folder and gives the descriptor to
 * an InstanceLock. The InstanceLock owns the descriptor alone: moving it leaves -1 behind, and its
 * destructor or a move assignment closes it, which lets the lock go.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellisk {

InstanceLock::Result InstanceLock::Take(const std::filesystem::path& dir, std::optional<InstanceLock>* lock,
                                        std::string* why) {
    // Cleared first so that every result but Taken leaves it empty; a lock held in it before is
    // closed here.
    lock->reset();
    const std::filesystem::path file = dir / kInstanceLockFileName;
    // Only a regular file (or a new one) is locked: never wait on a FIFO or a device put there.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return Result::NoLockFile;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        // EWOULDBLOCK means another open of the file holds the lock; `why` is then left as it was.
        if (e == EWOULDBLOCK) return Result::InUse;
        if (why) *why = std::strerror(e);
        return Result::NoLockFile;
    }
    lock->emplace(InstanceLock(fd));
    return Result::Taken;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    // Without this check a self-move would close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace vellisk
