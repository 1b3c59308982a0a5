// The command layer over the parallel port (register-level peer) and over the newer controller
// (fake transport), against the simulated controller.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "machine_link/command_layer.h"
#include "machine_link/commands.h"
#include "model/core_error.h"
#include "sim/fake_arm_transport.h"
#include "sim/lpt_rig.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

using namespace std::chrono_literals;

using test::B;

// The parallel port, and the newer controller's USB and Ethernet sides without a real link.
struct Rig : sim::LptRig {
    // Both fake transports are built on the same simulated controller model that the parallel-port
    // rig drives, so the model's state is what every link reads back.
    sim::FakeArmTransport usb{model, LinkKind::Usb};
    sim::FakeArmTransport eth{model, LinkKind::Ethernet};
    // Positions are steps divided by these factors, so X steps halve, Y steps quarter and Z steps
    // double; the worked numbers in the tests below all start from X 2, Y 4, Z 0.5 and multiplier
    // 2.
    Rig() {
        layer.SetUsb(&usb);
        layer.SetEthernet(&eth);
        ctx.PlotParams.StepsX = 2.0;
        ctx.PlotParams.StepsY = 4.0;
        ctx.PlotParams.StepsZ = 0.5;
        ctx.PlotParams.Multiplier = 2;
    }
    // Routes the layer to the newer controller; the arm flag is set both in the parameters and in
    // the model so the layer and the simulated controller agree on which reply formats apply.
    void UseUsb(bool arm = false) {
        ctx.ArmLink = true;
        ctx.PlotParams.ArmController = arm;
        model.armController = arm;
    }
};

// ---- parallel port -----------------------------------------------------------------------

TEST(CommandLayerLpt, ReadStatusAsksAgainWhileTheControllerIsNotReady) {
    // Three not-ready replies come before the real status, so the layer has to ask four times in
    // all before it can store 0x21.
    Rig r;
    r.model.statusByte = 0x21;
    r.model.notReadyReads = 3;
    EXPECT_TRUE(r.layer.ReadStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0x21);
    EXPECT_EQ(r.model.CountReceived("X"), 4u);
    EXPECT_TRUE(r.notifier.messages.empty());
}

// With no acknowledge from the peer and the fake clock stepping a second at a time, the exchange
// runs out of time; Status is zeroed, and a second call shows that the message is raised again on
// every failing call.
TEST(CommandLayerLpt, NoMachineGivesOneMessagePerCallAndStatusZero) {
    Rig r;
    r.peer.noAckBytes = -1;
    r.clock.autoStep = 1s;
    r.ctx.PlotState.Status = 0x21;
    EXPECT_FALSE(r.layer.ReadStatus());
    EXPECT_TRUE(r.layer.TimedOut());
    EXPECT_EQ(r.ctx.PlotState.Status, 0);
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].text, "No communication with the plotter");
    EXPECT_EQ(r.notifier.messages[0].caption, "wr ");
    EXPECT_EQ(r.notifier.messages[0].kind, MessageKind::Error);
    EXPECT_FALSE(r.layer.ReadStatus());
    EXPECT_EQ(r.notifier.messages.size(), 2u);
}

// A controller that is never ready ends the retries by time, not by count; ReadStatus raises one
// message, while PollStatus fails the same way and adds none.
TEST(CommandLayerLpt, StatusStuckAtQueryAgainEndsWithTheMessage) {
    Rig r;
    r.model.notReadyReads = 1 << 30;
    r.clock.autoStep = 1ms;
    EXPECT_FALSE(r.layer.ReadStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0);
    EXPECT_EQ(r.notifier.messages.size(), 1u);
    // The poll gives up the same way, silently.
    EXPECT_FALSE(r.layer.PollStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0);
    EXPECT_EQ(r.notifier.messages.size(), 1u);
}

// The first poll succeeds; then the ready line is held low, and the failed poll must clear both
// Status and the preset RawStatus 0x1234 without telling the operator.
TEST(CommandLayerLpt, PollStatusIsSilentAndClearsTheRawStatus) {
    Rig r;
    r.model.statusByte = 0x05;
    EXPECT_TRUE(r.layer.PollStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0x05);
    r.peer.readyHeldLow = true;
    r.clock.autoStep = 1s;
    r.ctx.PlotState.RawStatus = 0x1234;
    EXPECT_FALSE(r.layer.PollStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0);
    EXPECT_EQ(r.ctx.PlotState.RawStatus, 0);
    EXPECT_TRUE(r.notifier.messages.empty());
}

