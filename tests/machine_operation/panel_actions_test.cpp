// Every operator action of the panel against the simulated controller on the three links:
// the bytes the machine received, in order, without the status traffic.
#include <gtest/gtest.h>

#include "machine_link/commands.h"
#include "model/numeric.h"
#include "panel_rig.h"

using namespace vellisk;
using namespace vellisk::test;

namespace {

// The "V" that SetSpeed sends for a feed in mm/min with the speed set in force.
std::string ExpectedV(const MachineContext& ctx, std::int32_t mm) {
    // Builds the speed command from the same timer value the panel computes, so the test follows
    // each link's encoding rather than fixed bytes.
    const tplotparams& p = ctx.PlotParams;
    const auto timer = static_cast<std::int32_t>(ctx.SpeedToTimer(mm));
    const int set = ctx.PlotState.SpeedSet;
    // The ARM controller takes the timer divided by Multiplier as four bytes.
    if (p.ArmController) return B({'V', set}) + IntToBytes4(static_cast<std::int32_t>(timer / p.Multiplier));
    // The older controllers take a per-step value, rounded half to even, as two bytes.
    const auto sv = static_cast<std::int32_t>(RoundHalfEven(timer / p.StepsX));
    // Speed set 2 keeps that value whole; every other set divides it by Multiplier.
    return B({'V', set}) + IntToBytes2(set == 2 ? sv : sv / p.Multiplier);
}

// ARM controllers get the extended move form with no speed limit (15 bytes), the others the plain
// form (14 bytes), as the jog test checks.
std::string Move(const MachineContext& ctx, std::int32_t f, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    return ctx.PlotParams.ArmController ? EncodeMoveCommandEx(f, dx, dy, dz, kNoSpeedLimit).Bytes
                                        : EncodeMoveCommand(f, dx, dy, dz).Bytes;
}

// Rounds half to even before truncating to 32 bits, so a mm value converts to steps the way the
// panel does; R(2.5) gives 2.
std::int32_t R(double v) { return static_cast<std::int32_t>(RoundHalfEven(v)); }

// One test parameter: the link the rig simulates and the model code the controller reports.
struct LinkModel {
    PanelLink link;
    const char* model;
};

class PanelOnLink : public ::testing::TestWithParam<LinkModel> {
protected:
    // Each parameter gets a fresh rig, and the form is activated before any action so later tests
    // start from an activated panel.
    void SetUp() override {
        rig = std::make_unique<PanelRig>(GetParam().link, GetParam().model);
        rig->panel->FormActivate();
    }
    std::unique_ptr<PanelRig> rig;
};

TEST_P(PanelOnLink, JogKeyIsOneMoveAndItsReleaseOneStop) {
    MachineContext& ctx = rig->ctx;
    // The move factor is Multiplier on ARM controllers and 1 elsewhere; the diagonal below uses
    // another rule.
    const std::int32_t f = ctx.PlotParams.ArmController ? ctx.PlotParams.Multiplier : 1;
    std::size_t from = rig->LogSize();
    rig->panel->KeyDown(kKeyRight);
    // The second KeyDown stands for keyboard auto-repeat and must not send a second move.
    rig->panel->KeyDown(kKeyRight);  // the key's auto-repeat: nothing more
    // One right jog is a single move of R(60000 * StepsX) steps in X; Sent(from) shows only what
    // went out after the recorded log size.
    const std::string right = Move(ctx, f, R(60000 * ctx.PlotParams.StepsX), 0, 0);
    EXPECT_EQ(right.size(), ctx.PlotParams.ArmController ? 15u : 14u);
    if (ctx.PlotParams.ArmController) {
        // In this case the extended form's last byte is 0xFF.
        EXPECT_EQ(static_cast<std::uint8_t>(right.back()), 0xFF);
    }
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{right}));
    rig->panel->KeyUp(kKeyRight);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{right, "Y"}));

    // A diagonal: the parallel port doubles the factor. The machine now stands at X = 600 mm.
    from = rig->LogSize();
    rig->panel->KeyDown(kKeyNumpad7);
    rig->panel->KeyUp(kKeyNumpad7);
    // The diagonal moves 40000 scaled by each axis's steps, with X negative and Y positive for
    // keypad 7.
    const double m = 40000;
    // Without the ARM link the diagonal goes out with factor 2; with it, the same factor as a
    // straight jog.
    const std::string diag =
        Move(ctx, ctx.ArmLink ? f : 2, -R(m * ctx.PlotParams.StepsX), R(m * ctx.PlotParams.StepsY), 0);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{diag, "Y"}));

    from = rig->LogSize();
    // Keypad 5 sends only the stop.
    rig->panel->KeyDown(kKeyNumpad5);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{"Y"}));
}

