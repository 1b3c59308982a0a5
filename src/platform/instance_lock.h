#pragma once
// One program per program folder: the first program started on a folder holds a lock on the
// file "vellisk.lock" there for its whole life. The system lets the lock go with the process,
// also when it is killed, so a crash never leaves the folder locked. A second program started on
// the same folder finds the lock taken and must not touch the machine link or the folder's files.
#include <filesystem>
#include <optional>
#include <string>

namespace vellisk {

inline constexpr const char* kInstanceLockFileName = "vellisk.lock";

class InstanceLock {
public:
    enum class Result {
        Taken,      // this program holds the folder
        InUse,      // another program holds it
        NoLockFile  // the lock file cannot be made (a read-only folder): nothing to hold
    };
    // Tries to take the folder `dir` without waiting. `why` gets the system's words when the lock
    // file cannot be made.
    static Result Take(const std::filesystem::path& dir, std::optional<InstanceLock>* lock, std::string* why);

    InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace vellisk
