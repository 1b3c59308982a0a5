// The panel's display: captions, coordinates, actual speed, the speed set's and the output's
// captions, the end of a stored job, and the controls enabled as the machine's state allows.
#include "machine_operation/panel_display.h"

#include <algorithm>
#include <climits>

#include "machine_link/trans_arm.h"
#include "model/numeric.h"
#include "settings/number_text.h"

namespace vellisk {

// Every control starts enabled and shown, so Enable and Show only tell the view when a value
// differs from that cache, and ShowControls can replay the whole cache to a window attached later.
PanelDisplay::PanelDisplay(PanelShared& shared) : s_(shared) {
    enabled_.fill(true);
    visible_.fill(true);
}

// ---- captions ----------------------------------------------------------------------------

void PanelDisplay::UnitCaptions() {
    const ProgramEnvironment& env = s_.env;
    const std::string unit = " [" + UnitName(env.LengthUnit) + "]";
    s_.view->SetText(PanelText::MachineBox, env.Text(TextId::PanelMachineCoordinates) + unit);
    s_.view->SetText(PanelText::ProjectBox, env.Text(TextId::PanelProjectCoordinates) + unit);
    // The speed box starts with the plain speed caption; ShowSpeedCaption later replaces it with
    // the name of the speed set the machine reports, keeping the same "[unit/min]" suffix.
    s_.view->SetText(PanelText::SpeedBox, env.Text(TextId::PanelSpeed) + " [" + UnitName(env.LengthUnit) + "/min]");
}

void PanelDisplay::Captions() {
    const ProgramEnvironment& env = s_.env;
    PanelView& view = *s_.view;
    view.SetCaption(env.Text(TextId::PanelManualControl));
    UnitCaptions();
    view.SetText(PanelText::PowerBox, env.Text(TextId::PanelRotationsPercent));
    view.SetText(PanelText::HomeButton, env.Text(TextId::PanelHome));
    view.SetText(PanelText::SetZeroButton, env.Text(TextId::PanelSetProjectHome));
    view.SetText(PanelText::MoveButton, env.Text(TextId::PanelMoveButton));
    view.SetText(PanelText::ToolLengthButton, env.Text(TextId::PanelToolLength));
    view.SetText(PanelText::CloseButton, env.Text(TextId::PanelCloseButton));
    view.SetText(PanelText::OutputsButton, env.Text(TextId::PanelOutputs));
    view.SetText(PanelText::StopButton, env.Text(TextId::PanelStopButton));
    view.SetText(PanelText::SpeedBarHint, env.Text(TextId::PanelSpeedBarHint));
    view.SetText(PanelText::PowerBarHint, env.Text(TextId::PanelSpindleBarHint));
    view.SetText(PanelText::ToolUpHint, env.Text(TextId::PanelToolUpHint));
    view.SetText(PanelText::ToolDownHint, env.Text(TextId::PanelToolDownHint));
    view.SetText(PanelText::SpindleHint, env.Text(TextId::PanelSpindleHint));
    view.SetText(PanelText::PulseLabel, env.Text(TextId::PanelImpulseTime));
}

void PanelDisplay::LinkCaption() {
    // USB is asked first, so a present USB device names the link even while Ethernet also reports
    // a connection.
    if (s_.UsbPresent())
        s_.view->SetCaption(s_.env.Text(TextId::PanelConnectedUsb));
    else if (s_.ctx.EthernetConnected.load())
        s_.view->SetCaption(s_.env.Text(TextId::PanelConnectedEthernet));
    else
        s_.view->SetCaption(s_.env.Text(TextId::PanelNotConnected));
}

void PanelDisplay::ShowControls() {
    // Unlike Enable and Show, this pushes every cached value to the view, changed or not, which is
    // what a fresh window needs.
    for (int i = 0; i < static_cast<int>(PanelControl::Count); ++i) {
        s_.view->SetEnabled(static_cast<PanelControl>(i), enabled_[i]);
        s_.view->SetVisible(static_cast<PanelControl>(i), visible_[i]);
    }
}

// ---- the machine's state -----------------------------------------------------------------

void PanelDisplay::ShowLinkErrors() {
    // Shown as retries slash errors; for example 3 retries and 1 error read "3/1".
    s_.view->SetText(PanelText::LinkErrors,
                     std::to_string(s_.ctx.UsbRetryCount) + "/" + std::to_string(s_.ctx.UsbErrorCount));
}

// A job that ran from the machine's memory and is neither held nor still being sent has ended.
void PanelDisplay::ShowJobEnd() {
    // The memory-run bit latches jobRunning_; once the bit clears, the end is reported a single
    // time, and only when the job is not held and no stream is still being sent, since either
    // means the job is not over.
    if (s_.ctx.PlotState.Status & kStatusRunningFromMemory) {
        jobRunning_ = true;
    } else if (jobRunning_ && s_.JobStateNow() != JobState::Held && !s_.streamer.Streaming()) {
        jobRunning_ = false;
        // A job whose stream was stopped or cut before its end did not finish: the machine only
        // ran out of what it had. The status bar keeps saying how far it got.
        if (s_.streamer.StoppedAt())
            s_.notifier.Status(s_.streamer.StoppedText());
        else
            s_.notifier.Status(s_.env.Text(TextId::PanelJobEnded));
    }
}

void PanelDisplay::ShowActualSpeed() {
    const MachineContext& ctx = s_.ctx;
    const tplotstate& s = ctx.PlotState;
    // A reported speed of zero or below leaves the last display as it was.
    if (s.ExtraSpeed <= 0) return;
    std::int64_t v = s.ExtraSpeed;
    // Only a non-ARM controller running from memory reports its timer value before the multiplier:
    // ExtraSpeed 50 with Multiplier 4 gives 200. The 64-bit product cannot overflow and is capped
    // at INT32_MAX before TimerToSpeed.
    if (!ctx.PlotParams.ArmController && (s.Status & kStatusRunningFromMemory)) v *= ctx.PlotParams.Multiplier;
    const std::int32_t speed = ctx.TimerToSpeed(static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)));
    // The gauge takes the speed clamped to 1..20000, while the text beside it shows the unclamped
    // value.
    s_.view->ShowActualSpeed(std::clamp(speed, 1, 20000));
    s_.view->SetText(PanelText::ActualSpeed, std::to_string(speed));
}

