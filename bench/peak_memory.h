#pragma once
// The resident memory a piece of work adds at its highest, measured in a child process.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

// tcmalloc's release of the free heap to the system, when the program is linked with it.
extern "C" void MallocExtension_ReleaseFreeMemory() __attribute__((weak));

namespace vellisk::bench {

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline double StatusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == key) {
            double kib = 0;
            in >> kib;
            return kib;
        }
    return 0;
}

// The resident memory that `load` adds at its highest, in MiB, from a child process; -1 when
// it cannot be measured.
template <class F>
double PeakMiB(F load) {
    // The heap that earlier loads freed goes back to the system first: the child would reuse it
    // without its resident size growing.
    if (MallocExtension_ReleaseFreeMemory)
        MallocExtension_ReleaseFreeMemory();
    else
        malloc_trim(0);
    int fd[2];
    if (pipe(fd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const double before = StatusKiB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again here
        load();
        const double mib = (StatusKiB("VmHWM:") - before) / 1024.0;
        [[maybe_unused]] auto n = write(fd[1], &mib, sizeof mib);
        _exit(0);
    }
    close(fd[1]);
    double mib = -1;
    if (pid < 0 || read(fd[0], &mib, sizeof mib) != sizeof mib) mib = -1;
    close(fd[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return mib;
}

}  // namespace vellisk::bench
