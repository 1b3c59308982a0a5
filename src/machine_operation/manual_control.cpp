// The panel's hands-on controls: jog keys and buttons, Ctrl fine speed, keypad 5 and +/-, the
// spindle button and laser pulse, homing, project zero and the buttons that open the machine
// dialogs. The bars are in manual_bars.cpp, hold and continue in hold_continue.cpp.
#include "machine_operation/manual_control.h"

#include <algorithm>
#include <cmath>

#include "machine_link/commands.h"
#include "machine_link/machine_params.h"
#include "machine_operation/machine_moves.h"
#include "model/geometry.h"
#include "model/numeric.h"
#include "settings/settings.h"

namespace vellisk {

using namespace std::chrono_literals;

ManualControl::ManualControl(PanelShared& shared, PanelDisplay& display) : s_(shared), display_(display) {}

void ManualControl::ForgetKeys() {
    stoppedKey_ = 0;
    s_.ctx.JogActive = false;
    keyRepeat_ = false;
    lastKey_ = 0;
    ctrlHeld_ = false;
}

void ManualControl::LoadPulseTime() {
    pulseMs_ = s_.settings.Number(setting::LaserPulseTime);
    s_.view->ShowPulseTime(pulseMs_);
}

void ManualControl::SavePulseTime() { s_.settings.SetNumber(setting::LaserPulseTime, pulseMs_); }

void ManualControl::ShowPulseTime() { s_.view->ShowPulseTime(pulseMs_); }

std::uint16_t ManualControl::JogKeyOf(PanelControl b) {
    switch (b) {
        case PanelControl::JogUpLeft: return kKeyNumpad7;
        case PanelControl::JogUp: return kKeyNumpad8;
        case PanelControl::JogUpRight: return kKeyNumpad9;
        case PanelControl::JogLeft: return kKeyNumpad4;
        case PanelControl::JogRight: return kKeyNumpad6;
        case PanelControl::JogDownLeft: return kKeyNumpad1;
        case PanelControl::JogDown: return kKeyNumpad2;
        case PanelControl::JogDownRight: return kKeyNumpad3;
        case PanelControl::ToolUp: return kKeyPageUp;
        case PanelControl::ToolDown: return kKeyPageDown;
        default: return 0;
    }
}

bool ManualControl::IsJogKey(std::uint16_t key) {
    return key == kKeyPageUp || key == kKeyPageDown || (key >= kKeyLeft && key <= kKeyDown) ||
           (key >= kKeyNumpad1 && key <= kKeyNumpad9 && key != kKeyNumpad5);
}

// A key acts only while its button is enabled: while a job runs, the keyboard moves nothing.
bool ManualControl::KeyAllowed(std::uint16_t key) const {
    switch (key) {
        case kKeyPageUp: return display_.Enabled(PanelControl::ToolUp);
        case kKeyPageDown: return display_.Enabled(PanelControl::ToolDown);
        case kKeyInsert:
        case kKeyNumpad0: return display_.Enabled(PanelControl::Spindle);
        case kKeyNumpadPlus:
        case kKeyNumpadMinus: return display_.Enabled(PanelControl::SpeedBox);
        default: return IsJogKey(key) ? display_.Enabled(PanelControl::JogUp) : true;
    }
}

void ManualControl::StartJogKey(std::uint16_t key) {
    // The jog waits for the machine to be idle; its release or STOP given meanwhile ends the
    // wait, and the jog does not start. The jog's length is measured from the position: without
    // it the machine is not sent off.
    jogCancelled_ = false;
    const bool start =
        s_.WaitForStatusClear(kStatusBusy, TextId::PanelMouseKeyDown) && !jogCancelled_ && s_.layer.ReadPosition();
    if (start) s_.layer.JogToLimit(key);
    // A jog that did not start has nothing for its release to stop.
    if (!start || jogCancelled_) {
        // A key still held after STOP ended its wait jogs no more: its repeats wait for its release.
        if (keyJog_) stoppedKey_ = key;
        s_.ctx.JogActive = false;
        mouseJog_ = false;
        keyJog_ = false;
    }
}

void ManualControl::ReleaseInWait(std::uint16_t key) {
    if (key != 0 && key == stoppedKey_) {
        stoppedKey_ = 0;
        return;
    }
    const bool ours = key == 0 ? mouseJog_ : IsJogKey(key) && (keyJog_ || s_.ctx.JogActive);
    if (!ours) return;
    if (key == 0)
        mouseJog_ = false;
    else
        keyJog_ = false;
    s_.ctx.JogActive = false;
    jogCancelled_ = true;
    // The wait that runs now ends as for STOP: the machine stops where it is ("Y"), and a jog
    // still waiting to start does not start.
    s_.layer.EndWaits();
}

void ManualControl::LaserPulse() {
    // No pulse of a length the machine was not told.
    if (!s_.layer.SendOrSay(LaserTimeCommand(static_cast<std::int32_t>(RoundHalfEven(pulseMs_))),
                            s_.env.Text(TextId::PanelManualControl)))
        return;
    (void)s_.layer.SendOrSay(PadPacket("SLP"), s_.env.Text(TextId::PanelManualControl));
}

void ManualControl::ToggleSpindleNow() {
    // A spindle whose state could not be read is not switched.
    if (!s_.layer.ReadStatus()) return;
    // A switch that did not arrive is shown by the button, which follows the status read next.
    (void)s_.layer.ToggleSpindle();
    (void)s_.layer.ReadStatus();  // the button shows what the machine says now, or what it said
    s_.view->SetSpindleDown((s_.ctx.PlotState.Status & kStatusSpindleOn) != 0);
}

void ManualControl::SendSpeed(std::int32_t mmPerMin) {
    // The speed goes to the set the bar shows (its caption and value belong to it), not to
    // whichever set is in force when it is sent. A command that did not arrive has been reported
    // by the link; the bar follows the machine's speed at the next status.
    (void)s_.layer.SetSpeedOfSet(BarSet(), static_cast<std::int32_t>(s_.ctx.SpeedToTimer(mmPerMin)));
}

std::uint8_t ManualControl::BarSet() const { return shownSet_ <= 3 ? shownSet_ : s_.ctx.PlotState.SpeedSet; }

void ManualControl::KeyDown(std::uint16_t key) {
    // Fine speed is the operator's own speed for jogging: while a job runs (or is held) the
    // speed sets are the job's, and Ctrl writes nothing.
    const bool noJob = s_.JobStateNow() == JobState::Idle;
    const auto action = s_.TakeLink();
    if (!action) return;
    keyRepeat_ = key == lastKey_;
    lastKey_ = key;
    const tplotparams& p = s_.ctx.PlotParams;
    if (key == kKeyCtrl && !keyRepeat_ && !ctrlHeld_ && noJob && display_.Enabled(PanelControl::SpeedBox)) {
        // Fine mode: a tenth of the speed, never below the slowest feed the machine takes.
        ctrlHeld_ = true;
        savedSpeed_ = barSpeed_ > 0      ? barSpeed_
                      : p.DirectSpeedBar ? speedBar_.position
                                         : SpeedBarToSpeed(speedBar_.position);
        SendSpeed(std::max<std::int32_t>(savedSpeed_ / 10, p.MinFeed));
    }
    if (s_.ctx.JogActive || key == stoppedKey_ || !KeyAllowed(key)) return;
    if (IsJogKey(key)) {
        s_.ctx.JogActive = true;
        keyJog_ = true;
        StartJogKey(key);
    } else if (key == kKeyInsert || key == kKeyNumpad0) {
        if (p.Laser)
            LaserPulse();
        else
            ToggleSpindleNow();
    } else if (key == kKeyNumpad5) {
        StopMotion();
    } else if (key == kKeyNumpadPlus || key == kKeyNumpadMinus) {
        SpeedKey(key == kKeyNumpadPlus);
    }
}

void ManualControl::KeyUp(std::uint16_t key) {
    if (key == stoppedKey_) {
        stoppedKey_ = 0;
        return;
    }
    if (key == kKeyCtrl) {
        // Only a press that wrote the fine speed writes the speed back, and only while the link
        // is the panel's.
        if (ctrlHeld_ && s_.LinkFree()) {
            const auto action = s_.TakeLink();
            if (action) SendSpeed(savedSpeed_);
        }
        ctrlHeld_ = false;
        lastKey_ = 0;
    } else if (IsJogKey(key) && s_.ctx.JogActive) {
        // Only the release of a key that started a jog stops the machine.
        s_.ctx.JogActive = false;
        keyJog_ = false;
        StopMotion();
    }
}

void ManualControl::SpeedKey(bool plus) {
    const tplotparams& p = s_.ctx.PlotParams;
    if (p.DirectSpeedBar) {
        // A bar that moved sends through its change handler; one at its end sends the value it
        // shows here.
        if (!SetSpeedPosition(DirectSpeedStep(speedBar_.position, plus, p.MaxSpeed)))
            SendSpeed(barSpeed_ > 0 ? barSpeed_ : speedBar_.position);
        return;
    }
    std::int32_t pos = speedBar_.position + (plus ? 1 : -1);
    if (plus && SpeedBarToSpeed(pos) > p.MaxSpeed) pos = SpeedToSpeedBar(p.MaxSpeed);
    if (!plus && SpeedBarToSpeed(pos) < p.MinFeed) pos = SpeedToSpeedBar(p.MinFeed);
    SetSpeedPosition(pos);
}

// ---- mouse -------------------------------------------------------------------------------

void ManualControl::ButtonDown(PanelControl button) {
    const std::uint16_t key = JogKeyOf(button);
    if (key == 0 && button != PanelControl::Stop) return;
    if (!display_.Enabled(button)) return;
    // During a burn STOP only asks job control to pause it; the burn thread has the link.
    const JobState state = s_.JobStateNow();
    if (key == 0 && (state == JobState::Burning || state == JobState::BurnPausing)) {
        s_.jobs->Wstrzymaj1Click();
        return;
    }
    const auto action = s_.TakeLink();
    if (!action) return;
    // A controller that does not answer is told, and the button acts all the same.
    s_.LinkAnswers(TextId::PanelMouseKeyDown);
    if (key != 0) {
        mouseJog_ = true;
        StartJogKey(key);
    } else if ((s_.ctx.PlotState.Status & kStatusRunningFromMemory) == 0) {
        StopMotion();
    }
}

void ManualControl::StopMotion() {
    // A "Y" that did not arrive has been reported; the machine may still move.
    (void)s_.layer.SendOrSay("Y", s_.env.Text(TextId::PanelStopCaption));
}

void ManualControl::ButtonUp(PanelControl button) {
    if (JogKeyOf(button) == 0) return;
    // Only the release of a press that started a jog stops the machine: a press refused (a
    // disabled button, the link taken by a job or another action) started nothing to stop.
    const bool jogged = mouseJog_;
    mouseJog_ = false;
    if (jogged && s_.LinkFree()) StopMotion();
    // The mouse jog is over: the keyboard may jog again.
    s_.ctx.JogActive = false;
}

void ManualControl::StopClick() {
    // The next refresh asks job control to hold the job or pause the burn.
    s_.stopRequest = true;
    // A wait for the machine that runs now (a go-to of START, homing) ends at once.
    s_.layer.EndWaits();
}

void ManualControl::SpindleClick() {
    const auto action = s_.TakeLink();
    if (!action) return;
    if (!display_.Enabled(PanelControl::Spindle)) return;
    if (s_.ctx.PlotParams.Laser && !ModelAbilitiesOf(s_.ctx.ModelCode).SpindleByPackets)
        LaserPulse();
    else
        ToggleSpindleNow();
}

void ManualControl::PulseFieldExit(double ms) {
    const auto action = s_.TakeLink();
    if (!action) {
        // The field shows the time the next pulse uses, not one that was refused.
        s_.view->ShowPulseTime(pulseMs_);
        return;
    }
    pulseMs_ = ms;
    (void)s_.layer.SendOrSay(LaserTimeCommand(static_cast<std::int32_t>(RoundHalfEven(ms))),
                             s_.env.Text(TextId::PanelManualControl));
}

// ---- homing ------------------------------------------------------------------------------

void ManualControl::HomeClick() {
    const auto action = s_.TakeLink();
    if (!action) return;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelHomeCaption)) return;
    const std::string caption = s_.env.Text(TextId::PanelHomeCaption);
    if (s_.ctx.PlotState.Status & (kStatusBusy | kStatusRunningFromMemory)) {
        s_.notifier.Message(s_.env.Text(TextId::PanelHomeImpossible), MessageKind::Error, Buttons::Ok, caption);
        return;
    }
    BusyCursor cursor(s_.notifier);
    // Each step of the homing must reach the machine: the first that does not ends it.
    auto send = [&](std::string_view c) { return s_.layer.SendOrSay(c, caption); };
    if (ModelAbilitiesOf(s_.ctx.ModelCode).HomingStartsWithB1) {
        if (p.ZReversed && !send("B4")) return;
        if (!send("B1")) return;
        if (!s_.layer.WaitWhileBusy()) return;  // STOP or a lost link ends the homing
    }
    if (!send("B7") || !s_.layer.WaitWhileBusy()) return;
    if (!send("B4") || !s_.layer.WaitWhileBusy()) return;
    (void)s_.layer.ReadMachineInfo();  // without an answer the model known stays
    if (s_.ctx.PlotState.Model.empty() || s_.ctx.PlotState.Model[0] != '$') return;

    // Touch-off: up 10 mm, then down in five steps of 0.2 mm at a slow feed.
    auto zMove = [&](std::int32_t dz) {
        return send(DialogMove(s_.ctx, 1, 0, 0, dz)) && static_cast<bool>(s_.layer.WaitWhileBusy());
    };
    // The touch-off's speeds go to the set in force; one that did not arrive ends the touch-off
    // before the tool moves at an unknown speed.
    auto speed = [&](std::int32_t mmPerMin) {
        (void)s_.layer.ReadSpeeds();
        return s_.layer.SetSpeed(static_cast<std::int32_t>(s_.ctx.SpeedToTimer(mmPerMin)));
    };
    if (!speed(2000)) return;
    if (!zMove(static_cast<std::int32_t>(RoundHalfEven(p.StepsZ * 1000)))) return;
    if (!speed(100)) return;
    for (int i = 0; i < 5; ++i) {
        s_.clock.Sleep(100ms);
        if (!zMove(-static_cast<std::int32_t>(RoundHalfEven(p.StepsZ * 20)))) return;
    }
    if (!speed(2000)) return;
    if (!send("B4")) return;
    (void)s_.layer.WaitWhileBusy();  // the last move: nothing follows it
}