// Replies are three little-endian bytes per axis: 10000 is 10 27 00, -100 is 9C FF FF, and
// -8388608 (the lowest 24-bit value) is 00 00 80, so the sign must be extended from bit 23.
TEST(CommandLayerLpt, PositionRepliesIncludingNegativeTwentyFourBitValues) {
    Rig r;
    r.model.stepX = 10000;
    r.model.stepY = -100;
    r.model.stepZ = -8388608;
    (void)r.layer.ReadPosition();
    EXPECT_EQ(r.peer.bytesToHost, B({0x10, 0x27, 0x00, 0x9C, 0xFF, 0xFF, 0x00, 0x00, 0x80}));
    EXPECT_EQ(r.ctx.PlotState.StepX, 10000);
    EXPECT_EQ(r.ctx.PlotState.StepY, -100);
    EXPECT_EQ(r.ctx.PlotState.StepZ, -8388608);
    // 10000 / 2 = 5000, -100 / 4 = -25, -8388608 / 0.5 = -16777216.
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.PosX, 5000.0);
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.PosY, -25.0);
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.PosZ, -16777216.0);
    // A zero Z factor gives PosZ 0 instead of a division by zero.
    r.ctx.PlotParams.StepsZ = 0;
    (void)r.layer.ReadPosition();
    EXPECT_EQ(r.ctx.PlotState.PosZ, 0.0);
}

// On the parallel port the base is kept in whole units, rounded with halves to even, as the
// per-line notes show; going back it is multiplied out again and sent as three-byte little-endian
// values.
TEST(CommandLayerLpt, BaseIsAWholeNumberOfHundredthsAndGoesBackInThreeBytes) {
    Rig r;
    r.model.baseX = 5;    // 2.5 -> 2 (halves to even)
    r.model.baseY = -14;  // -3.5 -> -4
    r.model.baseZ = 3;    // 6
    (void)r.layer.ReadBase();
    EXPECT_EQ(r.ctx.PlotState.BaseX, 2.0);
    EXPECT_EQ(r.ctx.PlotState.BaseY, -4.0);
    EXPECT_EQ(r.ctx.PlotState.BaseZ, 6.0);
    r.ctx.PlotState.BaseX = 100;
    r.ctx.PlotState.BaseY = -1;
    (void)r.layer.SendBaseXY();
    EXPECT_EQ(r.model.log.back().bytes, B({'U', 200, 0, 0, 0xFC, 0xFF, 0xFF}));
    EXPECT_EQ(r.model.baseX, 200);
    EXPECT_EQ(r.model.baseY, -4);
    r.ctx.PlotState.BaseZ = 10;
    (void)r.layer.SendBaseZ();
    EXPECT_EQ(r.model.log.back().bytes, B({'N', 5, 0, 0}));
}

// The speeds are asked for starting with the current set (1), then the other sets in order, then
// index 255 for the extra speed.
TEST(CommandLayerLpt, SpeedsAreAskedInTheirOrderAndScaled) {
    Rig r;
    r.model.speedSet = 1;
    r.model.speeds = {100, 200, 300, 400};
    r.model.extraSpeed = 50;
    (void)r.layer.ReadSpeeds();
    const std::vector<std::string> asked = {B({'I', 1}), B({'I', 0}), B({'I', 2}), B({'I', 3}), B({'I', 255})};
    EXPECT_EQ(r.model.Received(LinkKind::ParallelPort), asked);
    const auto& s = r.ctx.PlotState;
    // Sets 0, 1 and 3 are multiplied by the multiplier 2, while set 2 is left as read; Speed is
    // the entry of the current set, 400.
    EXPECT_EQ(s.SetSpeeds, (std::array<std::int32_t, 4>{200, 400, 300, 800}));
    EXPECT_EQ(s.ExtraSpeed, 50);
    EXPECT_EQ(s.SpeedSet, 1);
    EXPECT_EQ(s.Speed, 400);
    // With this model string set 3 is no longer scaled, so its 400 stays 400.
    r.ctx.PlotState.Model = "T12";  // set 3 unscaled on these models
    (void)r.layer.ReadSpeeds();
    EXPECT_EQ(s.SetSpeeds[3], 400);
}

TEST(CommandLayerLpt, SetSpeedSendsTwoBytesDividedByTheMultiplier) {
    Rig r;
    r.model.speedSet = 1;
    r.ctx.PlotState.SpeedSet = 1;
    (void)r.layer.SetSpeed(801);  // 801 / 2 steps = 400.5 -> 400, div 2 = 200
    EXPECT_TRUE(r.model.CountReceived(B({'V', 1, 200, 0})) == 1);
    r.ctx.PlotState.SpeedSet = 2;
    (void)r.layer.SetSpeed(800);  // set 2: not divided by the multiplier
    // Set 2 skips the multiplier: 800 / 2 steps = 400 = 0x190, sent low byte first as 144, 1.
    EXPECT_EQ(r.model.CountReceived(B({'V', 2, 144, 1})), 1u);
    // 400000 / 2 = 200000 does not fit the two bytes, so the layer throws instead of sending.
    EXPECT_THROW((void)r.layer.SetSpeed(400000), CoreError);
}

