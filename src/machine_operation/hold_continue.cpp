// Hold and continue of a job that runs from the controller's memory. Hold stops it with "Q",
// remembers where the tool was, lifts the tool to the job's start height over that point and
// switches the spindle off; continue starts the spindle (with its spin-up time), goes back to
// the held point, selects the work speed and resumes with "K". Job control decides when either
// may run (a burn is paused and resumed by job control itself) and holds the session meanwhile.
//
// Each is one transition: once its first command that changes the machine has gone out, every
// way out of it (STOP, a second Space, a wait out of time, a failed read, a go-to that missed, a
// command that did not arrive, the program's end) goes through one end that leaves the machine
// safe and the job held.
#include "machine_link/commands.h"
#include "machine_operation/manual_control.h"
#include "model/numeric.h"
#include "settings/start_height.h"
#include "settings/settings.h"

namespace vellisk {

using namespace std::chrono_literals;

namespace {

// The commands of one operation: the first that does not reach the machine (its message shown)
// ends the sending, and the rest of the operation sends nothing more over that link.
class Commands {
public:
    Commands(CommandLayer& layer, std::string caption) : layer_(layer), caption_(std::move(caption)) {}
    bool Send(std::string_view command) {
        if (lost_) return false;
        lost_ = !layer_.SendOrSay(command, caption_);
        return !lost_;
    }
    // The last command of a way out: tried once more after a command that did not arrive (the
    // link may have come back), without a second message.
    void SendLast(std::string_view command) {
        if (lost_)
            (void)layer_.SendCommand(command);
        else
            (void)Send(command);
    }

private:
    CommandLayer& layer_;
    std::string caption_;
    bool lost_ = false;
};

std::string OutputsOff() { return Bytes({'R', 0, 2}); }

}  // namespace

// Hold, step by step, and what the machine does when the next step never comes:
//   "Q"          the controller stops its job where it is; the spindle still turns in the work;
//   the wait     the machine comes to a standstill ("Y" when STOP ended the wait);
//   "F" 0        the travel speed set is chosen; nothing moves;
//   the lift     the tool rises over the held point; a stopped lift stands where it is ("Y");
//   "R" 0 2      the spindle stops: from here on the machine is safe;
//   "F" 2, "S" 0 the operator's speed set, the short stop of the older newer-link controller;
//   "R" 0 2      the outputs off (a laser's too).
// From "Q" on the job is held, however the rest ends: the one end below switches the outputs off
// where the tool stands when the parking did not get that far, and says the job is held.
bool ManualControl::Hold() {
    tplotstate& s = s_.ctx.PlotState;
    const tplotparams& p = s_.ctx.PlotParams;
    if (!s_.LinkAnswers(TextId::PanelHoldCaption)) return false;
    if ((s.Status & kStatusRunningFromMemory) == 0) {
        s_.notifier.Status(s_.env.Text(TextId::HoldNothingRuns));
        return false;
    }
    const std::string caption = s_.env.Text(TextId::PanelHoldCaption);
    Commands send(s_.layer, caption);
    // A "Q" that did not reach the machine stopped nothing: the job runs on (after the message).
    if (!send.Send("Q")) return false;
    heldKnown_ = false;
    bool standing = false;
    bool outputsOff = false;

    // Until the machine stands with its job stopped. STOP during the wait has told the machine
    // to stop moving, which is what Hold does anyway: the wait is taken up once more. False when
    // the machine was not seen standing (out of time, the link gone, stopped twice).
    auto standsStill = [&] {
        for (int round = 0; round < 2; ++round) {
            const WaitResult w = s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit);
            if (w.kind == WaitResult::Stopped) continue;
            if (w.Interrupted()) return false;
            if (!s_.ctx.ArmLink) return true;
            const Stopwatch waited(s_.clock, PanelShared::kStatusWaitLimit);
            if (s_.WaitForStatusClear(kStatusBusy | kStatusRunningFromMemory, TextId::PanelHoldCaption)) return true;
            // A controller that does not stop its job has been reported; a wait that ended
            // before its time was stopped and is taken up again.
            if (waited.Expired()) return false;
        }
        return false;
    };
    // The parking; it returns at the first step that does not go as it should.
    auto park = [&] {
        standing = standsStill();
        if (!standing) return;
        if (s_.ctx.ArmLink) (void)s_.layer.Pause(100ms);
        if (!send.Send(Bytes({'F', 0}))) return;
        (void)s_.layer.Pause(100ms);
        if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return;
        // The held point is where the machine says it is now: a read that failed keeps older
        // values, and the tool is not moved to a point computed from them. It stays where the
        // job stopped: Continue refuses to guess where to take the job up.
        if (!s_.layer.ReadPosition() || !s_.layer.ReadBase()) {
            s_.notifier.Message(s_.env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok, caption);
            return;
        }
        heldX_ = s.PosX - s.BaseX;
        heldY_ = s.PosY - s.BaseY;
        heldZ_ = p.ZReversed ? s.PosZ - s.BaseZ : s.PosZ + s.BaseZ;
        heldKnown_ = true;
        // The tool goes up no further than the machine's Z axis (the panel's STOP comes here
        // without job control's check of the start height).
        double liftZ = s_.startHeight.Z();
        if (!StartHeight::WithinAxis(s_.ctx, liftZ)) {
            liftZ = StartHeight::Default(s_.ctx);
            s_.notifier.Status(s_.env.Text(TextId::StartZBeyondMachineZ));
        }
        // A lift that was stopped stands where it is; one that did not arrive leaves the tool
        // where the machine took it. Either way the spindle goes off.
        if (s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, liftZ).kind == MoveResult::Stopped) return;
        if (s_.layer.WaitWhileBusy().Interrupted()) return;
        if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
        if (!p.Laser) {
            if (!send.Send(OutputsOff())) return;
            outputsOff = true;
        }
        if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
        if (!send.Send(Bytes({'F', 2}))) return;
        if (s_.ctx.ArmLink) s_.clock.Sleep(10ms);
        if (s_.ctx.ArmLink && !p.ArmController && !send.Send(Bytes({'S', 0}))) return;
        outputsOff = send.Send(OutputsOff()) || outputsOff;
    };
    park();
    // A machine not seen standing is told to stop moving before its spindle goes off.
    if (!standing) send.SendLast("Y");
    if (!outputsOff) send.SendLast(OutputsOff());
    s_.notifier.Status(s_.env.Text(TextId::PanelJobHeld));
    return true;
}