// ---- project zero ------------------------------------------------------------------------

void ManualControl::SetZeroClick() {
    const auto action = s_.TakeLink(JobRequest::SetZero);
    if (!action) return;
    if (!display_.Enabled(PanelControl::SetZero)) return;
    s_.StopTimer();
    {
        BusyCursor cursor(s_.notifier);
        if (!s_.WaitForStatusClear(kStatusBusy, TextId::PanelHomeCaption)) {
            s_.StartTimer();
            return;
        }
    }
    double x = 0, y = 0;
    if (s_.hooks.basePoints && s_.hooks.basePoints(x, y)) {
        tplotstate& s = s_.ctx.PlotState;
        s.BaseX = x * 100;
        s.BaseY = y * 100;
        if (!s_.layer.SendBaseXY()) {
            // The machine keeps its old zero: the operator is told, and no checks of a zero the
            // machine does not have follow.
            s_.notifier.Message(s_.env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok,
                                s_.env.Text(TextId::PanelHomeCaption));
            s_.StartTimer();
            return;
        }
        if (s_.hooks.activeDrawing) {
            if (const auto drawing = s_.hooks.activeDrawing()) {
                const double scale = s_.settings.Number(setting::Scale);
                const double sx = scale * UnitsToMm(drawing->kind, drawing->width) / 100;
                const double sy = scale * UnitsToMm(drawing->kind, drawing->height) / 100;
                const double D = s_.settings.Number(setting::ToolDiameter),
                             P = s_.settings.Number(setting::PolishThickness);
                auto warn = [&](TextId id) {
                    s_.notifier.Message(s_.env.Text(id), MessageKind::Error, Buttons::Ok, "");
                };
                if (sx + D + 2 * P > s_.ctx.WorkAreaX || sy + D + 2 * P > s_.ctx.WorkAreaY)
                    warn(TextId::PanelProjectTooBig);
                else if (sx + s.BaseX / 100 + D / 2 + P > s_.ctx.WorkAreaX ||
                         sy + s.BaseY / 100 + D / 2 + P > s_.ctx.WorkAreaY)
                    warn(TextId::PanelZeroOutOfArea);
                if (s.BaseX / 100 < D / 2 + P || s.BaseY / 100 < D / 2 + P) warn(TextId::PanelZeroOutOfAreaAllow);
            }
        }
    }
    s_.StartTimer();
}

