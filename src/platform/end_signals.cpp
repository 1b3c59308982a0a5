/*
 * Installs one handler for SIGTERM, SIGINT and SIGHUP that writes each signal's number as one byte
 * into a non-blocking pipe, whose read end the GUI thread watches and drains with Take. The
 * handler sees the pipe and the force flag only through file-scope sig_atomic_t globals, which the
 * constructor sets and the destructor clears after putting back the handlers saved in gPrevious.
 */
#include "platform/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace vellisk {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

// Shared with the handler: only lock-free atomics and a plain descriptor.
volatile sig_atomic_t gWriteFd = -1;
volatile sig_atomic_t gForce = 0;  // a signal ends the process at once
std::array<struct sigaction, kEndSignals.size()> gPrevious{};

extern "C" void OnEndSignal(int sig) {
    // After ForceFromNow, _exit ends the process without running destructors or atexit handlers;
    // SIGINT (2), for example, gives status 130.
    if (gForce) _exit(128 + sig);
    // write may change errno, so it is put back for the code the signal interrupted.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (gWriteFd >= 0) {
        const ssize_t n = write(gWriteFd, &b, 1);
        (void)n;  // a full pipe already holds a wake-up
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    int fds[2];
    // On failure no handler is installed and readFd_ stays -1.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    gWriteFd = writeFd_;
    gForce = 0;
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts elsewhere resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &sa, &gPrevious[i]);
    installed_ = true;
}

EndSignals::~EndSignals() {
    if (installed_)
        for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &gPrevious[i], nullptr);
    gWriteFd = -1;
    gForce = 0;
    if (readFd_ >= 0) close(readFd_);
    if (writeFd_ >= 0) close(writeFd_);
}

int EndSignals::Take() {
    int first = 0;
    unsigned char b = 0;
    // The non-blocking read fails once the pipe is empty, so every pending byte is taken and only
    // the first is kept.
    while (readFd_ >= 0 && read(readFd_, &b, 1) == 1)
        if (first == 0) first = b;
    return first;
}

void EndSignals::ForceFromNow() { gForce = 1; }

}  // namespace vellisk
