#pragma once
// Fills the job writer's view of the machine from the machine context and the job's start
// height (mm) at the moment of a save.
#include "drawing_files/job_machine.h"

namespace vellisk {

class MachineContext;

// A snapshot of the parameter set in force, the link and the job's start height, with the
// speed conversions and ramp look-ups of the set and link in force. The snapshot owns copies of
// everything it needs, so it stays valid when the context later changes.
JobMachine JobMachineOf(const MachineContext& ctx, double startZ, double gcodePower = 0.0);

}  // namespace vellisk