// Continue, step by step, and what the machine does when the next step never comes:
//   "F" 0        the travel speed set is chosen; the tool stands over the held point, all off;
//   "R" 1 1      the spindle turns over the work (a laser's beam goes on only at the held point);
//   the spin-up  the spindle comes up to speed;
//   the go-to    the tool goes down to the held point; a stopped go-to stands where it is ("Y");
//   "F" 1        the work speed set is chosen at the held point;
//   "K"          the job runs on; one not confirmed may have set it running: "Y" stops it.
// "K" goes out only once the go-to has arrived at the held point. Every way out before it ends
// in one place: the outputs switched on go off again ("R" 0 2), the job stays held, and the
// status bar says so.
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
    // Nothing has been sent yet: a wait or a read that fails leaves the job held as it was.
    if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
    if (!s_.layer.ReadStatus()) return false;
    // Read for the display only: the way back goes to the held point.
    (void)s_.layer.ReadPosition();
    (void)s_.layer.ReadBase();

    Commands send(s_.layer, caption);
    bool outputsOn = false;
    bool resumeSent = false;
    // The way back; false at the first step that does not go as it should.
    auto goesOn = [&] {
        if (!send.Send(Bytes({'F', 0}))) return false;
        if (s_.ctx.ArmLink && s_.layer.Pause(100ms).Interrupted()) return false;
        if (!p.Laser) {
            // Counted as on from the moment it is sent: an "R" that went out and was not
            // confirmed may have switched the spindle on.
            outputsOn = true;
            if (!send.Send(Bytes({'R', 1, 1}))) return false;
            const std::chrono::milliseconds spinUp(
                static_cast<std::int64_t>(RoundHalfEven(s_.settings.Number(setting::SpinUpTime) * 1000)));
            if (s_.layer.Pause(spinUp).Interrupted()) return false;
        }
        if (!s_.layer.MoveToPoint(heldX_ / 100, heldY_ / 100, heldZ_ / 100, s_.startHeight.Z())) return false;
        if (s_.layer.WaitWhileBusy().Interrupted()) return false;
        if (p.Laser) {
            outputsOn = true;
            if (!send.Send(Bytes({'R', 1, 1}))) return false;
        }
        if (!send.Send(Bytes({'F', 1}))) return false;
        if (s_.layer.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted()) return false;
        // Counted as sent from the moment it goes out: a "K" that was not confirmed may have set
        // the job running.
        resumeSent = true;
        return send.Send("K");
    };
    if (goesOn()) {
        s_.notifier.Status("");
        return true;
    }
    // A job that may have been set running is stopped before its spindle goes off.
    if (resumeSent) send.SendLast("Y");
    if (outputsOn) send.SendLast(OutputsOff());
    s_.notifier.Status(s_.env.Text(TextId::ContinueEndedJobHeld));
    return false;
}

}  // namespace vellisk