// ---- dialogs -----------------------------------------------------------------------------

void ManualControl::MoveClick() {
    const auto action = s_.TakeLink(JobRequest::PanelDialog);
    if (!action) return;
    if (display_.Enabled(PanelControl::Move) && s_.hooks.moveDialog) s_.hooks.moveDialog();
}

void ManualControl::OutputsClick() {
    const auto action = s_.TakeLink(JobRequest::PanelDialog);
    if (!action) return;
    if (s_.hooks.outputsDialog) s_.hooks.outputsDialog();
}

void ManualControl::ToolLengthClick() {
    const auto action = s_.TakeLink(JobRequest::PanelDialog);
    if (!action) return;
    if (!display_.Enabled(PanelControl::ToolLength)) return;
    if (!s_.LinkAnswers(TextId::PanelToolLengthCaption)) return;
    if (s_.ctx.PlotState.Status & (kStatusBusy | kStatusRunningFromMemory)) {
        s_.notifier.Message(s_.env.Text(TextId::PanelStopBeforeMeasure), MessageKind::Error, Buttons::Ok,
                            s_.env.Text(TextId::PanelMeasurement));
        return;
    }
    // The dialog shows the base Z read now, or the last one read.
    (void)s_.layer.ReadBase();
    if (s_.hooks.toolLengthDialog) s_.hooks.toolLengthDialog();
}

void ManualControl::InverterClick() {
    const auto action = s_.TakeLink();
    if (!action) return;
    if (!s_.ctx.ArmLink || !s_.hooks.loadInverter) return;
    BusyCursor cursor(s_.notifier);
    s_.hooks.loadInverter();
}

}  // namespace vellisk