TEST(CommandLayerLpt, ToolStateIdentityCountersAndWorkArea) {
    Rig r;
    // The spindle value read from the controller is divided by SpindleScale: 200 / 2 = 100.
    r.model.outputIndex = 2;
    r.model.outValues[2] = 200;
    r.ctx.SpindleScale = 2.0;
    (void)r.layer.ReadToolState();
    EXPECT_EQ(r.ctx.PlotState.OutputIndex, 2);
    EXPECT_EQ(r.ctx.PlotState.SpindleValue, 100);

    r.model.producer = "Dranholt";
    r.model.model = "NKV 484 ";
    r.model.productionDate = "20240115";
    r.model.runMinutes = 0x123456;
    r.model.jobCount = 0x4321;
    r.model.workArea = {2500, 1250, 300};
    r.layer.ReadMachineInfo();
    const auto& s = r.ctx.PlotState;
    EXPECT_EQ(s.Producer, "Dranholt");
    EXPECT_EQ(s.Model, "NKV 484 ");
    EXPECT_EQ(s.ProductionDate, "20240115");
    EXPECT_EQ(s.RunMinutes, 0x123456);
    EXPECT_EQ(s.FileCount, 0x4321);
    EXPECT_EQ(r.ctx.WorkAreaX, 2500);
    EXPECT_EQ(r.ctx.WorkAreaY, 1250);
    EXPECT_EQ(r.ctx.WorkAreaZ, 300);
    // Machine info is one J query followed by H queries in the order 0, 1, 2, 4, 3.
    const std::vector<std::string> asked = {B({'J'}), B({'H', 0}), B({'H', 1}), B({'H', 2}), B({'H', 4}), B({'H', 3})};
    EXPECT_EQ(r.model.Received(LinkKind::ParallelPort), asked);
}

// A failed position read must not overwrite the stored steps with zeros; only the message shows
// the failure.
TEST(CommandLayerLpt, SilentControllerLeavesThePositionAsItWas) {
    Rig r;
    r.ctx.PlotState.StepX = 7;
    r.peer.noAckBytes = -1;
    r.clock.autoStep = 1s;
    (void)r.layer.ReadPosition();
    EXPECT_EQ(r.ctx.PlotState.StepX, 7);
    EXPECT_EQ(r.notifier.messages.size(), 1u);
}

// Five busy reads and then idle give six status queries, with one keep-alive and one sleep between
// each pair; busyDepth returning to 0 shows the busy indicator was balanced.
TEST(CommandLayerLpt, WaitWhileBusyPollsUntilIdleAndRestoresTheCursor) {
    Rig r;
    r.model.busyReadsPerMove = 5;
    (void)r.layer.SendCommand(EncodeMoveCommand(1, 10, 0, 0).Bytes);
    int keptAlive = 0;
    r.layer.SetKeepAlive([&] { ++keptAlive; });
    EXPECT_TRUE(r.layer.WaitWhileBusy());
    EXPECT_EQ(keptAlive, 5);
    EXPECT_EQ(r.model.CountReceived("X"), 6u);
    EXPECT_EQ(r.clock.sleepCount, 5);
    EXPECT_EQ(r.notifier.busyDepth, 0);
    EXPECT_GT(r.notifier.busyCalls, 0);
    EXPECT_EQ(r.model.stepX, 10);
}

// On the GUI thread a wait that outlasts its limit stops the machine and tells the operator;
// a spin-up pause there keeps the window alive and ends on STOP.
TEST(CommandLayerUsb, AWaitOutOfTimeStopsTheMachineAndAPauseEndsOnStop) {
    // The keep-alive set here makes this a GUI-thread wait, so running out of its 2 s sends the
    // stop command Y and raises the message; keep-alives at 10 ms spacing give well over 100.
    Rig r;
    r.UseUsb(true);
    r.model.statusByte = sim::kStBusy;  // busy for ever
    int keptAlive = 0;
    r.layer.SetKeepAlive([&] { ++keptAlive; });
    EXPECT_EQ(r.layer.WaitWhileBusy({}, std::chrono::seconds(2)).kind, WaitResult::TimeLimit);
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_NE(r.notifier.messages[0].text.find("did not finish the move"), std::string::npos);
    EXPECT_EQ(r.model.log.back().bytes, "Y");
    EXPECT_GT(keptAlive, 100);

    r.model.statusByte = 0;
    keptAlive = 0;
    // An idle machine lets the 300 ms pause run its full length, with the keep-alive called at
    // least 30 times.
    EXPECT_TRUE(r.layer.Pause(std::chrono::milliseconds(300)));
    EXPECT_GE(keptAlive, 30) << "every 10 ms of the pause";
    // EndWaits called from inside the keep-alive ends the 3 s pause at once, so the count stops at
    // exactly 40.
    r.layer.SetKeepAlive([&] {
        if (++keptAlive == 40) r.layer.EndWaits();
    });
    EXPECT_EQ(r.layer.Pause(std::chrono::seconds(3)).kind, WaitResult::Stopped);
    EXPECT_EQ(keptAlive, 40);
}

