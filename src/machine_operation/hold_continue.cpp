// Hold and continue of a job that runs from the controller's memory. Hold stops it with "Q",
// remembers where the tool was, lifts the tool to the job's start height over that point and
// switches the spindle off; continue starts the spindle (with its spin-up time), goes back to
// the held point, selects the work speed and resumes with "K". Job control decides when either
// may run (a burn is paused and resumed by job control itself) and holds the session meanwhile.
#include "machine_link/commands.h"
#include "machine_operation/manual_control.h"
#include "model/numeric.h"
#include "settings/settings.h"

namespace vellisk {

using namespace std::chrono_literals;

bool ManualControl::Hold() {
    tplotstate& s = s_.ctx.PlotState;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelHoldCaption)) return false;
    if ((s.Status & kStatusRunningFromMemory) == 0) return false;

    s_.layer.SendCommand("Q");
    // A wait ended by STOP or a lost link leaves the job as it is: nothing more is sent.
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (s_.ctx.ArmLink) {
        // A controller that does not stop its job is not parked: nothing more is sent.
        if (!s_.WaitForStatusClear(kStatusBusy | kStatusRunningFromMemory, TextId::PanelHoldCaption)) return false;
        if (s_.layer.Pause(100ms).Interrupted()) return false;
    }
    s_.layer.SendCommand(Bytes({'F', 0}));
    if (s_.layer.Pause(100ms).Interrupted()) return false;
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    s_.layer.ReadPosition();
    s_.layer.ReadBase();
    heldX_ = s.PosX - s.BaseX;
    heldY_ = s.PosY - s.BaseY;
    heldZ_ = p.ZReversed ? s.PosZ - s.BaseZ : s.PosZ + s.BaseZ;
    if (s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, s_.job.StartZ).kind == MoveResult::Stopped) return false;
    if (s_.layer.WaitWhileBusy().Interrupted()) return false;
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    if (!p.Laser) s_.layer.SendCommand(Bytes({'R', 0, 2}));
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    s_.layer.SendCommand(Bytes({'F', 2}));
    if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
    if (s_.ctx.ArmLink && !p.ArmController) s_.layer.SendCommand(Bytes({'S', 0}));
    s_.layer.SendCommand(Bytes({'R', 0, 2}));
    s_.notifier.Status(s_.env.Text(TextId::PanelJobHeld));
    return true;
}

bool ManualControl::Continue() {
    tplotstate& s = s_.ctx.PlotState;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelContinueCaption)) return false;
    if (s.Status & (kStatusRunningFromMemory | kStatusBusy)) return false;
    if (!s_.ctx.ArmLink && (s.Status & kStatusJobStored) == 0) return false;

    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (!s_.layer.ReadStatus()) return false;  // still held
    s_.layer.ReadPosition();
    s_.layer.ReadBase();
    s_.layer.SendCommand(Bytes({'F', 0}));
    if (s_.ctx.ArmLink && s_.layer.Pause(100ms).Interrupted()) return false;
    if (!p.Laser) {
        s_.layer.SendCommand(Bytes({'R', 1, 1}));
        // The spin-up keeps the window alive; STOP meanwhile switches the spindle off again and
        // leaves the job held.
        const std::chrono::milliseconds spinUp(
            static_cast<std::int64_t>(RoundHalfEven(s_.settings.Number(setting::SpinUpTime) * 1000)));
        if (s_.layer.Pause(spinUp).Interrupted()) {
            s_.layer.SendCommand(Bytes({'R', 0, 2}));
            return false;
        }
    }
    if (s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, heldZ_ / 100).kind == MoveResult::Stopped) return false;
    if (s_.layer.WaitWhileBusy().Interrupted()) return false;  // still held
    if (p.Laser) s_.layer.SendCommand(Bytes({'R', 1, 1}));
    s_.layer.SendCommand(Bytes({'F', 1}));
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    s_.layer.SendCommand("K");
    s_.notifier.Status("");
    return true;
}

}  // namespace vellisk
