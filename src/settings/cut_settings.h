#pragma once
// The settings one job is made with, read once when the job's road begins and handed along it:
// START (and the selected figure's job) reads them and hands them to the tool-path preparation
// and the job writer, the bitmap burn to its thread; a load or a re-preparation reads them for
// its preparation, the hatching for its lines, a save for its writer. A change made meanwhile
// counts from the next road on. The fields carry the names of their keys (setting_keys.def);
// the list is cut_settings.def.
#include <utility>

#include "settings/settings.h"

namespace vellisk {

// The value type of a key: a number, a choice's item index, a check box that is checked.
double SettingValueOf(NumberKey);
int SettingValueOf(ChoiceKey);
bool SettingValueOf(FlagKey);
template <typename Key>
using SettingValue = decltype(SettingValueOf(std::declval<Key>()));

struct CutSettings {
#define CUT_SETTING(name) SettingValue<decltype(setting::name)> name{};
#include "settings/cut_settings.def"
#undef CUT_SETTING
    // mm of depth per lap of a ramped plunge; 100 or more: no ramp (Settings::PlungePitch).
    double PlungePitch = 100.0;

    // The depth of a figure comes from its layer.
    bool Multilayer() const { return ProjectType == 1; }
};

// Every setting of the list, read now.
CutSettings CutSettingsOf(const Settings& settings);

}  // namespace vellisk
