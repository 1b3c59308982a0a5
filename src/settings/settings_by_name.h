#pragma once
// The settings by component name, for the two places where the name comes from outside the
// program at run time: the settings file reader and writer (settings_files.h, which also serves
// the developer tools' NAME=VALUE) and the configuration dialog's field table, which is told of
// a change by the setting's name. Everything else reads and writes through the typed keys of
// setting_keys.h. A name that is not a setting throws CoreError(Range).
#include <string_view>

#include "settings/settings.h"

namespace vellisk {

class SettingsByName {
public:
    static double Number(const Settings& s, std::string_view name) { return s.Number(name); }
    static int Choice(const Settings& s, std::string_view name) { return s.Choice(name); }
    static int CheckState(const Settings& s, std::string_view name) { return s.CheckState(name); }
    static double Minimum(const Settings& s, std::string_view name) { return s.Minimum(name); }
    static double Maximum(const Settings& s, std::string_view name) { return s.Maximum(name); }

    // Writes a value, limited to the setting's current range as the typed writes are.
    static void SetNumber(Settings& s, std::string_view name, double value) { s.SetNumber(name, value); }
    static void SetChoice(Settings& s, std::string_view name, int index) { s.SetChoice(name, index); }
    static void SetFlag(Settings& s, std::string_view name, bool on) { s.SetFlag(name, on); }
    static void SetCheckState(Settings& s, std::string_view name, int state) { s.SetCheckState(name, state); }
};

}  // namespace vellisk
