/*
 * Start and close decisions: the USB switch and the close query.
 */
#include "app/shutdown_rules.h"

namespace vellisk {

bool UsbLinkWanted(const std::vector<std::string>& argv) {
    // Checks only argv[1] and argv[2], where present.
    for (std::size_t i = 1; i <= 2 && i < argv.size(); ++i)
        if (argv[i] == "95") return false;
    return true;
}

CloseAnswer CloseQuery(const CloseState& s) { return CloseQuery(s.job, s.armLink); }

}  // namespace vellisk
