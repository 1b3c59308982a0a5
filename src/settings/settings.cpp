/*
 * Holds one entry per definition, keyed by name, with its kind, value and range; the definition
 * table gives the start values and the dialog order. Reads take a shared lock and writes an
 * exclusive one. Store rounds and limits a value, keeps it only when it differs, and calls the
 * hook and then the listeners once the lock is released. SetRange followed by Reassign brings a
 * value into new limits.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

#include "model/core_error.h"
#include "model/numeric.h"

namespace vellisk {

namespace {

using K = SettingKind;
using E = NumberEditor;
using S = NumberShown;

// Passed as the last field of a definition to mark a setting whose change affects tool paths.
constexpr bool kToolpath = true;

// A check box, stored as a check state between 0 and 2. Store enforces that range for flags
// whether or not it limits.
SettingDefinition Check(const char* name, double def, bool toolpath = false) {
    return {name, K::Flag, def, 0, 2, E::None, 0, S::Free, false, toolpath};
}
// A choice stores its item index, with -1 as the lowest allowed value: Radio("order_fig", 1, 3)
// gives the range -1 to 2.
SettingDefinition Radio(const char* name, double def, int items, bool toolpath = false) {
    return {name, K::Choice, def, -1, double(items - 1), E::None, 0, S::Free, false, toolpath};
}
// A length or speed edit that follows the display unit.
SettingDefinition Length(const char* name, double def, double lo, double hi, S shown, bool toolpath = false) {
    return {name, K::Number, def, lo, hi, E::Length, 0, shown, true, toolpath};
}
// A length-edit that always shows its stored number.
SettingDefinition Stored(const char* name, double def, double lo, double hi, bool toolpath = false) {
    return {name, K::Number, def, lo, hi, E::Length, 0, S::Free, false, toolpath};
}
SettingDefinition Plain(const char* name, double def, double lo, double hi, double step, bool toolpath = false) {
    return {name, K::Number, def, lo, hi, E::Plain, step, S::Free, false, toolpath};
}

}  // namespace

// Examples: 1500 in 20..1000 gives 1000; 1500 in 20..0 stays 1500, but 10 there still gives 20;
// any value passes when both bounds are equal.
double LimitToRange(double value, double minimum, double maximum) {
    if (minimum == maximum) return value;
    if (value < minimum) return minimum;
    // A maximum below the minimum (a parameter set without that speed) limits nothing.
    if (value > maximum && maximum > minimum) return maximum;
    return value;
}

// Built once on first use and never changed, so the addresses of its elements stay valid for
// FindDefinition's index. Restore and Names follow this order.
const std::vector<SettingDefinition>& Settings::Definitions() {
    // Tab by tab, in the dialog's order. Smoothing comes before the work speed so that a file
    // saved with smoothing on reloads a work speed above the plain limit.
    static const std::vector<SettingDefinition> defs = {
        // Import
        Check("auto_add", 1),
        Check("auto_remove", 1),
        Check("Auto_kierunek", 1),
        Check("Auto_kolejnosc", 1),
        Radio("ProjektType", 0, 2),
        Check("crosstopoint", 1, kToolpath),
        Check("negatyw", 0, kToolpath),
        Check("bezramki", 0),
        Check("grawer3d", 0),
        Check("WszystkieWjednej", 1, kToolpath),
        Plain("skala", 100, 1, 1000, 0, kToolpath),
        Plain("mnoznikZ", 1, 0.1, 100, 1),
        // Order
        Radio("order_fig", 1, 3, kToolpath),
        Radio("Order_global", 1, 6, kToolpath),
        // Directions
        Radio("out_dir", 2, 3, kToolpath),
        Radio("in_dir", 1, 2, kToolpath),
        // CNC / Cutting
        Length("srednica", 3, 0, 100, S::Free, kToolpath),
        Check("doOutline", 1, kToolpath),
        Length("grubosc", 10, 0, 170, S::Fixed, kToolpath),
        Length("Glebokosc", 1.5, 0, 170, S::Fixed, kToolpath),
        Length("skok", 100, 0.01, 1000, S::Fixed, kToolpath),
        Length("ponad_stol", 0.5, -40, 120, S::Fixed, kToolpath),
        Check("wygladzanie", 0, kToolpath),
        Length("WorkSpeed", 500, 20, 1000, S::Free),
        Length("nadmat", 5, 0, 120, S::Fixed, kToolpath),
        Plain("CzasRozruchu", 3, 0, 10, 1, kToolpath),
        Plain("work_power", 100, 0, 100, 1),
        Length("przespeed", 1000, 20, 1000, S::Free),
        Check("polerowanie", 0, kToolpath),
        Length("poler_grubosc", 0.3, 0, 1, S::Fixed, kToolpath),
        Length("Polerspeed", 200, 20, 1000, S::Free),
        Length("Poler_start", 0.5, 0, 100, S::Fixed, kToolpath),
        Plain("poler_power", 100, 0, 100, 1),
        Check("LaserMiekkiStart", 0),
        Stored("SpoczynkowaMocLasera", 5, 0, 65000),
        Stored("CzasImpulsu", 100, 0, 65000),
        Check("LotnyStart", 0),
        // Drilling
        Length("wiercenie_posuw", 100, 20, 1000, S::Fixed, kToolpath),
        Length("wiercenie_cofanie", 200, 20, 1000, S::Fixed, kToolpath),
        Length("Skok_wiercenia", 1, 0.01, 1000, S::Fixed, kToolpath),
        // Machine
        Length("GruboscPlytki", 0, 0, 20, S::Fixed, kToolpath),
        Radio("PolozeniePlytki", 0, 3),
        Check("cbEthernetConnection", 0),
        Stored("IP1", 192, 0, 255),
        Stored("IP2", 168, 0, 255),
        Stored("IP3", 0, 0, 255),
        Stored("IP4", 150, 0, 255),
        // Lubrication
        Check("PodczasCiecia", 0),
        Check("PodczasPrzestawczych", 0),
        Check("PodczasWiercenia", 0),
        Check("PrzedWierceniem", 0),
        // General
        Radio("rgJm", 0, 3),
        // Bitmap
        Stored("SzerokoscObrazu", 30, 0, 10000),
        Stored("WysokoscObrazu", 40, 0, 10000),
        Stored("BMPKrok", 0.15, 0, 100, kToolpath),
        Stored("MocDlaBialego", 17, 0, 100, kToolpath),
        Stored("MocDlaCzarnego", 65, 0, 100, kToolpath),
        Check("Proporcjonalnie", 1),
        Check("Jednokierukowo", 1),
    };
    return defs;
}

const SettingDefinition* Settings::FindDefinition(std::string_view name) {
    // The name index is built once from the static table. The transparent comparator lets a
    // string_view be looked up without building a string.
    static const std::map<std::string, const SettingDefinition*, std::less<>> index = [] {
        std::map<std::string, const SettingDefinition*, std::less<>> m;
        for (const auto& d : Definitions()) m.emplace(d.name, &d);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const SettingDefinition& Settings::Definition(std::string_view name) {
    const SettingDefinition* d = FindDefinition(name);
    if (!d) throw CoreError::range("unknown setting " + std::string(name));
    return *d;
}

Settings::Settings() {
    // Each entry starts from its definition, but SetRange can later change its range without
    // touching the table.
    for (const auto& d : Definitions()) entries_.emplace(d.name, Entry{d.kind, d.defaultValue, d.minimum, d.maximum});
}

const Settings::Entry& Settings::Find(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) throw CoreError::range("unknown setting " + std::string(name));
    return it->second;
}

double Settings::Number(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return Find(name).value;
}

int Settings::Choice(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return static_cast<int>(Find(name).value);
}

bool Settings::Flag(std::string_view name) const {
    std::shared_lock lock(mutex_);
    // Only the value equal to kChecked reads as on; CheckState gives the raw stored state.
    return Find(name).value == kChecked;
}

int Settings::CheckState(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return static_cast<int>(Find(name).value);
}

// Flags are always rounded half to even and clamped to 0..2. Choices are rounded, and clamped only
// when limiting. Numbers go through LimitToRange only when limiting. A choice of 2.5 becomes 2.
// Unknown names and non-finite values throw before anything changes.
void Settings::Store(std::string_view name, double value, bool limit) {
    {
        std::unique_lock lock(mutex_);
        auto it = entries_.find(name);
        if (it == entries_.end()) throw CoreError::range("unknown setting " + std::string(name));
        Entry& e = it->second;
        if (!std::isfinite(value)) throw CoreError::range("setting " + std::string(name) + " is not a number");
        if (e.kind == SettingKind::Flag) {
            value = std::clamp(RoundHalfEven(value), 0.0, 2.0);
        } else if (e.kind == SettingKind::Choice) {
            value = RoundHalfEven(value);
            if (limit) value = std::clamp(value, e.minimum, e.maximum);
        } else if (limit) {
            value = LimitToRange(value, e.minimum, e.maximum);
        }
        // An unchanged value notifies nobody, so storing the same value again is silent.
        if (e.value == value) return;
        e.value = value;
    }
    // Called after the lock's scope ends, so a hook or listener may itself read or store settings
    // without waiting on a held mutex.
    Notify(std::string(name));
}

void Settings::Notify(const std::string& name) {
    // The hook and the listener list are copied under the lock, so adding or removing a listener
    // during the calls does not disturb the loop. The removed flag skips a listener taken out
    // meanwhile.
    std::function<void(const std::string&)> hook;
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::shared_lock lock(mutex_);
        hook = hook_;
        listeners = listeners_;
    }
    if (hook) hook(name);
    for (const auto& l : listeners)
        if (!l->removed) l->call(name);
}

void Settings::SetNumber(std::string_view name, double value) { Store(name, value); }
void Settings::SetChoice(std::string_view name, int index) { Store(name, index); }
void Settings::SetFlag(std::string_view name, bool on) { Store(name, on ? kChecked : kUnchecked); }
void Settings::SetCheckState(std::string_view name, int state) { Store(name, state); }

// Stores the current value again so that it passes the current range: WorkSpeed 900 after
// SetRange("WorkSpeed", 20, 600) becomes 600 and notifies. The read and the store take the lock
// separately.
void Settings::Reassign(std::string_view name) { Store(name, Number(name)); }

// Copied under one shared lock, so the values are consistent with one another.
Settings::Values Settings::Snapshot() const {
    std::shared_lock lock(mutex_);
    Values v;
    for (const auto& [name, e] : entries_) v.emplace(name, e.value);
    return v;
}

// Runs in definition order and without limits, so values saved outside the present ranges come
// back as they were. Names missing from values keep their current value, names not defined are
// ignored, and each changed value notifies.
void Settings::Restore(const Values& values) {
    for (const auto& d : Definitions()) {
        auto it = values.find(d.name);
        if (it != values.end()) Store(d.name, it->second, false);
    }
}

// Changes only the bounds: the value is not limited and nobody is notified. Reassign applies the
// new bounds.
void Settings::SetRange(std::string_view name, double minimum, double maximum) {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) throw CoreError::range("unknown setting " + std::string(name));
    it->second.minimum = minimum;
    it->second.maximum = maximum;
}

double Settings::Minimum(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return Find(name).minimum;
}

double Settings::Maximum(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return Find(name).maximum;
}

bool Settings::Has(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return entries_.find(name) != entries_.end();
}

SettingKind Settings::KindOf(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return Find(name).kind;
}

std::vector<std::string> Settings::Names() const {
    std::vector<std::string> names;
    names.reserve(Definitions().size());
    for (const auto& d : Definitions()) names.push_back(d.name);
    return names;
}

void Settings::OnChange(std::function<void(const std::string&)> hook) {
    std::unique_lock lock(mutex_);
    hook_ = std::move(hook);
}

// Ids count up and are never reused. The shared pointer lets Notify's copy keep a listener alive
// while it is being removed.
int Settings::AddListener(std::function<void(const std::string&)> listener) {
    std::unique_lock lock(mutex_);
    const int id = nextListener_++;
    auto l = std::make_shared<Listener>();
    l->id = id;
    l->call = std::move(listener);
    listeners_.push_back(std::move(l));
    return id;
}

void Settings::RemoveListener(int id) {
    std::unique_lock lock(mutex_);
    // The flag is set before erasing, so a Notify that copied the list earlier skips this
    // listener. An unknown id changes nothing.
    std::erase_if(listeners_, [id](const std::shared_ptr<Listener>& l) {
        if (l->id != id) return false;
        l->removed = true;
        return true;
    });
}

// The picture size lives beside the entries: it has no range, and SetPictureSize notifies nobody.
Settings::PicturePixels Settings::PictureSize() const {
    std::shared_lock lock(mutex_);
    return picture_;
}

void Settings::SetPictureSize(double width, double height) {
    std::unique_lock lock(mutex_);
    picture_ = {width, height};
}

}  // namespace vellisk
