/*
 * Reads and writes whole files through POSIX calls. Every read goes through OpenRegularFile, so
 * only regular files are read. Every write fills a ".part" file, syncs it, renames it over the
 * target and syncs the folder. Each of these steps is reported by name to an optional watcher
 * under a mutex, so tests can check their order. KeepAside saves a file that could not be read
 * under a ".bad" name before anything replaces it.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

namespace vellisk {

namespace {

// Guards the watcher, so WatchFileSteps can swap it while another thread is reporting a step.
std::mutex watchMutex;
std::function<void(std::string_view, const std::filesystem::path&)> watch;

void Step(std::string_view step, const std::filesystem::path& path) {
    std::lock_guard lock(watchMutex);
    if (watch) watch(step, path);
}

std::string SystemText(int err) { return std::generic_category().message(err); }

}  // namespace

void WatchFileSteps(std::function<void(std::string_view, const std::filesystem::path&)> watcher) {
    std::lock_guard lock(watchMutex);
    watch = std::move(watcher);
}

namespace {

// What a file that is no regular file is, for the messages.
std::string NotRegularText(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is not a regular file (a device)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

}  // namespace

std::optional<std::string> NotRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    // A path that cannot be looked at (no such file, say) gets nothing, and so does a regular
    // file.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
    return path.string() + " " + NotRegularText(st.st_mode);
}

int OpenRegularFile(const std::filesystem::path& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (why) *why = path.string() + ": " + SystemText(err);
        // Building the message may change errno, so the saved value is put back for the caller.
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = path.string() + " " + NotRegularText(st.st_mode);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Without blocking: what lies at the path may have changed since it was looked at (a FIFO
    // opened for reading would wait for a writer).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (why) *why = path.string() + ": " + SystemText(err);
        errno = err;
        return -1;
    }
    // Looked at again through the descriptor, because the path may now name something other than
    // what stat saw.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = path.string() + " " + NotRegularText(st.st_mode);
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Reads block again after the open; if the flags cannot be read, the descriptor stays
    // non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string* text, std::string* why, std::size_t maxBytes) {
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return false;
    std::string bytes;
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (why) *why = path.string() + ": " + SystemText(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // The limit is checked before appending, so no more than maxBytes are ever kept and a file
        // of exactly maxBytes passes. A read interrupted by a signal is tried again.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            if (why) *why = path.string() + ": longer than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // *text is replaced only on success, so a failed read leaves the caller's text as it was.
    if (ok) *text = std::move(bytes);
    return ok;
}

bool SyncOpenFile(int fd, const std::filesystem::path& path, std::string* why) {
    Step("sync", path);
    if (::fsync(fd) == 0) return true;
    if (why) *why = "cannot write " + path.string() + ": " + SystemText(errno);
    return false;
}

bool RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why) {
    Step("rename", to);
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        if (why) *why = "cannot write " + to.string() + ": " + ec.message();
        return false;
    }
    // The rename itself is an entry of the folder: without this a power cut may bring back the
    // old entry, or none.
    std::filesystem::path folder = to.parent_path();
    if (folder.empty()) folder = ".";
    Step("sync folder", folder);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // some file systems cannot sync a folder; the file itself is whole
        ::close(dir);
    }
    return true;
}

bool WriteWholeFile(const std::filesystem::path& path, const std::string& bytes, std::string* why) {
    std::filesystem::path temp = path;
    temp += ".part";
    // O_TRUNC drops whatever an earlier ".part" held; the mode 0666 is narrowed by the process
    // umask.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (why) *why = "cannot create " + path.string() + ": " + SystemText(errno);
        return false;
    }
    Step("write", temp);
    std::size_t done = 0;
    int err = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interruption by a signal is retried; any other error ends the loop with err kept.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bool ok = err == 0;
    if (!ok && why) *why = "cannot write " + path.string() + ": " + SystemText(err);
    if (ok) ok = SyncOpenFile(fd, temp, why);
    // A failing close is reported only when nothing failed before, so *why keeps the first reason.
    if (::close(fd) != 0 && ok) {
        if (why) *why = "cannot write " + path.string() + ": " + SystemText(errno);
        ok = false;
    }
    if (ok) ok = RenameSynced(temp, path, why);
    // On any failure the ".part" is removed. The target has not been touched, since the rename is
    // the last step and the only one that replaces it.
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path, KeepHow how) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // Tries the names .bad, then .bad2 up to .bad99. A name that exists, or whose existence cannot
    // be checked, is passed over.
    for (int i = 1; i < 100; ++i) {
        std::filesystem::path kept = path;
        kept += i == 1 ? std::string(".bad") : ".bad" + std::to_string(i);
        if (std::filesystem::exists(kept, ec) || ec) continue;
        // A second name keeps the bytes without reading them; a copy where the disk has no
        // links; a move where the system allows neither (a file of another user's).
        std::filesystem::create_hard_link(path, kept, ec);
        if (!ec) return kept;
        // A failed link leaves ec set, so a copy is tried next. A failed copy's partial file is
        // removed before a move is tried.
        if (std::filesystem::copy_file(path, kept, ec) && !ec) return kept;
        std::filesystem::remove(kept, ec);
        if (how == KeepHow::BesideOrMove) {
            std::filesystem::rename(path, kept, ec);
            if (!ec) return kept;
        }
        // Once a free name is found and every way of keeping fails, no further name is tried.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vellisk
