/*
 * Picks the drawing names out of the command line, dropping argv[0], empty words and the program's
 * switches.
 */
#include "app/command_line.h"

#include <array>
#include <span>
#include <string_view>

#include "model/lang_texts.h"

namespace vellisk {

std::vector<std::string> DrawingArguments(const std::vector<std::string>& argv) {
    static constexpr std::array<std::string_view, 10> kSwitches = {"95", "Ethernet", "touchPanel", "USA", "US",
                                                                   "POLSKA", "PL", "SK", "TW", "IT"};
    std::vector<std::string> names;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.empty()) continue;
        bool isSwitch = false;
        // Each word is checked on its own against every switch through ParamPresent; matching any
        // one makes it a switch.
        for (std::string_view s : kSwitches) isSwitch = isSwitch || ParamPresent(std::span(&a, 1), s);
        if (!isSwitch) names.push_back(a);
    }
    return names;
}

}  // namespace vellisk
