#pragma once
// What tells one machine model from another for the jobs made for it: the model code and the
// parameter set it put in force (NKV and its 484 variant share the code, not the set).
#include <string>

#include "machine_link/machine_context.h"

namespace vellisk {

inline std::string MachineModelKey(const MachineContext& ctx) {
    return ctx.ModelCode + "#" + std::to_string(ctx.SelectedSet);
}

}  // namespace vellisk
