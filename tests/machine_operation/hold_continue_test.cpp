// Hold and continue of a job running from the controller's memory, on the parallel port and
// on the newer controller: every command in order, whether the job is held, and the second hold or continue
// that finds nothing to do.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine_link/commands.h"
#include "model/numeric.h"
#include "panel_rig.h"

using namespace vellisk;
using namespace vellisk::test;

namespace {

std::int32_t R(double v) { return static_cast<std::int32_t>(RoundHalfEven(v)); }

// The controller stops its job on "Q" and takes it up again on "K".
void RunningJob(sim::ControllerModel& m) {
    m.statusByte = sim::kStRunning | sim::kStJobStored;
    m.onCommand = [&m](const sim::ReceivedCommand& c) {
        if (c.bytes == "Q") m.statusByte &= static_cast<std::uint8_t>(~sim::kStRunning);
        if (c.bytes == "K") m.statusByte |= sim::kStRunning;
    };
}

void HoldAndContinue(PanelLink link, const char* modelText, bool shortStop) {
    PanelRig rig(link, modelText);
    rig.panel->FormActivate();
    rig.WithModel(RunningJob);
    const MachineContext& ctx = rig.ctx;
    const tplotparams& p = ctx.PlotParams;
    const std::int32_t M = p.Multiplier;
    auto move = [&](std::int32_t dz) {
        return p.ArmController ? EncodeMoveCommandEx(M, 0, 0, dz, kNoSpeedLimit).Bytes
                               : EncodeMoveCommand(M, 0, 0, dz).Bytes;
    };
    const std::int32_t lift = R(rig.startHeight.Z() * 100 * p.StepsZ);

    std::size_t from = rig.LogSize();
    EXPECT_TRUE(rig.panel->Hold());
    std::vector<std::string> hold = {"Q", B({'F', 0}), B({'F', 0}), move(lift), B({'R', 0, 2}), B({'F', 2})};
    // The short stop packet; a USB report carries it padded with zeros.
    if (shortStop) hold.push_back(link == PanelLink::Usb ? "S" + std::string(15, '\0') : B({'S', 0}));
    hold.push_back(B({'R', 0, 2}));
    EXPECT_EQ(rig.Sent(from), hold) << modelText;
    from = rig.LogSize();
    EXPECT_FALSE(rig.panel->Hold());
    EXPECT_TRUE(rig.Sent(from).empty()) << "no job runs: the second hold sends nothing";

    from = rig.LogSize();
    const auto sleptBefore = rig.clock.slept;
    EXPECT_TRUE(rig.panel->Continue());
    const std::vector<std::string> cont = {B({'F', 0}), B({'R', 1, 1}), B({'F', 0}), move(-lift), B({'F', 1}), "K"};
    EXPECT_EQ(rig.Sent(from), cont) << modelText;
    EXPECT_GE(rig.clock.slept - sleptBefore, std::chrono::seconds(3)) << "the spindle's spin-up time";
    from = rig.LogSize();
    rig.panel->Continue();
    EXPECT_TRUE(rig.Sent(from).empty()) << "the job runs again: the second continue sends nothing";
}

TEST(HoldContinue, ParallelPort) { HoldAndContinue(PanelLink::Lpt, "BKT", false); }
TEST(HoldContinue, UsbOlderController) { HoldAndContinue(PanelLink::Usb, "NKV", true); }
TEST(HoldContinue, UsbNewerController) { HoldAndContinue(PanelLink::Usb, "NKV 484 ", false); }
TEST(HoldContinue, Ethernet) { HoldAndContinue(PanelLink::Eth, "PRV", false); }

TEST(HoldContinue, HeldZFollowsTheBasePoint) {
    PanelRig rig(PanelLink::Usb, "NKV");
    rig.model.stepZ = -300;
    rig.model.baseZ = 100;
    rig.panel->FormActivate();
    RunningJob(rig.model);
    EXPECT_TRUE(rig.panel->Hold());
    EXPECT_DOUBLE_EQ(rig.panel->HeldZ(), (-300 + 100) / rig.ctx.PlotParams.StepsZ);
}

// The panel's STOP holds without job control: a start height above the machine's own Z axis
// (100 mm) is not where the tool goes; it goes to the default height.
TEST(HoldContinue, TheLiftStaysWithinTheMachinesZAxis) {
    PanelRig rig(PanelLink::Eth, "PRV");
    rig.model.workArea = {600, 400, 100};
    rig.panel->FormActivate();
    rig.WithModel(RunningJob);
    rig.startHeight.Restored(150);
    const tplotparams& p = rig.ctx.PlotParams;
    const std::size_t from = rig.LogSize();
    EXPECT_TRUE(rig.panel->Hold());
    const std::string lift = EncodeMoveCommandEx(p.Multiplier, 0, 0, R(20 * 100 * p.StepsZ), kNoSpeedLimit).Bytes;
    const std::vector<std::string> sent = rig.Sent(from);
    EXPECT_NE(std::find(sent.begin(), sent.end(), lift), sent.end()) << "the tool goes to 20 mm";
}

TEST(HoldContinue, ParallelPortContinueNeedsAStoredJob) {
    PanelRig rig(PanelLink::Lpt, "BKT");
    rig.panel->FormActivate();
    RunningJob(rig.model);
    EXPECT_TRUE(rig.panel->Hold());
    rig.model.statusByte = 0;  // the controller lost its job
    const std::size_t from = rig.LogSize();
    EXPECT_FALSE(rig.panel->Continue()) << "still held";
    EXPECT_TRUE(rig.Sent(from).empty());
}

// A controller that keeps running after "Q" is waited for a limited time, then told to stop
// moving and to switch its outputs off; the job counts as held (Continue may take it up).
TEST(HoldContinue, AControllerThatKeepsRunningAfterQIsNotWaitedForEver) {
    PanelRig rig(PanelLink::Usb, "NKV");
    rig.panel->FormActivate();
    rig.model.statusByte = sim::kStRunning;  // "Q" is ignored
    const std::size_t from = rig.LogSize();
    EXPECT_TRUE(rig.panel->Hold());
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"Q", "Y", B({'R', 0, 2})}));
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.notifier.messages[0].caption, "Hold");
}

