/*
 * Fills a CutSettings by reading every setting listed in cut_settings.def through the Read
 * overload matching its key's type, then the plunge pitch, so one call captures the job's values.
 */
#include "settings/cut_settings.h"

namespace vellisk {

namespace {

double Read(const Settings& settings, NumberKey key) { return settings.Number(key); }
int Read(const Settings& settings, ChoiceKey key) { return settings.Choice(key); }
bool Read(const Settings& settings, FlagKey key) { return settings.Flag(key); }

}  // namespace

CutSettings CutSettingsOf(const Settings& settings) {
    CutSettings cut;
#define CUT_SETTING(name) cut.name = Read(settings, setting::name);
#include "settings/cut_settings.def"
#undef CUT_SETTING
    cut.PlungePitch = settings.PlungePitch();
    return cut;
}

}  // namespace vellisk
