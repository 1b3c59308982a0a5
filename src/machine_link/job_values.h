#pragma once
// The job's start height: the height the tool starts and parks at, and the one set while a job
// was under way for the job after it. The program keeps the one record beside the machine
// context and hands it to whoever reads or sets it: job control, the configuration, the main
// frame, the project, the job file's writer, the command layer's moves to the start height and
// the panel's continue.
#include <optional>

namespace vellisk {

struct JobValues {
    double StartZ = 20.0;  // mm; the height of moves to and from the job
    // mm; a start height set while a job was under way, for the next job (that one keeps its own)
    std::optional<double> NextStartZ;
};

}  // namespace vellisk