TEST_P(PanelOnLink, KeysMoveNothingWhileAJobRuns) {
    // The running status is set in the model and Tick reads it, so the panel and its view both
    // disable the jog.
    rig->WithModel([](sim::ControllerModel& m) { m.statusByte = sim::kStRunning; });
    rig->panel->Tick();
    EXPECT_FALSE(rig->panel->Enabled(PanelControl::JogRight));
    EXPECT_FALSE(rig->view.enabled[PanelControl::JogRight]);
    const std::size_t from = rig->LogSize();
    rig->panel->KeyDown(kKeyLeft);
    rig->panel->KeyUp(kKeyLeft);
    rig->panel->KeyDown(kKeyInsert);
    rig->panel->ButtonDown(PanelControl::JogLeft);
    // Keyboard jog, Insert and the mouse jog button all send nothing while the job runs.
    EXPECT_TRUE(rig->Sent(from).empty());
}

TEST_P(PanelOnLink, SpeedKeysCtrlAndBars) {
    MachineContext& ctx = rig->ctx;
    const tplotparams& p = ctx.PlotParams;
    // Keypad + and -: the bar moves by its step and the last "V" carries the new speed.
    std::int32_t speed = 0;
    // On a direct speed bar the step from 999 is 10, and the value used is the label's 1000;
    // otherwise position 151 stands for 610 mm/min.
    if (p.DirectSpeedBar) {
        rig->panel->SpeedBarMoved(999);
        rig->panel->KeyDown(kKeyNumpadPlus);
        EXPECT_EQ(rig->panel->SpeedBar().position, 1009);
        speed = 1000;  // as the label shows it (steps of 100 from 1000 up)
    } else {
        rig->panel->SpeedBarMoved(150);  // 600 mm/min
        rig->panel->KeyDown(kKeyNumpadPlus);
        EXPECT_EQ(rig->panel->SpeedBar().position, 151);
        speed = 610;
    }
    rig->panel->KeyUp(kKeyNumpadPlus);
    // Sent(0) takes the whole log; only the last "V" is checked because the bar move itself may
    // send earlier ones.
    std::vector<std::string> sent = rig->Sent(0);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), ExpectedV(ctx, speed));

    // Ctrl: a tenth of the speed (never below the slowest feed), once; the release restores it.
    std::size_t from = rig->LogSize();
    // The second Ctrl press is repeat and must not send again; e.g. 610 mm/min gives 61, raised to
    // MinFeed if that is higher.
    rig->panel->KeyDown(kKeyCtrl);
    rig->panel->KeyDown(kKeyCtrl);
    EXPECT_EQ(rig->Sent(from),
              (std::vector<std::string>{ExpectedV(ctx, std::max<std::int32_t>(speed / 10, p.MinFeed))}));
    from = rig->LogSize();
    rig->panel->KeyUp(kKeyCtrl);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{ExpectedV(ctx, speed)}));
    from = rig->LogSize();
    // A release without a matching press must not restore the speed a second time.
    rig->panel->KeyUp(kKeyCtrl);  // a release the panel saw no press for
    EXPECT_TRUE(rig->Sent(from).empty());

    // The power bar sends the output's value.
    from = rig->LogSize();
    // The output index comes from the plot state, so each case checks only the value byte.
    const std::uint8_t out = ctx.PlotState.OutputIndex;
    // Three cases: laser (bar 500 sends 128), ARM link (120 passes through unchanged), and the
    // parallel port (40 sends 102).
    if (p.Laser) {
        rig->panel->PowerBarMoved(500);
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'T', out, 128})}));
    } else if (ctx.ArmLink) {
        rig->panel->PowerBarMoved(120);
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'T', out, 120})}));
    } else {
        rig->panel->PowerBarMoved(40);
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'T', out, 102})}));
    }
}

