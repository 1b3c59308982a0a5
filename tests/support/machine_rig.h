#pragma once
// The three records the program keeps about the machine and the job in hand, made fresh for one
// test (or one benchmark): the program's environment (folder, language, unit), the job's values
// (the start height) and the machine context. A test hands each object the ones it takes; a rig
// that needs all three derives from this one.
#include "settings/start_height.h"
#include "machine_link/machine_context.h"
#include "model/program_environment.h"

namespace vellisk::test {

struct MachineRig {
    ProgramEnvironment env;
    StartHeight startHeight;
    MachineContext ctx;
};

}  // namespace vellisk::test