// The panel's STOP asks job control to hold at the next refresh (job control takes the session
// and has the panel park the machine).
TEST(HoldContinue, PanelStopButtonHoldsAtTheNextRefresh) {
    PanelRig rig(PanelLink::Lpt, "BKT");
    rig.panel->FormActivate();
    RunningJob(rig.model);
    rig.panel->StopClick();
    rig.panel->Tick();
    EXPECT_EQ(rig.jobs.calls, (std::vector<std::string>{"hold@0"}));
    rig.panel->Tick();
    EXPECT_EQ(rig.jobs.calls.size(), 1u) << "the request is used up";
}

}  // namespace

// A USB string read that times out while Hold reads where the job stopped: the position and the
// base point keep their last values (not zeros), the operator is told, and the tool is not sent
// to a point worked out from them; Continue then refuses to take the job up somewhere else.
TEST(HoldContinue, AUsbReadThatTimesOutMovesNothingAndContinueRefuses) {
    PanelRig rig(PanelLink::Usb, "NKV 484 ");
    rig.model.baseX = 20000;
    rig.model.baseY = 15000;
    rig.model.stepX = 30000;
    rig.model.stepY = 25000;
    rig.panel->FormActivate();
    rig.WithModel(RunningJob);
    const tplotstate before = rig.ctx.PlotState;
    ASSERT_NE(before.BaseX, 0.0);
    ASSERT_NE(before.PosX, 0.0);
    rig.model.onCommand = [&](const sim::ReceivedCommand& c) {
        if (c.bytes == "Q") rig.model.statusByte &= static_cast<std::uint8_t>(~sim::kStRunning);
        if (c.bytes == B({'F', 0})) {
            // The wait after "F" 0 still reads the status; the position read times out.
            rig.backend.readsBeforeFailing = 1;
            rig.backend.failReads = 2;
            rig.backend.readError = kHidErrTimedOut;
        }
    };
    rig.notifier.messages.clear();
    const std::size_t from = rig.LogSize();
    EXPECT_TRUE(rig.panel->Hold()) << "the job stays stopped";
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"Q", B({'F', 0}), B({'R', 0, 2})}))
        << "no move after the failed read";
    EXPECT_EQ(rig.ctx.PlotState.StepX, before.StepX);
    EXPECT_EQ(rig.ctx.PlotState.PosX, before.PosX);
    EXPECT_EQ(rig.ctx.PlotState.BaseX, before.BaseX);
    EXPECT_EQ(rig.ctx.PlotState.BaseY, before.BaseY);
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.notifier.messages[0].text, "No communication with the plotter");
    EXPECT_EQ(rig.notifier.messages[0].caption, "Hold");

    const std::size_t held = rig.LogSize();
    EXPECT_FALSE(rig.panel->Continue());
    EXPECT_TRUE(rig.Sent(held).empty());
    ASSERT_EQ(rig.notifier.messages.size(), 2u);
    EXPECT_EQ(rig.notifier.messages[1].caption, "Continue");
}