TEST_P(PanelOnLink, InsertSpindleButtonAndPulseField) {
    MachineContext& ctx = rig->ctx;
    // The model reports output 2 and Tick lets the panel take it up before Insert is pressed.
    rig->WithModel([](sim::ControllerModel& m) { m.outputIndex = 2; });
    rig->panel->Tick();
    std::size_t from = rig->LogSize();
    rig->panel->KeyDown(kKeyInsert);
    rig->panel->KeyUp(kKeyInsert);
    // Two 16-byte packets, the first carrying 100 in its fourth byte.
    const std::string slt = B({'S', 'L', 'T', 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string slp = B({'S', 'L', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    if (ctx.PlotParams.Laser) {
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{slt, slp}));
    } else if (ctx.ModelCode == "PRV") {
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{PadPacket("SLS")}));
    } else {
        // Other spindle machines switch output 2 on with "R",1,2; the spindle button then switches
        // it off and releases the view's spindle button.
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'R', 1, 2})}));
        from = rig->LogSize();
        rig->panel->SpindleClick();  // the spindle runs now: off through its output
        EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'R', 0, 2})}));
        EXPECT_FALSE(rig->view.spindleDown);
    }
    // The pulse field shows on a laser only.
    EXPECT_EQ(rig->panel->Visible(PanelControl::PulseField), ctx.PlotParams.Laser != 0);
    // The pulse field exists only on a laser, so the rest applies only there.
    if (!ctx.PlotParams.Laser) return;
    from = rig->LogSize();
    // 250.4 goes out as the whole number 250.
    rig->panel->PulseFieldExit(250.4);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{B({'S', 'L', 'T', 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}));
}

TEST_P(PanelOnLink, StopButtonAndMouseJog) {
    MachineContext& ctx = rig->ctx;
    std::size_t from = rig->LogSize();
    // STOP sends the single stop byte on both press and release together.
    rig->panel->ButtonDown(PanelControl::Stop);
    rig->panel->ButtonUp(PanelControl::Stop);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{"Y"}));

    // Mouse jog, then the keyboard jogs again at once.
    from = rig->LogSize();
    rig->panel->ButtonDown(PanelControl::JogUp);
    rig->panel->ButtonUp(PanelControl::JogUp);
    // The mouse jog uses the same factor rule as the keyboard jog, and the keyboard works again
    // straight after it.
    const std::int32_t f = ctx.PlotParams.ArmController ? ctx.PlotParams.Multiplier : 1;
    const std::string up = Move(ctx, f, 0, R(40000 * ctx.PlotParams.StepsY), 0);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{up, "Y"}));
    from = rig->LogSize();
    rig->panel->KeyDown(kKeyDown);
    rig->panel->KeyUp(kKeyDown);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{Move(ctx, f, 0, -R(40000 * ctx.PlotParams.StepsY), 0), "Y"}));
}

