/*
 * Keeps the configuration dialog's settings tied to the machine and to the files on disk. A
 * listener on Settings routes each change to VIChange, ApplyDisplayUnit or AspectChange. SetParam
 * and ControlStates derive speed and power limits, and which controls are shown or enabled, from
 * the machine's plot parameters. Create loads the global state record first, because it names the
 * settings file, then that file and the address file. Saves write through WriteWholeFile after
 * keeping aside any file that could not be read. unreadSettings_, missingSettings_ and
 * unreadGlobal_ carry those file states from loading to saving.
 */
#include "settings/config_dialog.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "machine_link/machine_context.h"
#include "machine_link/machine_params.h"
#include "model/core_error.h"
#include "model/lang_texts.h"
#include "model/length_unit.h"
#include "model/numeric.h"
#include "model/program_environment.h"
#include "platform/notifier.h"
#include "platform/scoped_flag.h"
#include "platform/whole_file.h"
#include "settings/number_text.h"
#include "settings/start_height.h"

namespace vellisk {

namespace {

// The controls whose unit label is the display length unit; UnitLabel checks this list before the
// speed list.
const char* const kUnitLengthEdits[] = {setting::ToolDiameter.file,    setting::MaterialThickness.file,
                                        setting::MillingDepth.file,    setting::SpiralPitch.file,
                                        setting::AboveTable.file,      setting::AboveMaterial.file,
                                        setting::PolishThickness.file, setting::PolishStart.file,
                                        setting::DrillPeck.file,       setting::PlateThickness.file};
const char* const kUnitSpeedEdits[] = {setting::WorkSpeed.file, setting::PolishSpeed.file, setting::TravelSpeed.file,
                                       setting::DrillFeed.file, setting::DrillRetract.file};

// The component name of a setting's control, or of a sheet or group.
template <SettingKind K>
const char* NameOf(SettingKey<K> key) {
    return key.file;
}
// Lets ControlStates look up a setting key and a plain control name through the same lambda.
const char* NameOf(const char* control) { return control; }

bool In(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

}  // namespace

// The decimal separator is taken from the locale once, when the dialog is made, and is used for
// every settings file read or written.
ConfigDialog::ConfigDialog(Settings& settings, MachineContext& ctx, ProgramEnvironment& env, StartHeight& startHeight,
                           Notifier& notifier)
    : DecimalSeparator(LocaleDecimalSeparator()),
      settings_(settings),
      ctx_(ctx),
      env_(env),
      startHeight_(startHeight),
      notifier_(notifier) {
    // The handle is kept so the destructor can remove the listener; otherwise a later change would
    // call into a destroyed dialog.
    listener_ = settings_.AddListener([this](const std::string& name) { OnSettingChanged(name); });
}

ConfigDialog::~ConfigDialog() { settings_.RemoveListener(listener_); }

void ConfigDialog::ReportError(const std::string& text) { notifier_.Message(text, MessageKind::Error); }

// ---- change hooks ----

void ConfigDialog::OnSettingChanged(const std::string& name) {
    const SettingDefinition* def = Settings::FindDefinition(name);
    if (!def) return;
    // Any setting marked as affecting the toolpath refreshes the work speed range and the plunge
    // pitch through VIChange.
    if (def->affectsToolpath) VIChange();
    if (name == setting::DisplayUnit.file) ApplyDisplayUnit();
    if (name == setting::PictureWidth.file || name == setting::PictureHeight.file) AspectChange(name);
}

void ConfigDialog::ApplyDisplayUnit() {
    const int unit = settings_.Choice(setting::DisplayUnit);
    // A choice outside kUnitMm..kUnitFoot falls back to kUnitMm.
    env_.LengthUnit = unit >= kUnitMm && unit <= kUnitFoot ? unit : kUnitMm;
}

void ConfigDialog::VIChange() {
    SettingsChanged = true;
    const tplotparams& p = ctx_.PlotParams;
    // With an arm link and smoothing on, the work speed's top becomes the smoothing limit and
    // Reassign is called on the work speed against the new range.
    if (ctx_.ArmLink && settings_.Flag(setting::Smoothing)) {
        settings_.SetRange(setting::WorkSpeed, settings_.Minimum(setting::WorkSpeed), p.MaxSmoothSpeed);
        settings_.Reassign(setting::WorkSpeed);
    } else {
        settings_.SetRange(setting::WorkSpeed, settings_.Minimum(setting::WorkSpeed), p.MaxWorkSpeed);
    }
    // A laser gets a fixed plunge pitch of 100; a milling machine takes the spiral pitch setting.
    settings_.SetPlungePitch(p.Laser ? 100.0 : settings_.Number(setting::SpiralPitch));
}

void ConfigDialog::AspectChange(const std::string& changed) {
    // InAspectChange stops the recursion: setting one picture side fires the listener again for
    // the other side, and that call returns here at once.
    if (InAspectChange || !settings_.Flag(setting::KeepProportions)) return;
    const Settings::PicturePixels picture = settings_.PictureSize();
    const double r = picture.width / picture.height;
    // A zero or non-finite ratio (a picture of no height, say) leaves both sides as they are.
    if (!std::isfinite(r) || r <= 0) return;
    const ScopedFlag hold(InAspectChange);
    // The other side follows the pixel ratio: for a 400 by 200 picture (r = 2), a width of 100
    // sets the height to 50.
    if (changed == setting::PictureWidth.file)
        settings_.SetNumber(setting::PictureHeight, settings_.Number(setting::PictureWidth) / r);
    else
        settings_.SetNumber(setting::PictureWidth, settings_.Number(setting::PictureHeight) * r);
}

// ---- limits ----

void ConfigDialog::SetParam() {
    const tplotparams& p = ctx_.PlotParams;
    // Work, travel and polish speeds start at the machine's least feed, while the drill speeds
    // keep their own minimum. Here, only LinkKind 1 sets the power ranges.
    const double minFeed = p.MinFeed;
    settings_.SetRange(setting::WorkSpeed, minFeed,
                       settings_.Flag(setting::Smoothing) ? p.MaxSmoothSpeed : p.MaxWorkSpeed);
    settings_.SetRange(setting::TravelSpeed, minFeed, p.MaxTravelSpeed);
    settings_.SetRange(setting::PolishSpeed, minFeed, p.MaxWorkSpeed);
    settings_.SetRange(setting::DrillFeed, settings_.Minimum(setting::DrillFeed), p.MaxZSpeed);
    settings_.SetRange(setting::DrillRetract, settings_.Minimum(setting::DrillRetract), p.MaxZSpeed);
    if (p.LinkKind == 1) {
        settings_.SetRange(setting::WorkPower, p.PowerMin, p.PowerMax);
        settings_.SetRange(setting::PolishPower, p.PowerMin, p.PowerMax);
    }
}

// Chooses the bracketed unit text from the list that holds the control's name; a name in no list
// gets an empty label.
std::string ConfigDialog::UnitLabel(const std::string& name) const {
    const std::string unit = UnitName(env_.LengthUnit);
    for (const char* n : kUnitLengthEdits)
        if (name == n) return "[" + unit + "]";
    for (const char* n : kUnitSpeedEdits)
        if (name == n) return "[" + unit + "/min]";
    if (name == setting::WorkPower.file || name == setting::PolishPower.file)
        return ctx_.PlotParams.LinkKind == 1 && !ctx_.PlotParams.Laser ? "/min]" : "[%]";
    if (name == setting::SpinUpTime.file) return "[sek]";
    if (name == setting::LaserPulseTime.file) return "miliSek";
    if (In(name, {setting::PictureWidth.file, setting::PictureHeight.file, setting::BurnPitch.file})) return "[mm]";
    if (In(name, {setting::LaserIdlePower.file, setting::PowerForWhite.file, setting::PowerForBlack.file,
                  setting::Scale.file}))
        return "[%]";
    return {};
}

// ---- control states ----

bool ConfigDialog::KonfigParamPresent(std::string_view text) const { return ParamPresent(CommandLine, text); }

std::map<std::string, ControlState> ConfigDialog::ControlStates() const {
    // Every entry is made here, one for each setting and each sheet or group; the rules below
    // only change entries that are there.
    std::map<std::string, ControlState> st;
    // Indexing with no value creates each entry in its default state.
    for (const auto& d : Settings::Definitions()) st[d.name];
    for (const char* c : control::kAll) st[c];
    // map::at throws std::out_of_range for a name not made above.
    const auto at = [&st](auto name) -> ControlState& { return st.at(NameOf(name)); };
    const tplotparams& p = ctx_.PlotParams;
    const bool laser = p.Laser != 0;
    const bool milling = !laser;
    const auto setEnabled = [&](std::initializer_list<const char*> names, bool on) {
        for (const char* n : names) at(n).enabled = on;
    };

    // On a machine with reversed Z, the material thickness control keeps its default state.
    if (!p.ZReversed) at(setting::MaterialThickness).enabled = milling;
    setEnabled({setting::SpiralPitch.file,      setting::AboveTable.file,
                setting::AboveMaterial.file,    setting::SpinUpTime.file,
                setting::Polishing.file,        setting::PolishThickness.file,
                setting::PolishSpeed.file,      setting::PolishStart.file,
                setting::PolishPower.file,      control::DrillingSheet,
                setting::DrillFeed.file,        setting::DrillRetract.file,
                setting::DrillPeck.file,        control::PlateGroup,
                setting::PlateThickness.file,   setting::PlatePosition.file,
                setting::OilWhileCutting.file,  setting::OilWhileTravelling.file,
                setting::OilWhileDrilling.file, setting::OilBeforeDrilling.file},
               milling);
    at(control::DrillingSheet).visible = milling;
    at(control::LubricationSheet).visible = milling;
    // The lubrication sheet is shown for milling but enabled only when the machine model has
    // lubrication.
    at(control::LubricationSheet).enabled = ModelAbilitiesOf(ctx_.ModelCode).Lubrication;
    setEnabled({setting::LaserSoftStart.file, setting::LaserIdlePower.file, setting::LaserPulseTime.file,
                setting::FlyingStart.file, control::BitmapSheet, setting::PictureWidth.file,
                setting::PictureHeight.file, setting::BurnPitch.file, setting::PowerForWhite.file,
                setting::PowerForBlack.file, setting::KeepProportions.file, setting::BurnOneWay.file},
               laser);
    at(control::BitmapSheet).visible = laser;
    at(control::LaserGroup).visible = laser;
    at(control::LaserGroup).enabled = laser;
    // The IP group is shown only when the command line holds the Ethernet parameter.
    at(control::IpGroup).visible = KonfigParamPresent("Ethernet");
    at(setting::Smoothing).enabled = ctx_.Firmware550;

    // layer mode
    const bool singleLayer = settings_.Choice(setting::ProjectType) == 0;
    const bool notLaser = !laser;
    // Project type 0 counts as a single layer. Any other choice turns off the milling depth and,
    // for a laser, the work speed and power, each with a hint why.
    at(setting::MillingDepth).enabled = singleLayer && notLaser;
    at(setting::MillingDepth).hint =
        at(setting::MillingDepth).enabled ? std::string() : env_.Text(TextId::MultilayerDepthHint);
    const bool speedOn = singleLayer || notLaser;
    at(setting::WorkSpeed).enabled = speedOn;
    at(setting::WorkPower).enabled = speedOn;
    const std::string speedHint = speedOn ? std::string() : env_.Text(TextId::MultilayerSpeedHint);
    at(setting::WorkSpeed).hint = speedHint;
    at(setting::WorkPower).hint = speedHint;
    return st;
}

// ---- files ----

std::filesystem::path ConfigDialog::FallbackSettingsFile() const { return env_.ProgramDir / kFallbackSettingsName; }

std::filesystem::path ConfigDialog::CurrentSettingsFile() const {
    // An empty path in the state record falls back to kDefaultSettingsPath; a relative one is
    // taken from the program folder.
    const std::filesystem::path path(Global.SettingsPath.empty() ? std::string(kDefaultSettingsPath)
                                                                 : Global.SettingsPath);
    return path.is_relative() ? env_.ProgramDir / path : path;
}

std::string ConfigDialog::Caption() const {
    std::string caption = CurrentSettingsFile().string();
    // The defaults note is added only while the shown file is the one found missing at the last
    // load.
    if (!missingSettings_.empty() && missingSettings_ == CurrentSettingsFile())
        caption += " (" + env_.Text(TextId::SettingsDefaultsNote) + ")";
    return caption;
}

std::optional<std::filesystem::path> ConfigDialog::KeepDamagedFile(const std::filesystem::path& path) {
    // KeepAside with its default may move the file aside when it can be neither linked nor copied.
    auto kept = KeepAside(path);
    if (!kept) ReportError(env_.Text(TextId::DamagedFileNotReplaced) + "\n" + path.string());
    return kept;
}

bool ConfigDialog::KeepUnreadFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Only the file that failed to load, and still exists, needs keeping aside; for any other path
    // the save just goes on.
    if (unreadSettings_.empty() || unreadSettings_ != path || !std::filesystem::exists(path, ec)) return true;
    const auto kept = KeepDamagedFile(path);
    // When the file cannot be kept, the save stops, so the operator's file is never overwritten.
    if (!kept) return false;
    unreadSettings_.clear();
    notifier_.Message(env_.Text(TextId::DamagedFileKeptAs) + "\n" + kept->string(), MessageKind::Information);
    return true;
}

bool ConfigDialog::SaveKonfig(const std::filesystem::path& path) {
    if (!KeepUnreadFile(path)) return false;
    std::string why;
    // The address file is written only after the settings file succeeds; why holds the reason of
    // whichever failed.
    if (WriteWholeFile(path, SettingsFileText(settings_, DecimalSeparator), &why) &&
        WriteWholeFile(env_.ProgramDir / kIpFileName, IpFileText(settings_), &why)) {
        // A successful save of the missing file ends the defaults note in Caption.
        if (missingSettings_ == path) missingSettings_.clear();
        return true;
    }
    ReportError(env_.Text(TextId::SettingsNotSaved) + "\n" + why);
    return false;
}

bool ConfigDialog::LoadKonfig(const std::filesystem::path& path, bool writeBackWhenMissing) {
    const ScopedFlag loading(LoadingSettings);
    // the picture sizes are applied as the file holds them, not coupled to each other
    const ScopedFlag aspect(InAspectChange);
    bool read = false;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // The path is recorded as missing only when it does not exist; an error from exists also
    // counts as missing.
    missingSettings_ = exists ? std::filesystem::path() : path;
    if (exists) {
        std::string text, why;
        // A file that exists but cannot be read is marked unread, so the next save keeps it aside
        // instead of overwriting it.
        if (!ReadWholeFile(path, &text, &why, kSmallFileLimit)) {
            unreadSettings_ = path;
            ReportError(env_.Text(TextId::SettingsFileUnreadable) + "\n" + why);
        } else {
            read = true;
            // The report drives the message: each skipped line with its number, name and value,
            // then either a note that the file holds no names or the list of missing names.
            const SettingsTextReport report = ApplySettingsText(settings_, text, DecimalSeparator);
            if (!report.Clean()) {
                // Never replaced behind the operator's back: the next save keeps it aside.
                unreadSettings_ = path;
                std::string msg = path.string();
                if (report.utf16) msg += " (UTF-16)";
                if (!report.lines.empty()) {
                    msg += "\n" + env_.Text(TextId::SettingsLinesSkipped);
                    for (const auto& p : report.lines)
                        msg += "\n" + std::to_string(p.line) + ": " + p.name + " := " + p.value;
                }
                // When every definition is missing, the file is reported as holding none instead
                // of listing every name.
                if (report.missing.size() == Settings::Definitions().size()) {
                    msg += "\n" + env_.Text(TextId::SettingsFileHoldsNone);
                } else if (!report.missing.empty()) {
                    msg += "\n" + env_.Text(TextId::SettingsNamesMissing);
                    for (std::size_t i = 0; i < report.missing.size(); ++i) msg += (i ? ", " : " ") + report.missing[i];
                }
                msg += "\n" + env_.Text(TextId::SettingsKeepDefaults);
                ReportError(msg);
            } else if (unreadSettings_ == path) {
                unreadSettings_.clear();
            }
        }
    }
    // The machine's address: a file that is there and cannot be read (a folder in its place, no
    // permission) is told like a damaged one, never passed over for the settings' address.
    const auto ipFile = env_.ProgramDir / kIpFileName;
    std::string ip, ipWhy;
    // ReadWholeFile also fails for a missing address file; only one that exists, or whose
    // existence cannot be checked, is reported.
    if (ReadWholeFile(ipFile, &ip, &ipWhy, kSmallFileLimit)) {
        if (!ApplyIpFileText(settings_, ip))
            ReportError(env_.Text(TextId::IpFileDamaged) + "\n" + ipFile.string() + "\n" + PlotterIpText(settings_));
    } else if (std::filesystem::exists(ipFile, ec) || ec) {
        ReportError(env_.Text(TextId::IpFileUnreadable) + "\n" + ipWhy + "\n" + PlotterIpText(settings_));
    }
    // Runs only when the settings file was missing and writing back is asked for; Cancel passes
    // false.
    if (!exists && writeBackWhenMissing) {
        // The machine's address file stays as it is: the values written back carry its address.
        // The values in force go to the fallback file only where no settings are kept yet.
        const bool fallbackThere = std::filesystem::exists(FallbackSettingsFile(), ec) || ec;
        if (!fallbackThere) SaveKonfig(FallbackSettingsFile());
    }
    // The context's address is refreshed at every load, from what the settings hold after the
    // address file was applied.
    ctx_.PlotterIP = PlotterIpText(settings_);
    // True when the settings file was read, even if some of its lines were skipped.
    return read;
}

void ConfigDialog::ResetGlobalState() {
    // SaveGlobal then copies the Live fields and the kept start height over these defaults before
    // writing.
    Global = GlobalState{};
    SaveGlobal();
}

bool ConfigDialog::SaveGlobal() {
    // The record on disk takes these fields from Live, and the start height from startHeight_, at
    // every save, whatever Global held before.
    Global.Kierunek = Live.Kierunek;
    Global.Kolejnosc = Live.Kolejnosc;
    Global.Punktywej = Live.Punktywej;
    Global.Warstwy = Live.Warstwy;
    Global.OpenFilterIndex = Live.OpenFilterIndex;
    Global.StartZ = startHeight_.Kept();
    // A damaged record that could not be kept beside at load is kept now, moved aside if need be.
    // If that fails too, nothing is written.
    if (unreadGlobal_) {
        if (!KeepDamagedFile(env_.ProgramDir / kGlobalStateFileName)) return false;
        unreadGlobal_ = false;
    }
    // WriteGlobalStateFile signals failure by throwing CoreError, which becomes a message and
    // false.
    try {
        WriteGlobalStateFile(env_.ProgramDir, Global);
        return true;
    } catch (const CoreError& e) {
        ReportError(env_.Text(TextId::GlobalStateNotSaved) + "\n" + e.what());
        return false;
    }
}

bool ConfigDialog::LoadGlobalState() {
    GlobalState read;
    std::string problem;
    bool startZWhole = true;
    bool fromFile = false;
    // Cleared first, so only damage found by this load makes SaveGlobal keep the file aside.
    unreadGlobal_ = false;
    // The height the tool goes to before a repeated job: beyond the Z axis it is damage, not a
    // choice (a machine measuring Z downward keeps a height at or below zero).
    const double safeZ = StartHeight::Default(ctx_);
    switch (ReadGlobalStateFile(env_.ProgramDir, &read, &problem, &startZWhole)) {
        case GlobalFileStatus::Read:
            Global = std::move(read);
            fromFile = true;
            break;
        case GlobalFileStatus::Damaged: {
            // Its whole fields (the pointer to the settings file above all) are taken. The file
            // stays in place, kept beside as ".bad", and the state replaces it only at exit; one
            // that cannot be kept beside is moved aside then.
            Global = std::move(read);
            fromFile = true;
            // A start height that was not read whole is replaced by the safe height from
            // StartHeight::Default.
            if (!startZWhole) Global.StartZ = safeZ;  // not the table's height
            std::string msg = env_.Text(TextId::GlobalStateDamaged) + "\n" + problem;
            // KeepHow::Beside never moves the file here; if neither a link nor a copy works,
            // unreadGlobal_ leaves the job to SaveGlobal.
            if (const auto kept = KeepAside(env_.ProgramDir / kGlobalStateFileName, KeepHow::Beside))
                msg += "\n" + env_.Text(TextId::DamagedFileKeptAs) + "\n" + kept->string();
            else
                unreadGlobal_ = true;
            ReportError(msg);
            break;
        }
        // A missing record is reset to its defaults and written at once.
        case GlobalFileStatus::Missing: ResetGlobalState(); break;
    }
    Live.Kierunek = Global.Kierunek;
    Live.Kolejnosc = Global.Kolejnosc;
    Live.Punktywej = Global.Punktywej;
    Live.Warstwy = Global.Warstwy;
    Live.OpenFilterIndex = Global.OpenFilterIndex;
    // Only a height taken from the file is checked against the axis; a missing record took its
    // height from startHeight_.Kept().
    if (fromFile && !StartHeight::WithinAxis(ctx_, Global.StartZ)) {
        ReportError(env_.Text(TextId::GlobalStateStartZOutOfRange) + "\n" + FormatPlainNumber(Global.StartZ, '.') +
                    " mm");
        Global.StartZ = safeZ;
    }
    startHeight_.Restored(Global.StartZ);
    ctx_.SpindleScale = 1.0;
    return fromFile;
}

// ---- the dialog's life ----

void ConfigDialog::Create() {
    // SetParam runs before the files are loaded, so the ranges are in place when the loaded values
    // are set.
    SetParam();
    notifier_.Status(env_.Text(TextId::LoadingConfigurationFiles));
    {
        const ScopedFlag aspect(InAspectChange);
        // The state goes first, because its SettingsPath decides which file CurrentSettingsFile
        // names.
        const bool globalFromFile = LoadGlobalState();
        const std::filesystem::path file = CurrentSettingsFile();
        std::error_code ec;
        // Here an error from exists does not count as missing, unlike in LoadKonfig.
        const bool missing = !std::filesystem::exists(file, ec) && !ec;
        LoadKonfig(file);
        // A settings file named by the state record but not there (deleted, or on a stick not
        // plugged in): the operator is told that the defaults are in force. At the very first
        // start there is nothing to tell.
        if (globalFromFile && missing) ReportError(env_.Text(TextId::SettingsFileMissing) + "\n" + file.string());
        ApplyDisplayUnit();
        notifier_.Status("");
    }
}

void ConfigDialog::Activate() {
    SetParam();
    // The values as the dialog opens, for Cancel to return to.
    openedWith_ = settings_.Snapshot();
}

void ConfigDialog::Ok() {
    SaveKonfig(CurrentSettingsFile());
    // startHeight_ takes its value from the settings after the save, whether or not the save
    // succeeded.
    startHeight_.FromSettings(settings_);
}

void ConfigDialog::Cancel() {
    std::error_code ec;
    // Cancel first reloads the settings file without writing back; it restores the snapshot from
    // Activate only when the file is missing or could not be read.
    if (std::filesystem::exists(CurrentSettingsFile(), ec) && LoadKonfig(CurrentSettingsFile(), false)) return;
    if (openedWith_) {
        const ScopedFlag aspect(InAspectChange);
        // InAspectChange keeps the restored picture sides from being rescaled against each other.
        settings_.Restore(*openedWith_);
    }
}

bool ConfigDialog::SaveAs(const std::filesystem::path& path) {
    const std::string text = path.string();
    // Paths longer than kSettingsPathCapacity bytes are refused before anything is written or
    // changed.
    if (text.size() > kSettingsPathCapacity) {
        ReportError(env_.Text(TextId::SettingsPathTooLong) + "\n" + text);
        return false;
    }
    if (!SaveKonfig(path)) return false;
    // The state record names the new file only after a successful save.
    Global.SettingsPath = text;
    return true;
}

bool ConfigDialog::LoadFrom(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.size() > kSettingsPathCapacity) {
        ReportError(env_.Text(TextId::SettingsPathTooLong) + "\n" + text);
        return false;
    }
    // Unlike SaveAs, the path is recorded before loading, whatever the load's result.
    Global.SettingsPath = text;
    LoadKonfig(path);
    // The project type is cut to its lowest bit, so a loaded 2 becomes 0 and a 3 becomes 1.
    settings_.SetChoice(setting::ProjectType, settings_.Choice(setting::ProjectType) & 1);
    return true;
}