TEST(CommandLayerLpt, WaitWhileBusyEndsWhenTheControllerStopsAnswering) {
    Rig r;
    r.model.statusByte = sim::kStBusy;  // busy for ever
    // After three status reads the controller goes silent mid-wait; the wait must end as NoAnswer,
    // zero Status, give one message and still restore the busy indicator.
    r.model.onCommand = [&](const sim::ReceivedCommand&) {
        if (r.model.statusReads >= 3) {
            r.peer.readyHeldLow = true;
            r.clock.autoStep = 1s;
        }
    };
    EXPECT_EQ(r.layer.WaitWhileBusy().kind, WaitResult::NoAnswer);
    EXPECT_EQ(r.ctx.PlotState.Status, 0);
    EXPECT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.busyDepth, 0);
}

// Coordinates are in millimetres and the base in hundredths: base X 200 / 2 = 100 and base Y 400 /
// 4 = 100, so X 1.0 gives (100 + 100) * 2 = 400 steps.
TEST(CommandLayerLpt, MoveToPointLiftsThenMovesThenLowers) {
    Rig r;
    r.ctx.PlotParams.StepsZ = 1.0;
    r.model.baseX = 200;  // 100 (0.01 mm)
    r.model.baseY = 400;  // 100
    EXPECT_TRUE(r.layer.MoveToPoint(1.0, 2.0, 5.0, 20.0));
    EXPECT_EQ(r.model.stepZ, 500);
    EXPECT_EQ(r.model.stepX, 400);   // (100 + 100) * 2
    EXPECT_EQ(r.model.stepY, 1200);  // (200 + 100) * 4
    std::vector<std::string> moves;
    for (auto& c : r.model.log)
        if (c.bytes[0] == 'A') moves.push_back(c.bytes);
    ASSERT_EQ(moves.size(), 3u);
    // The lift of 20 raises Z by 2000 steps first, the XY move follows, and lowering by -1500
    // leaves Z at 2000 - 1500 = 500, the target 5.0.
    EXPECT_EQ(moves[0], EncodeMoveCommand(2, 0, 0, 2000).Bytes);
    EXPECT_EQ(moves[1], EncodeMoveCommand(2, 400, 1200, 0).Bytes);
    EXPECT_EQ(moves[2], EncodeMoveCommand(2, 0, 0, -1500).Bytes);
    EXPECT_EQ(r.notifier.busyDepth, 0);
}

TEST(CommandLayerLpt, MoveToPointAtTheCurrentPositionSendsNoMove) {
    Rig r;
    r.ctx.PlotParams.StepsZ = 1.0;
    // Target, base and position are all zero, so no move at all is sent.
    EXPECT_TRUE(r.layer.MoveToPoint(0, 0, 0));
    EXPECT_EQ(r.model.CountReceived("A"), 0u);
}

TEST(CommandLayerLpt, MoveToPointRefusesABusyOrSilentMachine) {
    Rig r;
    // A running machine is refused before anything is sent; a silent one is refused with a message
    // captioned after the go-to.
    r.model.statusByte = sim::kStRunning;
    EXPECT_FALSE(r.layer.MoveToPoint(1, 1, 0));
    EXPECT_EQ(r.model.CountReceived("A"), 0u);
    Rig s;
    s.peer.noAckBytes = -1;
    s.clock.autoStep = 1s;
    EXPECT_FALSE(s.layer.MoveToPoint(1, 1, 0));
    ASSERT_FALSE(s.notifier.messages.empty());
    EXPECT_EQ(s.notifier.messages.back().caption, "Move to start");
    EXPECT_EQ(s.notifier.busyDepth, 0);
}

// Work area 10 is 1000 hundredths, so a jog right from PosX 100 ends at 1000 * 2 = 2000 steps.
TEST(CommandLayerLpt, JogToTheRightEdgeAndTheKeyThatMovesNothing) {
    Rig r;
    r.ctx.WorkAreaX = 10;  // 1000 (0.01 mm)
    r.model.stepX = 200;   // PosX 100
    (void)r.layer.ReadPosition();
    r.layer.JogToLimit(kKeyRight);
    EXPECT_EQ(r.model.stepX, 2000);
    EXPECT_TRUE(r.ctx.JogActive);
    r.ctx.JogActive = false;
    const auto before = r.model.log.size();
    // A key with no direction still marks the jog active but sends no move.
    r.layer.JogToLimit(kKeyNumpad5);
    EXPECT_TRUE(r.ctx.JogActive);
    for (auto i = before; i < r.model.log.size(); ++i) EXPECT_NE(r.model.log[i].bytes[0], 'A');
}