TEST_P(PanelOnLink, ProjectZero) {
    MachineContext& ctx = rig->ctx;
    // A base point of 10 mm, 20 mm and a drawing 800 mm wide, wider than the rig's work area, so a
    // warning is expected.
    PanelHooks hooks;
    hooks.basePoints = [](double& x, double& y) {
        x = 10;
        y = 20;
        return true;
    };
    hooks.activeDrawing = [] { return std::optional<PanelDrawing>(PanelDrawing{2, 80000, 100}); };  // 800 mm wide
    rig->panel->SetHooks(hooks);
    rig->panel->StartTimer();
    const std::size_t from = rig->LogSize();
    rig->panel->SetZeroClick();
    // The base point in 0.01 mm times each axis's steps: 10 mm gives 1000 * StepsX.
    const std::int32_t x = R(1000 * ctx.PlotParams.StepsX), y = R(2000 * ctx.PlotParams.StepsY);
    // The ARM link carries "U" coordinates as four bytes each, the other links as three.
    const std::string u = ctx.ArmLink ? "U" + IntToBytes4(x) + IntToBytes4(y) : "U" + IntToBytes3(x) + IntToBytes3(y);
    EXPECT_EQ(rig->Sent(from), (std::vector<std::string>{u}));
    // The warning must not stop the panel's timer.
    EXPECT_TRUE(rig->panel->TimerRunning());
    ASSERT_EQ(rig->notifier.messages.size(), 1u);
    EXPECT_EQ(rig->notifier.messages[0].text, "Project size is bigger than the machine work area ");
}

// Five link and model pairs; "NKV 484 " keeps its spaces so the model code is matched as given.
INSTANTIATE_TEST_SUITE_P(Links, PanelOnLink,
                         ::testing::Values(LinkModel{PanelLink::Lpt, "BKT"}, LinkModel{PanelLink::Usb, "NKV"},
                                           LinkModel{PanelLink::Usb, "NKV 484 "}, LinkModel{PanelLink::Usb, "HYG64"},
                                           LinkModel{PanelLink::Eth, "PRV"}),
                         [](const auto& info) {
                             // Test names must be identifiers, so every character that is not a
                             // letter or digit becomes "_"; "NKV 484 " becomes "NKV_484_".
                             std::string n = std::string(LinkName(info.param.link)) + "_" + info.param.model;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Z stands 8 mm low (-800 steps); Page Up lifts it back with factor 2 on the older model.
TEST(PanelActions, PageKeysDoubleTheFactorOnTheOlderModels) {
    PanelRig rig(PanelLink::Lpt, "BKT");
    rig.model.stepZ = -800;
    rig.panel->FormActivate();
    const std::size_t from = rig.LogSize();
    rig.panel->KeyDown(kKeyPageUp);
    rig.panel->KeyUp(kKeyPageUp);
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{EncodeMoveCommand(2, 0, 0, 800).Bytes, "Y"}));
}

TEST(PanelActions, CtrlFineSpeedNeverBelowTheSlowestFeed) {
    // Bar 500 then Ctrl: a tenth would fall below LKT's slowest feed, so 100 mm/min goes out,
    // without throwing.
    PanelRig rig(PanelLink::Usb, "LKT");  // slowest feed 100 mm/min
    rig.panel->FormActivate();
    rig.panel->SpeedBarMoved(500);
    const std::size_t from = rig.LogSize();
    ASSERT_NO_THROW(rig.panel->KeyDown(kKeyCtrl));
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{ExpectedV(rig.ctx, 100)}));
}

TEST(PanelActions, HomingOnAnHygModel) {
    // A reversed Z sends an extra "B4" first, so the first command's second byte is '4' rather
    // than '1'.
    for (const char* model : {"HYG64", "HYG09"}) {
        PanelRig rig(PanelLink::Usb, model);
        rig.panel->FormActivate();
        const std::size_t from = rig.LogSize();
        rig.panel->HomeClick();
        if (rig.ctx.PlotParams.ZReversed)
            EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"B4", "B1", "B7", "B4"})) << model;
        else
            EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"B1", "B7", "B4"})) << model;
        EXPECT_EQ(rig.Sent(from)[0], B({0x42, rig.ctx.PlotParams.ZReversed ? 0x34 : 0x31}));
    }
}

