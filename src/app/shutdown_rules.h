#pragma once
// What the program decides at start and at close, free of any window: whether the USB link is
// made at all (the switch "95"), and whether the operator may close the program now.
#include <string>
#include <vector>

#include "machine_operation/job_session.h"

namespace vellisk {

// The command line as the program was started (argv[0] first), before the GUI framework takes
// its own switches out. The USB link is made unless the first or the second parameter is
// exactly "95" (an old system where touching the USB devices hangs).
bool UsbLinkWanted(const std::vector<std::string>& argv);

// What the close query looks at: who has the machine, and the link.
struct CloseState {
    JobState job = JobState::Idle;
    bool armLink = false;  // controller on USB or Ethernet
};

// The close query of the job session (CloseQuery in job_session.h) for that state.
CloseAnswer CloseQuery(const CloseState& s);

}  // namespace vellisk