// ---- the machine's IP address ----

std::vector<std::uint8_t> ConfigDialog::IpCommand() const {
    // The command is the three letters S, I, P, then one byte per address part, each rounded and
    // cut to its low 8 bits; a part of 300 goes out as 44.
    std::vector<std::uint8_t> cmd = {'S', 'I', 'P'};
    for (NumberKey n : setting::kControllerIp)
        cmd.push_back(static_cast<std::uint8_t>(RoundTo<long long>(settings_.Number(n), n.file) & 0xFF));
    return cmd;
}

bool ConfigDialog::ProgramIp(bool usbPresent, const std::function<bool(const std::vector<std::uint8_t>&)>& send,
                             const std::function<void()>& restartEthernet) {
    if (!usbPresent) {
        notifier_.Message(env_.Text(TextId::OperationFailed) + "\n\r" + env_.Text(TextId::ConnectUsbCable),
                          MessageKind::Warning, Buttons::OkCancel, "IP");
        return false;
    }
    // Without a send function, or when the send fails, nothing is saved and false is returned.
    if (!send || !send(IpCommand())) return false;
    // Once sent, the address goes into the context and is saved before the Ethernet link is
    // restarted.
    ctx_.PlotterIP = PlotterIpText(settings_);
    SaveKonfig(CurrentSettingsFile());
    if (restartEthernet) restartEthernet();
    return true;
}

}  // namespace vellisk