// The model code changes after activation, so the home sequence follows the "$" model: home, raise
// at 2000 mm/min, five slow probing steps at 100, then the fast speed back and "B4".
TEST(PanelActions, HomingWithTouchOffOnADollarModel) {
    PanelRig rig(PanelLink::Lpt, "BKT");
    rig.panel->FormActivate();
    rig.model.model = "$KT";
    const MachineContext& ctx = rig.ctx;
    const std::size_t from = rig.LogSize();
    rig.panel->HomeClick();
    const double sz = ctx.PlotParams.StepsZ;
    std::vector<std::string> want = {"B7", "B4", ExpectedV(ctx, 2000), EncodeMoveCommand(1, 0, 0, R(sz * 1000)).Bytes,
                                     ExpectedV(ctx, 100)};
    for (int i = 0; i < 5; ++i) want.push_back(EncodeMoveCommand(1, 0, 0, -R(sz * 20)).Bytes);
    want.push_back(ExpectedV(ctx, 2000));
    want.push_back("B4");
    EXPECT_EQ(rig.Sent(from), want);

    // Refused while a job runs.
    rig.model.statusByte = sim::kStRunning;
    const std::size_t again = rig.LogSize();
    rig.panel->HomeClick();
    EXPECT_TRUE(rig.Sent(again).empty());
    ASSERT_FALSE(rig.notifier.messages.empty());
    EXPECT_EQ(rig.notifier.messages.back().text, "At this moment plotter home is impossible");
}

// While the burn thread has the link (running, or asked to pause and finishing its line) the
// panel's controls stay off and its actions send nothing; STOP only asks the burn to pause.
// Once the burn has paused, everything comes back.
TEST(PanelActions, NothingGoesOutUntilTheBurnHasPaused) {
    PanelRig rig(PanelLink::Usb, "HYG64");
    rig.panel->FormActivate();
    int dialogs = 0;
    PanelHooks hooks;
    hooks.moveDialog = [&] { ++dialogs; };
    hooks.outputsDialog = [&] { ++dialogs; };
    rig.panel->SetHooks(hooks);
    // Both while burning and while a pause is asked for, the burn still holds the link.
    for (JobState state : {JobState::Burning, JobState::BurnPausing}) {
        rig.jobs.state = state;
        // The refresh the burn does between lines is what disables the controls here.
        rig.panel->RefreshStatus();  // the burn's refresh between lines
        for (PanelControl c : {PanelControl::JogUp, PanelControl::Home, PanelControl::Move, PanelControl::SpeedBox,
                               PanelControl::PowerBox})
            EXPECT_FALSE(rig.panel->Enabled(c)) << static_cast<int>(c);
        const std::size_t from = rig.LogSize();
        rig.panel->KeyDown(kKeyLeft);
        rig.panel->KeyUp(kKeyLeft);
        rig.panel->HomeClick();
        rig.panel->SpindleClick();
        rig.panel->PulseFieldExit(50);
        rig.panel->SpeedBarMoved(rig.panel->SpeedBar().position + 10);
        rig.panel->MoveClick();
        rig.panel->OutputsClick();
        rig.panel->ButtonDown(PanelControl::Stop);
        EXPECT_EQ(rig.Sent(from), std::vector<std::string>{});
        EXPECT_EQ(dialogs, 0);
        // STOP is the only action that reaches job control, and only as a call, never as bytes.
        EXPECT_FALSE(rig.jobs.calls.empty()) << "STOP asks job control to pause the burn";
        rig.jobs.calls.clear();
    }
    // Once paused, a refresh enables the controls again and the move dialog opens.
    rig.jobs.state = JobState::BurnPaused;
    rig.panel->RefreshStatus();
    EXPECT_TRUE(rig.panel->Enabled(PanelControl::JogUp));
    EXPECT_TRUE(rig.panel->Enabled(PanelControl::SpeedBox));
    rig.panel->MoveClick();
    EXPECT_EQ(dialogs, 1);
}

}  // namespace
