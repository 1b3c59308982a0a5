#pragma once
// A machine job just written: where its file is, the space its moves cover, and, once it has
// been read back and checked, its bytes. The job's writer hands one back; START checks it once
// and hands it to the streamer, which sends those very bytes.
#include <array>
#include <filesystem>
#include <string>

namespace vellisk {

class MachineContext;
class Notifier;
struct ProgramEnvironment;

struct WrittenJob {
    std::filesystem::path path;
    std::array<double, 3> extentMin{}, extentMax{};  // mm; the space the job's moves cover
    std::string bytes;                               // the file as read back by CheckWrittenJob
    bool checked = false;                            // a whole job for the machine in force
};

// Reads the job's file back once and checks it as a whole job for the machine in force
// (CheckWholeJob); a file that is missing, cannot be read or is no whole job is reported and
// false is returned.
bool CheckWrittenJob(WrittenJob& job, const MachineContext& ctx, const ProgramEnvironment& env, Notifier& notifier);

}  // namespace vellisk
