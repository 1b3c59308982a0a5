#pragma once
// Which words of the command line name drawings to open: every one that is none of the
// program's own switches. The GUI framework has taken its own switches out before.
#include <string>
#include <vector>

namespace vellisk {

// The drawing names among the parameters (argv[0] first, then the parameters as left by the GUI
// framework), in their order. The switches "95", "Ethernet", "touchPanel" and the language
// switches (any case) are no names; everything else is one, whether it exists or not, so
// that a name that cannot be opened is told rather than passed over.
std::vector<std::string> DrawingArguments(const std::vector<std::string>& argv);

}  // namespace vellisk