TEST(CommandLayerLpt, SpindleToggleAndValue) {
    Rig r;
    // With the spindle bit clear the toggle sends R with 1, and with it set it sends R with 0 and
    // the current output index.
    r.ctx.PlotState.Status = 0;
    (void)r.layer.ToggleSpindle();
    EXPECT_EQ(r.model.log.back().bytes, B({'R', 1, 2}));
    r.ctx.PlotState.Status = kStatusSpindleOn;
    r.ctx.PlotState.OutputIndex = 3;
    (void)r.layer.ToggleSpindle();
    EXPECT_EQ(r.model.log.back().bytes, B({'R', 0, 3}));
    // On a USB machine the same toggle goes out as a padded packet instead.
    r.ctx.ModelCode = "PRV";  // a USB machine: packets instead of "R"
    r.UseUsb(true);
    (void)r.layer.ToggleSpindle();
    EXPECT_EQ(r.model.log.back().bytes, PadPacket("SLC"));

    r.ctx.PlotParams.Laser = 1;
    r.ctx.PlotState.OutputIndex = 3;
    // The value is capped at 255 before sending, and the capped value is stored back.
    r.ctx.PlotState.SpindleValue = 300;
    (void)r.layer.SendSpindleValue();
    EXPECT_EQ(r.ctx.PlotState.SpindleValue, 255);
    EXPECT_EQ(r.model.log.back().bytes, B({'T', 3, 255}));
    // With output index 4 nothing is sent at all.
    r.ctx.PlotState.OutputIndex = 4;
    const auto n = r.model.log.size();
    (void)r.layer.SendSpindleValue();
    EXPECT_EQ(r.model.log.size(), n);
}

TEST(CommandLayerLpt, FileWorkStatusMessages) {
    Rig r;
    // Only two of the three states give a message: running from memory and no job (with an empty
    // caption); a stored job is silent.
    r.ctx.PlotState.Status = kStatusRunningFromMemory;
    r.layer.ShowFileWorkStatus();
    r.ctx.PlotState.Status = 0;
    r.layer.ShowFileWorkStatus();
    r.ctx.PlotState.Status = kStatusJobStored;
    r.layer.ShowFileWorkStatus();
    ASSERT_EQ(r.notifier.messages.size(), 2u);
    EXPECT_EQ(r.notifier.messages[0].text, "Plotter is working from the file");
    EXPECT_EQ(r.notifier.messages[1].text, "No file to work");
    EXPECT_EQ(r.notifier.messages[1].caption, "");
}

// With neither a parallel port nor a transport set, every read behaves like a silent controller.
TEST(CommandLayer, NoLinkAtAllBehavesLikeASilentController) {
    test::MachineRig machine;
    test::RecordingNotifier n;
    sim::FakeClock clock;
    CommandLayer layer(machine.ctx, machine.env, n, clock);
    layer.Delay().SetLoopsPerMs(1);
    machine.ctx.PlotState.Status = 1;
    EXPECT_FALSE(layer.ReadStatus());
    EXPECT_EQ(machine.ctx.PlotState.Status, 0);
    EXPECT_TRUE(layer.TimedOut());
    EXPECT_EQ(layer.WaitWhileBusy().kind, WaitResult::NoAnswer);
    // The timed-out flag is not reported on the newer-controller path, and a send there returns
    // kNoMachine.
    machine.ctx.ArmLink = true;
    EXPECT_FALSE(layer.TimedOut());
    EXPECT_EQ(layer.SendCommand("X"), kNoMachine);
}

// ---- waits that end before the machine is idle ---------------------------------------------