void PanelDisplay::ShowSpeedCaption() {
    const MachineContext& ctx = s_.ctx;
    TextId name;
    // Speed sets 0 to 3 have names; any other value keeps the caption already shown.
    switch (ctx.PlotState.SpeedSet) {
        case 0: name = TextId::PanelDisplacementSpeed; break;
        case 1: name = TextId::PanelWorkSpeed; break;
        case 2: name = TextId::PanelSpeed; break;
        case 3: name = TextId::PanelDrillSpeed; break;
        default: return;
    }
    s_.view->SetText(PanelText::SpeedBox, s_.env.Text(name) + " [" + UnitName(s_.env.LengthUnit) + "/min]");
}

void PanelDisplay::ShowPowerCaption() {
    const MachineContext& ctx = s_.ctx;
    // Percent wording is used unless the link is ARM and the machine is not a laser; then the
    // outputs are spindle rotations. Output indexes other than 1 to 3 keep the caption.
    const bool percent = !ctx.ArmLink || ctx.PlotParams.Laser;
    TextId id;
    switch (ctx.PlotState.OutputIndex) {
        case 1: id = percent ? TextId::PanelWorkPower : TextId::PanelWorkRotation; break;
        case 2: id = percent ? TextId::PanelPowerPercent : TextId::PanelRotation; break;
        case 3: id = percent ? TextId::PanelIdlePower : TextId::PanelPolishRotation; break;
        default: return;
    }
    s_.view->SetText(PanelText::PowerBox, s_.env.Text(id));
}

void PanelDisplay::ShowCoordinates() {
    const MachineContext& ctx = s_.ctx;
    const tplotstate& s = ctx.PlotState;
    const int unit = s_.env.LengthUnit;
    const int dec = s_.env.PositionDecimals();
    const char sep = LocaleDecimalSeparator();
    // Positions arrive in hundredths of a mm, are turned into mm and then into the program's
    // length unit.
    auto show = [&](PanelText t, double hundredths) {
        // A position that rounds to zero shows as "0.0", never "-0.0".
        s_.view->SetText(t, FormatFixedNumber(MmToUnit(unit, hundredths / 100.0), dec, sep));
    };
    // With BaseZ 5000 and PosZ -1200 (not reversed) Z is 3800 hundredths, shown as 38.00 mm.
    // Project Z shows the same value; only X and Y subtract the project base point.
    const double z = ctx.PlotParams.ZReversed ? s.PosZ - s.BaseZ : s.BaseZ + s.PosZ;
    show(PanelText::MachineX, s.PosX);
    show(PanelText::MachineY, s.PosY);
    show(PanelText::MachineZ, z);
    show(PanelText::ProjectX, s.PosX - s.BaseX);
    show(PanelText::ProjectY, s.PosY - s.BaseY);
    show(PanelText::ProjectZ, z);
}

// ---- enabling ----------------------------------------------------------------------------

void PanelDisplay::EnableMotionControls(bool on) {
    for (PanelControl c : {PanelControl::JogUpLeft, PanelControl::JogUp, PanelControl::JogUpRight,
                           PanelControl::JogLeft, PanelControl::JogRight, PanelControl::JogDownLeft,
                           PanelControl::JogDown, PanelControl::JogDownRight, PanelControl::Spindle,
                           PanelControl::SetZero, PanelControl::Move, PanelControl::ToolLength, PanelControl::Home})
        Enable(c, on);
    // Tool up and down stay off on a laser unless its Z is reversed, and off whenever motion is
    // off.
    const bool z = on && (!s_.ctx.PlotParams.Laser || s_.ctx.PlotParams.ZReversed);
    Enable(PanelControl::ToolUp, z);
    Enable(PanelControl::ToolDown, z);
}

void PanelDisplay::EnableFor(const PanelEnabling& on) {
    // Order matters: this first sets SetZero, Move and ToolLength with motion, and the next lines
    // overwrite them, so setZero and dialogs decide their final state.
    EnableMotionControls(on.motion);
    Enable(PanelControl::SetZero, on.setZero);
    Enable(PanelControl::Move, on.dialogs);
    Enable(PanelControl::ToolLength, on.dialogs);
    Enable(PanelControl::Outputs, on.outputs);
    Enable(PanelControl::PulseField, on.pulse);
    EnableSpeedPower(on.speedPower);
}

void PanelDisplay::EnableSpeedPower(bool on) {
    Enable(PanelControl::SpeedBox, on);
    Enable(PanelControl::PowerBox, on);
}

void PanelDisplay::Enable(PanelControl c, bool on) {
    // The cached flag is compared first, so repeated calls with the same value send nothing to the
    // view.
    bool& e = enabled_[static_cast<int>(c)];
    if (e == on) return;
    e = on;
    s_.view->SetEnabled(c, on);
}

void PanelDisplay::Show(PanelControl c, bool on) {
    // Same caching as Enable, for visibility.
    bool& v = visible_[static_cast<int>(c)];
    if (v == on) return;
    v = on;
    s_.view->SetVisible(c, on);
}

}  // namespace vellisk
