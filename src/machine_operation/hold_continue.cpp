// Hold and continue of a job that runs from the controller's memory. Hold stops it with "Q",
// remembers where the tool was, lifts the tool to the job's start height over that point and
// switches the spindle off; continue starts the spindle (with its spin-up time), goes back to
// the held point, selects the work speed and resumes with "K". Job control decides when either
// may run (a burn is paused and resumed by job control itself) and holds the session meanwhile.
#include "machine_link/commands.h"
#include "machine_operation/manual_control.h"
#include "model/numeric.h"
#include "settings/config_dialog.h"
#include "settings/settings.h"

namespace vellisk {

using namespace std::chrono_literals;

bool ManualControl::Hold() {
    tplotstate& s = s_.ctx.PlotState;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelHoldCaption)) return false;
    if ((s.Status & kStatusRunningFromMemory) == 0) return false;

    const std::string caption = s_.env.Text(TextId::PanelHoldCaption);
    // A "Q" that did not reach the machine stopped nothing: the job runs on (after the message).
    if (!s_.layer.SendOrSay("Q", caption)) return false;
    // A wait ended by STOP or a lost link leaves the job as it is: nothing more is sent.
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (s_.ctx.ArmLink) {
        // A controller that does not stop its job is not parked: nothing more is sent.
        if (!s_.WaitForStatusClear(kStatusBusy | kStatusRunningFromMemory, TextId::PanelHoldCaption)) return false;
        if (s_.layer.Pause(100ms).Interrupted()) return false;
    }
    // The job has stopped; from here on every command is part of parking it, and the first that
    // does not arrive (after its message) ends the parking where it is.
    auto parked = [&] {
        s_.notifier.Status(s_.env.Text(TextId::PanelJobHeld));
        return true;
    };
    heldKnown_ = false;
    if (!s_.layer.SendOrSay(Bytes({'F', 0}), caption)) return false;
    if (s_.layer.Pause(100ms).Interrupted()) return false;
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    // The held point is where the machine says it is now: a read that failed keeps older values,
    // and the tool is not moved to a point computed from them. It stays where the job stopped,
    // the job held: Continue refuses to guess where to take it up.
    if (!s_.layer.ReadPosition() || !s_.layer.ReadBase()) {
        s_.notifier.Message(s_.env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok, caption);
        // The spindle (or the laser) goes off where the tool stands; a lost "R" has been reported.
        (void)s_.layer.SendOrSay(Bytes({'R', 0, 2}), caption);
        return parked();
    }
    heldX_ = s.PosX - s.BaseX;
    heldY_ = s.PosY - s.BaseY;
    heldZ_ = p.ZReversed ? s.PosZ - s.BaseZ : s.PosZ + s.BaseZ;
    heldKnown_ = true;
    // The tool goes up no further than the machine's Z axis (the panel's STOP comes here without
    // job control's check of the start height).
    double liftZ = s_.job.StartZ;
    if (!StartZWithinAxis(s_.ctx, liftZ)) {
        liftZ = DefaultStartZ(s_.ctx);
        s_.notifier.Status(s_.env.Text(TextId::StartZBeyondMachineZ));
    }
    if (s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, liftZ).kind == MoveResult::Stopped) return false;
    if (s_.layer.WaitWhileBusy().Interrupted()) return false;
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    if (!p.Laser && !s_.layer.SendOrSay(Bytes({'R', 0, 2}), caption)) return false;
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    if (!s_.layer.SendOrSay(Bytes({'F', 2}), caption)) return false;
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    if (s_.ctx.ArmLink && !p.ArmController && !s_.layer.SendOrSay(Bytes({'S', 0}), caption)) return false;
    // The last command of the parking: one that did not arrive has been reported.
    (void)s_.layer.SendOrSay(Bytes({'R', 0, 2}), caption);
    return parked();
}

bool ManualControl::Continue() {
    tplotstate& s = s_.ctx.PlotState;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelContinueCaption)) return false;
    if (s.Status & (kStatusRunningFromMemory | kStatusBusy)) return false;
    if (!s_.ctx.ArmLink && (s.Status & kStatusJobStored) == 0) return false;
    const std::string caption = s_.env.Text(TextId::PanelContinueCaption);
    // A hold that could not read where the job stopped has no point to go back to: the job is
    // not taken up at some other place.
    if (!heldKnown_) {
        s_.notifier.Message(s_.env.Text(TextId::HeldPointUnknown), MessageKind::Error, Buttons::Ok, caption);
        return false;
    }

    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (!s_.layer.ReadStatus()) return false;  // still held
    // Read for the display only: the way back goes to the held point.
    (void)s_.layer.ReadPosition();
    (void)s_.layer.ReadBase();
    // Every command of the way back must arrive; the first that does not leaves the job held.
    if (!s_.layer.SendOrSay(Bytes({'F', 0}), caption)) return false;
    if (s_.ctx.ArmLink && s_.layer.Pause(100ms).Interrupted()) return false;
    if (!p.Laser) {
        if (!s_.layer.SendOrSay(Bytes({'R', 1, 1}), caption)) return false;
        // The spin-up keeps the window alive; STOP meanwhile switches the spindle off again and
        // leaves the job held.
        const std::chrono::milliseconds spinUp(
            static_cast<std::int64_t>(RoundHalfEven(s_.settings.Number(setting::SpinUpTime) * 1000)));
        if (s_.layer.Pause(spinUp).Interrupted()) {
            (void)s_.layer.SendOrSay(Bytes({'R', 0, 2}), caption);
            return false;
        }
    }
    if (s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, heldZ_ / 100).kind == MoveResult::Stopped) return false;
    if (s_.layer.WaitWhileBusy().Interrupted()) return false;  // still held
    if (p.Laser && !s_.layer.SendOrSay(Bytes({'R', 1, 1}), caption)) return false;
    if (!s_.layer.SendOrSay(Bytes({'F', 1}), caption)) return false;
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (!s_.layer.SendOrSay("K", caption)) return false;
    s_.notifier.Status("");
    return true;
}

}  // namespace vellisk