// A go-to on the GUI thread keeps the window alive: the keep-alive runs between every two status
// reads of the wait, and the panel's STOP pressed inside it ends the wait at once; the machine is
// told to stop and nothing of the go-to follows.
TEST(CommandLayerWaits, AGoToKeepsTheWindowAliveAndStopEndsIt) {
    // This uses the real clock, so the go-to below would run for ever unless the keep-alive ends
    // it.
    test::MachineRig machine;
    test::RecordingNotifier n;
    sim::ControllerModel model;
    sim::FakeArmTransport usb{model, LinkKind::Usb};
    CommandLayer layer(machine.ctx, machine.env, n);  // the real clock
    layer.SetUsb(&usb);
    machine.ctx.ArmLink = true;
    model.busyReadsPerMove = 1 << 30;  // the machine moves for ever
    std::vector<int> readsAtKeepAlive;
    // Recording the status-read count at each keep-alive proves there is exactly one read between
    // two calls.
    layer.SetKeepAlive([&] {
        readsAtKeepAlive.push_back(model.statusReads);
        if (readsAtKeepAlive.size() == 30) layer.EndWaits();
    });
    EXPECT_FALSE(layer.MoveToPoint(10, 0, 0));
    ASSERT_EQ(readsAtKeepAlive.size(), 30u);
    for (std::size_t i = 1; i < readsAtKeepAlive.size(); ++i)
        EXPECT_EQ(readsAtKeepAlive[i], readsAtKeepAlive[i - 1] + 1) << "one status read between keep-alives";
    // Ending the wait sends a single Y and nothing after it, and raises no message.
    ASSERT_FALSE(model.log.empty());
    EXPECT_EQ(model.log.back().bytes, "Y");
    EXPECT_EQ(model.CountReceived("Y"), 1u);
    EXPECT_TRUE(n.messages.empty());

    // The machine's STOP key ends a wait in the same way.
    (void)layer.SendCommand(EncodeMoveCommand(1, 10, 0, 0).Bytes);
    model.log.clear();
    // A STOP key press reported during the wait ends it as Stopped and sends only Y.
    layer.SetKeepAlive([&] { model.pressKeysOnce = sim::kKeyStop; });
    EXPECT_EQ(layer.WaitWhileBusy().kind, WaitResult::Stopped);
    ASSERT_EQ(model.log.size(), 1u);
    EXPECT_EQ(model.log[0].bytes, "Y");

    // A STOP still reported from before the wait (the hold it started waits) does not end it.
    model.keyByte = sim::kKeyStop;
    model.busyReadsPerMove = 3;
    (void)layer.SendCommand(EncodeMoveCommand(1, 10, 0, 0).Bytes);
    EXPECT_TRUE(layer.WaitWhileBusy());
    EXPECT_EQ(model.CountReceived("Y"), 1u);
}

// With no keep-alive set, a wait that runs out of time or is stopped by its token sends nothing
// and says nothing.
TEST(CommandLayerWaits, TimeLimitAndAStopTokenEndAWaitOnABusyMachine) {
    Rig r;
    r.UseUsb();
    r.model.statusByte = sim::kStBusy;
    EXPECT_EQ(r.layer.WaitWhileBusy({}, 10s).kind, WaitResult::TimeLimit);
    // The fake clock records the sleeps, so the wait must have slept at least the whole 10 s
    // limit.
    EXPECT_GE(r.clock.slept, 10s);
    std::stop_source stop;
    stop.request_stop();
    // A token already stopped ends the wait before even one status read.
    const int reads = r.model.statusReads;
    EXPECT_EQ(r.layer.WaitWhileBusy(stop.get_token()).kind, WaitResult::Stopped);
    EXPECT_EQ(r.model.statusReads, reads) << "a wait asked to stop reads nothing";
    EXPECT_TRUE(r.model.log.empty()) << "only the keep-alive thread's waits stop the machine";
    EXPECT_TRUE(r.notifier.messages.empty());
}

// A worker's wait on a machine stuck at busy ends as soon as its stop token is stopped, while
// the GUI thread reads the machine through the same layer.
TEST(CommandLayerExchanges, AWorkersWaitEndsOnItsStopToken) {
    test::MachineRig machine;
    test::RecordingNotifier n;
    sim::ControllerModel model;
    sim::FakeArmTransport usb{model, LinkKind::Usb};
    CommandLayer layer(machine.ctx, machine.env, n);
    layer.SetUsb(&usb);
    machine.ctx.ArmLink = true;
    model.statusByte = sim::kStBusy;
    // -1 marks that the worker has not finished yet; it holds a result kind once the wait returns.
    std::atomic<int> ended{-1};
    // The worker waits through the same layer while the main thread goes on, so the wait must
    // watch its own token between reads.
    std::jthread worker([&](std::stop_token stop) { ended = layer.WaitWhileBusy(stop).kind; });
    std::this_thread::sleep_for(50ms);
    worker.request_stop();
    // A wait that ignored its token would never end: the machine stays busy.
    EXPECT_TRUE(test::WaitUntil([&] { return ended.load() >= 0; }, 10000));
    EXPECT_EQ(ended.load(), WaitResult::Stopped);
    worker.join();
}

// ---- newer controller ----------------------------------------------------------------------

TEST(CommandLayerUsb, StatusWordOutputsAndPositionFromStringTen) {
    // RawStatus keeps more than the status byte: its low byte matches Status and the key state
    // sits above it.
    Rig r;
    r.UseUsb();
    r.model.statusByte = 0x21;
    r.model.keyByte = sim::kKeyStart;
    r.model.outputByte = 0xC0;
    r.model.stepX = -5;
    // 1 << 24 is past 24 bits, so this link's position values are wider than the parallel port's.
    r.model.stepY = 1 << 24;
    EXPECT_TRUE(r.layer.ReadStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0x21);
    EXPECT_EQ(r.ctx.PlotState.RawStatus, 0x0821);
    EXPECT_EQ(r.ctx.PlotState.OutputByte, 0xC0);
    (void)r.layer.ReadPosition();
    EXPECT_EQ(r.ctx.PlotState.StepX, -5);
    EXPECT_EQ(r.ctx.PlotState.StepY, 1 << 24);
    // -5 / 2 = -2.5.
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.PosX, -2.5);
    EXPECT_TRUE(r.layer.TimedOut() == false);
}

TEST(CommandLayerUsb, ReadersOfBaseSpeedsToolsAndInfo) {
    Rig r;
    r.UseUsb(true);
    // Unlike the parallel port, this base is not rounded: 3 / 2 = 1.5 and 7 / 0.5 = 14.
    r.model.baseX = 3;
    r.model.baseZ = 7;
    (void)r.layer.ReadBase();
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.BaseX, 1.5);
    EXPECT_DOUBLE_EQ(r.ctx.PlotState.BaseZ, 14.0);

    r.model.speedSet = 2;
    r.model.speeds = {10, 20, 30, 40};
    r.model.extraSpeed = 40000;
    (void)r.layer.ReadSpeeds();
    // Here all four sets are doubled, set 2 included, and the extra speed 40000 * 2 = 80000 is
    // capped at 65535.
    EXPECT_EQ(r.ctx.PlotState.SetSpeeds, (std::array<std::int32_t, 4>{20, 40, 60, 80}));
    EXPECT_EQ(r.ctx.PlotState.ExtraSpeed, 65535);
    EXPECT_EQ(r.ctx.PlotState.Speed, 60);

    // An out-of-range output index 9 reads as 5, with the spindle value taken from output 5.
    r.model.outputIndex = 9;
    r.model.outValues[5] = 777;
    (void)r.layer.ReadToolState();
    EXPECT_EQ(r.ctx.PlotState.OutputIndex, 5);
    EXPECT_EQ(r.ctx.PlotState.SpindleValue, 777);

    r.model.model = "HYG17";
    r.model.workArea = {3000, 2000, 200};
    r.layer.ReadMachineInfo();
    EXPECT_EQ(r.ctx.PlotState.Model, "HYG17");
    EXPECT_EQ(r.ctx.WorkAreaX, 3000);
    EXPECT_EQ(r.ctx.FirmwareVersion, 550);
    // An empty firmware string falls back to 300.
    r.model.firmwareVersion = "";
    r.layer.ReadMachineInfo();
    EXPECT_EQ(r.ctx.FirmwareVersion, 300);

    r.ctx.PlotState.BaseX = 10;
    r.ctx.PlotState.BaseY = 1;
    (void)r.layer.SendBaseXY();
    // This controller takes four-byte values: 10 * 2 = 20 and 1 * 4 = 4.
    EXPECT_EQ(r.model.log.back().bytes, "U" + IntToBytes4(20) + IntToBytes4(4));
}

// Without the arm flag, sets 0, 1 and 3 and the extra speed are multiplied by 4 and set 2 by 2.
TEST(CommandLayerUsb, OlderUsbControllerSpeedsAreScaledBySteps) {
    Rig r;
    r.UseUsb(false);
    r.model.speeds = {10, 20, 30, 40};
    r.model.extraSpeed = 5;
    (void)r.layer.ReadSpeeds();
    EXPECT_EQ(r.ctx.PlotState.SetSpeeds, (std::array<std::int32_t, 4>{40, 80, 60, 160}));
    EXPECT_EQ(r.ctx.PlotState.ExtraSpeed, 20);
}

// One write plus ten retries, 10 ms apart (100 ms in all), then kNoMachine with no message.
TEST(CommandLayerUsb, NoMachineIsRetriedTenTimesSilently) {
    Rig r;
    r.UseUsb();
    r.usb.present = false;
    EXPECT_EQ(r.layer.SendCommand("Y"), kNoMachine);
    EXPECT_EQ(r.usb.writes, 11);
    EXPECT_EQ(r.ctx.UsbRetryCount, 10);
    EXPECT_TRUE(r.notifier.messages.empty());
    EXPECT_EQ(r.clock.slept, 100ms);
}

TEST(CommandLayerUsb, GoToFurtherThanAMoveCanReachMovesNothing) {
    Rig r;
    r.UseUsb(true);
    // The controller reports X two thousand million steps below zero and the base point as far
    // above: the target is four thousand million steps away, more than any move can carry.
    r.model.stepX = -2'000'000'000;
    r.model.baseX = 2'000'000'000;
    EXPECT_THROW((void)r.layer.MoveToPoint(0.0, 0.0, 0.0, 20.0), CoreError);
    EXPECT_EQ(r.model.CountReceived("A"), 0u) << "not even the lift went out";
    EXPECT_EQ(r.model.stepX, -2'000'000'000);
    EXPECT_EQ(r.model.stepZ, 0);
    EXPECT_EQ(r.notifier.busyDepth, 0);
}

// An error code other than no-machine is shown as the caption.
TEST(CommandLayerUsb, OtherErrorCodeIsShownAsTheCaption) {
    Rig r;
    r.UseUsb();
    r.usb.failNextWrites = 1;
    r.usb.failCode = 1167;
    (void)r.layer.SendCommand("Y");
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].caption, "1167");
}

// A failed read zeroes the status, which looks like idle, so the wait counts failures instead and
// after three in a row ends as NoAnswer.
TEST(CommandLayerUsb, FailedStringReadGivesIdleStatusButNeverEndsAWaitAsIdle) {
    Rig r;
    r.UseUsb();
    r.model.statusByte = sim::kStBusy;
    r.usb.silent = true;
    EXPECT_FALSE(r.layer.ReadStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, 0) << "a failed read reads as zeros";
    // Three failed reads in a row: the message, not "idle".
    EXPECT_EQ(r.layer.WaitWhileBusy().kind, WaitResult::NoAnswer);
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].text, "No communication with the plotter");
    EXPECT_EQ(r.notifier.busyDepth, 0);
}

// One Ethernet status record fills position, base, work area, speeds and tool state in a single
// read.
TEST(CommandLayerEthernet, StatusRecordFillsTheMachineState) {
    Rig r;
    r.UseUsb(true);
    r.ctx.EthernetConnected = true;
    r.ctx.SpindleScale = 2;
    r.model.statusByte = 0x04;
    r.model.keyByte = sim::kKeyStop;
    r.model.stepZ = -8;
    r.model.baseY = 8;
    r.model.workArea = {1200, 800, 150};
    r.model.speeds = {1, 2, 3, 4};
    r.model.extraSpeed = 40000;
    r.model.outputIndex = 7;
    r.model.outValues[5] = 90;
    EXPECT_TRUE(r.layer.ReadStatus());
    const auto& s = r.ctx.PlotState;
    EXPECT_EQ(s.Status, 0x04);
    // The STOP key shows up in the raw status as a pause request.
    EXPECT_EQ(s.RawStatus & kRawPauseRequested, kRawPauseRequested);
    EXPECT_EQ(s.StepZ, -8);
    // -8 / 0.5 = -16, base Y 8 / 4 = 2, set 3 gives 4 * 2 = 8, and the spindle value is 90 / 2 =
    // 45.
    EXPECT_DOUBLE_EQ(s.PosZ, -16);
    EXPECT_DOUBLE_EQ(s.BaseY, 2);
    EXPECT_EQ(r.ctx.WorkAreaY, 800);
    EXPECT_EQ(s.SetSpeeds[3], 8);
    EXPECT_EQ(s.ExtraSpeed, 65535);
    EXPECT_EQ(s.OutputIndex, 5);
    EXPECT_EQ(s.SpindleValue, 45);
    // Commands go over Ethernet, not USB.
    (void)r.layer.SendCommand("Y");
    EXPECT_EQ(r.model.log.back().link, LinkKind::Ethernet);
    // A short record is no reply.
    std::vector<std::uint8_t> shortRecord(50, 0xFF);
    EXPECT_FALSE(ApplyStatusRecord(r.ctx, shortRecord));
    EXPECT_EQ(s.Status, 0x04);
}

TEST(CommandLayerEthernet, WaitWhileBusyEndsWhenStatusRecordsStopComing) {
    Rig r;
    r.UseUsb(true);
    r.ctx.EthernetConnected = true;
    r.model.statusByte = sim::kStBusy;
    // The first read gets a busy record; after that the records stop, and the wait must end with
    // the message instead of waiting for ever.
    EXPECT_TRUE(r.layer.ReadStatus());
    EXPECT_EQ(r.ctx.PlotState.Status, sim::kStBusy);
    r.eth.silent = true;
    EXPECT_FALSE(r.layer.WaitWhileBusy());
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].text, "No communication with the plotter");
    EXPECT_EQ(r.notifier.busyDepth, 0);
}

}  // namespace
}  // namespace vellisk
