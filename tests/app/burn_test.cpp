// The bitmap burn on a laser machine over USB, started by START on a bitmap drawing: the
// commands of each raster line byte for byte as worked out by hand, the pause by the STOP flag
// and by the machine's STOP key, continue, and closing the window during a paused and during a
// running burn. The test's thread stands for the GUI thread: it runs the panel refreshes the
// burn thread hands it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

#include "app/about_texts.h"
#include "app/job_control.h"
#include "app/job_drawing.h"
#include "app/job_test_rig.h"
#include "drawing_window/project.h"
#include "drawing_window/raster_project.h"
#include "machine_link/ethernet_link.h"
#include "machine_operation/bmp_thread.h"
#include "model/core_error.h"
#include "platform/gui_notifier.h"
#include "sim/fake_clock.h"
#include "sim/fake_arm_transport.h"
#include "sim/tcp_controller.h"
#include "support/gui_loop.h"
#include "support/machine_rig.h"
#include "support/generated_drawings.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

using test::B;

// A 4 x 3 picture, rows from the top.
RasterPicture SmallPicture() {
    RasterPicture p;
    p.Width = 4;
    p.Height = 3;
    p.Red = {9, 9, 9, 9, 0, 50, 100, 150, 200, 250, 10, 20};
    return p;
}

RasterPicture Grey(int w, int h, std::uint8_t v) {
    RasterPicture p;
    p.Width = w;
    p.Height = h;
    p.Red.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), v);
    return p;
}

struct BurnRig : test::MachineRig {
    test::GuiLoop gui;
    test::RecordingNotifier recorded;
    GuiThreadNotifier notifier{recorded, gui};
    sim::FakeClock clock;
    sim::ControllerModel model;
    sim::FakeArmTransport usb{model, LinkKind::Usb};
    std::unique_ptr<CommandLayer> layer;
    test::TempDir dir;
    Settings settings;
    test::RecordingPanel panel;
    test::FakeHost host;
    std::unique_ptr<TTransArm> streamer;
    std::unique_ptr<Ttransmisja> transfer;
    RasterProject raster;
    RasterJobDrawing drawing{raster};
    std::unique_ptr<JobControl> jobs;

    explicit BurnRig(RasterPicture picture, double widthMm = 1.0) {
        env.Lang.Language = kLangEnglish;
        ctx.PlotState.Model = "HYG64";
        SelectMachineModel(ctx, env, notifier);
        ctx.ArmLink = true;
        env.ProgramDir = dir.path();
        model.armController = true;
        model.baseX = static_cast<std::int32_t>(5000 * ctx.PlotParams.StepsX);
        model.baseY = static_cast<std::int32_t>(5000 * ctx.PlotParams.StepsY);
        layer = std::make_unique<CommandLayer>(ctx, env, notifier, clock);
        layer->SetUsb(&usb);
        streamer = std::make_unique<TTransArm>(ctx, env, *layer, notifier);
        transfer = std::make_unique<Ttransmisja>(ctx, env, *layer, notifier);
        settings.SetNumber(setting::PictureWidth, widthMm);
        EXPECT_TRUE(raster.LoadBMP(std::move(picture), settings));
        settings.SetNumber(setting::BurnPitch, 0.25);
        settings.SetNumber(setting::PowerForBlack, 100);
        settings.SetNumber(setting::PowerForWhite, 0);
        host.drawing = &drawing;
        jobs = std::make_unique<JobControl>(ctx, env, startHeight, settings, *layer, notifier, *streamer, *transfer,
                                            panel, host, &gui);
    }
    ~BurnRig() { jobs.reset(); }  // the burn's thread ends before the machine goes

    // Does `act` at the burn's first panel refresh, and nothing at the later ones.
    void AtFirstRefresh(std::function<void()> act) {
        panel.onRefresh = [act = std::move(act), done = false]() mutable {
            if (done) return;
            done = true;
            act();
        };
    }
    bool WaitEnd() {
        return gui.PumpUntil([&] { return jobs->BurnThread() && jobs->BurnThread()->Finished(); });
    }
    bool WaitPaused() {
        return gui.PumpUntil([&] { return jobs->BurnThread() && jobs->BurnThread()->Paused(); });
    }
    // The commands from the burn's first "SBB" on, with the moves to each line start (what the
    // go-to sends between "SA" + ramp divisor and "F" 1) left out.
    std::vector<std::string> Burnt() const {
        std::vector<std::string> out;
        bool started = false, inMove = false;
        const std::string sa = "SA" + IntToBytes4(ctx.PlotParams.RampDivisor);
        for (const auto& r : model.log) {
            if (r.bytes == "SBB") started = true;
            if (!started) continue;
            if (inMove && r.bytes != B({'F', 1})) continue;
            inMove = false;
            out.push_back(r.bytes);
            if (r.bytes == sa && out.size() >= 2 && out[out.size() - 2][0] == 'T') inMove = true;
        }
        return out;
    }
};

TEST(BitmapBurn, TwoLinesOfASmallPictureByteForByte) {
    BurnRig b(SmallPicture());
    b.settings.SetNumber(setting::PictureHeight, 0.5);  // 2 lines of 0.25 mm
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    EXPECT_TRUE(b.recorded.messages.empty());
    // The work speed 500 mm/min is timer value 9600, ramp index 76 of this model's table: the
    // run-up is 76 X steps (run-up factor 0), 0.076 mm.
    ASSERT_EQ(b.ctx.PlotState.SetSpeeds[1], 9600);
    ASSERT_EQ(b.ctx.RampIndexOfTimer(9600), 76);

    // Before the thread: work speed (4 bytes), idle power 5 % = round(12.75) = 13, speed set 1.
    const std::vector<std::string> sent = test::Sent(b.model);
    const auto sbb = std::find(sent.begin(), sent.end(), "SBB");
    ASSERT_NE(sbb, sent.end());
    const std::uint32_t work = b.ctx.SpeedToTimer(static_cast<std::int32_t>(b.settings.Number(setting::WorkSpeed)));
    EXPECT_EQ(*(sbb - 3), B({'V', 1}) + IntToBytes4(work));
    EXPECT_EQ(*(sbb - 2), B({'T', 3, 13}));
    EXPECT_EQ(*(sbb - 1), B({'F', 1}));

    // Width 1 mm, pitch 0.25 mm: 8 pixels a line, 1000 X steps, half a pitch 125 steps; the
    // run-up (76 steps, N 76) is more than the pitch, so the run-out feeds 250 Y steps:
    // N = round(sqrt(201^2 + 250^2) + 0.5) = 321.
    // Line 0 samples the bottom row (250 250 10 10 20 20 20 20), line 1 the middle one;
    // black 100 %, white 0 %: power = 255 - grey. One-way burning: both lines go forward.
    const std::string sa3 = "SA" + B({3, 0, 0, 0});
    const std::string raster = B({'A', 2, 0xE8, 3, 0, 0xE8, 3, 0, 0, 0, 0, 8, 0, 0, 0});
    const std::string runUp = B({'A', 6, 76, 0, 0, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string runOut = B({'A', 4, 0x41, 1, 0, 201, 0, 0, 250, 0, 0, 0, 0, 0, 0xFF});
    auto line = [&](const std::string& packet) {
        return std::vector<std::string>{
            "SBD" + B({1, 0, 0, 0}), packet, B({'F', 0}), B({'T', 3, 13}), sa3,   B({'F', 1}),
            "SA" + B({0, 0, 0, 0}),  runUp,  "SBS",       raster,          runOut};
    };
    std::vector<std::string> expected{"SBB"};
    for (const auto& c : line(B({5, 5, 245, 245, 235, 235, 235, 235}))) expected.push_back(c);
    for (const auto& c : line(B({205, 205, 155, 155, 105, 105, 105, 105}))) expected.push_back(c);
    for (const auto& c : {std::string("SLC"), std::string("SBE"), sa3, B({'F', 0})}) expected.push_back(c);
    EXPECT_EQ(b.Burnt(), expected);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_GE(b.panel.refreshes.load(), 2) << "the panel is refreshed after every line";
    EXPECT_EQ(b.panel.calls, (std::vector<std::string>{"SpeedPower off"}));
}

// The USB link with every exchange kept in order: the commands as sent, the state strings read
// as "read 10" (status), "read 11" (base point) and so on.
struct TrafficUsb : sim::FakeArmTransport {
    using FakeArmTransport::FakeArmTransport;
    int Write(std::string_view command) override {
        traffic.emplace_back(command);
        return FakeArmTransport::Write(command);
    }
    int ReadString(int index, UsbStateString& out) override {
        traffic.push_back("read " + std::to_string(index));
        return FakeArmTransport::ReadString(index, out);
    }
    std::vector<std::string> traffic;
};

// START on a bitmap reads the machine's status and base point once and the burn goes on from
// them: every exchange up to the burn's start, in order.
TEST(BitmapBurn, StartReadsTheMachineOnceThenBurns) {
    BurnRig b(SmallPicture());
    b.settings.SetNumber(setting::PictureHeight, 0.5);
    b.settings.SetPictureSize(7, 7);  // another bitmap loaded since
    TrafficUsb usb(b.model, LinkKind::Usb);
    b.layer->SetUsb(&usb);
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    EXPECT_TRUE(b.recorded.messages.empty());
    // The picture-size proportions are again those of the bitmap burned.
    EXPECT_DOUBLE_EQ(b.settings.PictureSize().width, 4);
    EXPECT_DOUBLE_EQ(b.settings.PictureSize().height, 3);
    const auto sbb = std::find(usb.traffic.begin(), usb.traffic.end(), "SBB");
    ASSERT_NE(sbb, usb.traffic.end());
    const std::vector<std::string> beforeBurn(usb.traffic.begin(), sbb);
    // Status and base point once; travel speed and speed set 0; the go-to the project's zero
    // and the wait until the machine is idle; "C" and its wait; work speed, idle power, set 1.
    const std::vector<std::string> expected{"read 10",
                                            "read 11",
                                            B({'V', 0, 192, 18, 0, 0}),
                                            B({'F', 0}),
                                            "read 10",
                                            "read 11",
                                            "read 10",
                                            B({'F', 0}),
                                            B({'A', 4, 55, 20, 1, 80, 195, 0, 80, 195, 0, 0, 0, 0, 255}),
                                            "read 10",
                                            "read 10",
                                            "read 10",
                                            "C",
                                            "read 10",
                                            B({'V', 1, 128, 37, 0, 0}),
                                            B({'T', 3, 13}),
                                            B({'F', 1})};
    EXPECT_EQ(beforeBurn, expected);
    b.jobs.reset();  // the burn's thread ends before this link goes
    b.layer->SetUsb(&b.usb);
}

TEST(BitmapBurn, LinesPacketsAndAOnePixelHighPicture) {
    test::MachineRig machine;
    test::RecordingNotifier n;
    CommandLayer layer(machine.ctx, machine.env, n);
    tBMPThread t(machine.ctx, machine.env, layer, nullptr);
    RasterPicture flat = Grey(300, 1, 128);
    t.Child = &flat;
    t.WidthMm = 10;
    t.HeightMm = 1.0;
    t.Pitch = 0.1;
    t.BlackPower = 100;
    t.WhitePower = 0;
    t.PrepareLines();
    EXPECT_EQ(t.Lines.size(), 10u) << "1.0 mm at 0.1 mm: whole multiples of the pitch";
    EXPECT_EQ(t.PixelsPerLine, 200);
    EXPECT_EQ(t.Lines[0].Power[0], 127) << "grey 128, black 100 %, white 0 %";

    // 200 pixels: "SBD" announces 14 packets; 13 of 15 bytes and one of 5 go out.
    const BurnLineCommands c = BuildBurnLine(t.Lines[0], false, BurnLineGeometry{});
    ASSERT_EQ(c.data.size(), 15u);
    EXPECT_EQ(c.data[0], "SBD" + B({14, 0, 0, 0}));
    EXPECT_EQ(c.data[13].size(), 15u);
    EXPECT_EQ(c.data[14].size(), 5u);

    EXPECT_EQ(IdlePowerByte(5), 13);
    EXPECT_EQ(IdlePowerByte(300), 255) << "an idle power above 100 % is held to the byte";
    t.Pitch = 0;
    EXPECT_THROW(t.PrepareLines(), CoreError);
}

TEST(BitmapBurn, HoldPausesAfterTheLineAndContinueGoesOn) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);  // 8 lines
    b.AtFirstRefresh([&] { b.jobs->Wstrzymaj1Click(); });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitPaused());
    EXPECT_EQ(b.model.CountReceived("SBS"), 1u) << "the line in progress is finished";
    EXPECT_EQ(b.model.log.back().bytes, B({'F', 0}));
    EXPECT_EQ(b.model.log[b.model.log.size() - 3].bytes, "SBE");

    EXPECT_EQ(b.jobs->State(), JobState::BurnPaused);
    b.jobs.reset();  // the main window closes during the pause
}

TEST(BitmapBurn, ContinueResumesAPausedBurnToItsEnd) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    b.AtFirstRefresh([&] { b.jobs->Wstrzymaj1Click(); });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitPaused());
    // The status bar follows the burn: its line, the pause, the end.
    b.gui.RunPending();
    ASSERT_GE(b.recorded.statuses.size(), 2u);
    EXPECT_EQ(b.recorded.statuses.front(), "Burning line 1 of 8");
    EXPECT_EQ(b.recorded.statuses.back(), "Burn paused - Continue: Shift+F2");
    b.jobs->Kontynuacja1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    EXPECT_EQ(b.recorded.statuses[b.recorded.statuses.size() - 2], "Burning line 8 of 8");
    EXPECT_EQ(b.recorded.statuses.back(), "Burn finished");
    EXPECT_EQ(b.model.CountReceived("SBS"), 8u);
    EXPECT_EQ(b.model.CountReceived("SBB"), 2u) << "\"SBB\" again after the resume";
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
}

// A paused burn keeps the machine: START of a vector drawing in another window streams nothing
// and says why, and Continue takes the burn (what is held) up to its end with no job command
// between its lines.
TEST(BitmapBurn, StartOfAVectorDrawingWhileTheBurnIsPausedStreamsNothing) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    Project project(1, b.settings, b.ctx, b.env, b.startHeight, b.notifier);
    auto input = MakeDrawingInput(b.ctx, b.settings);
    test::WriteGenerated(b.dir / "grid.plt", test::GeneratedGrid(4));
    ASSERT_EQ(project.Load((b.dir / "grid.plt").string(), *input).status, LoadStatus::Ok);
    ProjectJobDrawing vector(project, b.settings, b.ctx, b.notifier);

    b.AtFirstRefresh([&] { b.jobs->Wstrzymaj1Click(); });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitPaused());
    b.gui.RunPending();
    ASSERT_EQ(b.jobs->State(), JobState::BurnPaused);
    const std::size_t paused = b.model.log.size();
    b.host.drawing = &vector;  // the vector drawing's window is the active one
    b.jobs->Start1Click();
    b.jobs->Powtrz1Click();
    b.jobs->Tnijwybran1Click();
    EXPECT_FALSE(b.streamer->Streaming());
    EXPECT_EQ(b.model.log.size(), paused) << "nothing reaches the machine";
    ASSERT_FALSE(b.recorded.statuses.empty());
    EXPECT_EQ(b.recorded.statuses.back(), "A burn is in progress - continue it or close its window first");

    b.jobs->Kontynuacja1Click();
    EXPECT_EQ(b.jobs->State(), JobState::Burning);
    ASSERT_TRUE(b.WaitEnd());
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_EQ(b.model.CountReceived("SBS"), 8u) << "every line burnt";
    for (const auto& r : b.model.log) {
        const auto first = static_cast<unsigned char>(r.bytes[0]);
        EXPECT_FALSE(first >= 'a' && first <= 'z') << "a job command reached the machine";
    }
    EXPECT_FALSE(b.streamer->Streaming());
}

TEST(BitmapBurn, MachineStopKeyPausesAndClosingTheWindowEndsTheBurn) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    b.AtFirstRefresh([&] { b.model.pressKeysOnce = sim::kKeyStop; });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitPaused());
    EXPECT_EQ(b.jobs->State(), JobState::BurnPaused) << "the panel keeps polling";
    b.jobs->DrawingClosing(&b.drawing);
    EXPECT_EQ(b.jobs->BurnThread(), nullptr);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_EQ(b.model.log.back().bytes, B({'F', 0}));
    EXPECT_EQ(b.model.CountReceived("SBS"), 1u);
}

TEST(BitmapBurn, ClosingTheWindowDuringARunningBurnEndsIt) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    tBMPThread* first = nullptr;
    bool closed = false;
    // The window closes while the burn thread waits for this very refresh.
    b.panel.onRefresh = [&] {
        if (closed) return;
        first = b.jobs->BurnThread();
        b.jobs->Start1Click();  // START does nothing while the burn runs
        EXPECT_EQ(b.jobs->BurnThread(), first);
        b.jobs->DrawingClosing(&b.drawing);
        closed = true;
    };
    b.jobs->Start1Click();
    ASSERT_TRUE(b.gui.PumpUntil([&] { return closed; }));
    EXPECT_EQ(b.jobs->BurnThread(), nullptr);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_EQ(b.model.CountReceived("SBS"), 1u);
    EXPECT_EQ(b.model.log.back().bytes, B({'F', 0}));
}

// The GUI thread presses Repeat, the two selected-figure commands and START and opens the About
// box again and again while the burn thread runs: none of them reaches the machine, which
// receives exactly what an undisturbed burn sends.
TEST(BitmapBurn, JobCommandsAndTheAboutBoxSendNothingDuringABurn) {
    auto burnLog = [](bool press) {
        BurnRig b(Grey(20, 20, 0));
        b.settings.SetNumber(setting::PictureHeight, 2.0);  // 8 lines
        AboutMachineReader about(*b.layer, b.jobs.get());
        b.jobs->Start1Click();
        int presses = 0;
        EXPECT_TRUE(b.gui.PumpUntil([&] {
            // Pressed while lines remain to burn after this one: a burn that ended between the
            // look and the press would have given the machine back to the commands.
            const tBMPThread& burn = *b.jobs->BurnThread();
            if (press && !burn.Finished() && burn.CurrentLine() <= burn.LineTotal() / 2) {
                EXPECT_EQ(b.jobs->State(), JobState::Burning);
                b.jobs->Powtrz1Click();
                b.jobs->Tnijwybran1Click();
                b.jobs->Startodwybranej1Click();
                b.jobs->Start1Click();
                EXPECT_FALSE(about.Read()) << "nothing read yet: the box shows \"No data\"";
                ++presses;
            }
            return b.jobs->BurnThread()->Finished();
        }));
        if (press) {
            EXPECT_GT(presses, 0);
        }
        b.gui.RunPending();
        EXPECT_TRUE(b.recorded.messages.empty());
        EXPECT_EQ(b.jobs->State(), JobState::Idle);
        return test::Sent(b.model);
    };
    const std::vector<std::string> quiet = burnLog(false);
    EXPECT_EQ(burnLog(true), quiet);
}

TEST(BitmapBurn, TheControllerGoneMidBurnGivesOneMessageAndNothingMore) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    std::size_t logged = 0;
    b.AtFirstRefresh([&] {
        b.usb.present = false;  // unplugged after the first line
        logged = b.model.log.size();
    });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    EXPECT_TRUE(b.jobs->BurnThread()->LinkLost());
    ASSERT_EQ(b.recorded.messages.size(), 1u);
    EXPECT_EQ(b.recorded.messages[0].text, "Burn stopped at line 1 of 8\nNo communication with the plotter");
    ASSERT_FALSE(b.recorded.statuses.empty());
    EXPECT_EQ(b.recorded.statuses.back(), "Burn stopped at line 1 of 8");
    EXPECT_EQ(b.model.log.size(), logged) << "nothing after the first undelivered command";
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);

    // The controller comes back: nothing more of the burn reaches it.
    b.usb.present = true;
    b.gui.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(b.model.log.size(), logged);
    EXPECT_EQ(b.recorded.messages.size(), 1u);
}

TEST(BitmapBurn, ALinkChangeEndsTheBurnWithoutACommandOnTheNewLink) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    sim::ControllerModel other;
    sim::FakeArmTransport eth(other, LinkKind::Ethernet);
    b.layer->SetEthernet(&eth);
    b.AtFirstRefresh([&] { b.ctx.EthernetConnected = true; });
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    EXPECT_EQ(b.recorded.messages.size(), 1u);
    EXPECT_TRUE(other.log.empty()) << "the new connection never had the burn's start";
    EXPECT_EQ(b.model.CountReceived("SBS"), 1u);
    b.jobs.reset();
    b.layer->SetEthernet(nullptr);
}

// A controller that keeps reporting busy: closing the program ends the burn's wait at once.
TEST(BitmapBurn, AControllerStuckAtBusyLetsTheProgramClose) {
    BurnRig b(Grey(20, 20, 0));
    b.settings.SetNumber(setting::PictureHeight, 2.0);
    b.AtFirstRefresh([&] { b.model.busyReadsPerMove = 1 << 30; });
    b.jobs->Start1Click();
    b.gui.PumpUntil([] { return false; }, 200);  // the burn waits for the machine by now
    b.jobs->Shutdown();                          // a wait that went on would never come back: the machine stays busy
    EXPECT_GT(b.model.busyReads, 1000) << "the machine still reported busy";
    EXPECT_EQ(b.jobs->BurnThread(), nullptr);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    b.gui.RunPending();
    EXPECT_TRUE(b.recorded.messages.empty()) << "no message for a burn ended from the GUI";
}

// The burn goes to its own height (the material's surface, below the zero on this laser with a
// Z axis); START of a vector drawing after it says nothing of a start height and the job goes to
// the one the operator set. Every command of that START, in order.
TEST(BitmapBurn, StartAfterABurnGoesToTheOperatorsStartHeight) {
    BurnRig b(SmallPicture());
    b.settings.SetNumber(setting::PictureHeight, 0.5);
    b.ctx.PlotParams.StepsZ = 10;  // a laser whose heights show as Z steps
    b.ctx.WorkAreaZ = 100;
    const double height = b.settings.Number(setting::AboveTable) + b.settings.Number(setting::MaterialThickness) +
                          b.settings.Number(setting::AboveMaterial);
    b.startHeight.Restored(height);  // as the configuration's OK sets it
    ASSERT_GT(b.settings.Number(setting::MaterialThickness), 0);
    std::vector<std::int32_t> burntAt;
    b.model.onCommand = [&](const sim::ReceivedCommand& c) {
        if (c.bytes == "SBS") burntAt.push_back(b.model.stepZ);
    };
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    b.gui.RunPending();
    const auto surface = static_cast<std::int32_t>(-b.settings.Number(setting::MaterialThickness) * 1000);
    EXPECT_EQ(burntAt, (std::vector<std::int32_t>{surface, surface}));
    EXPECT_EQ(b.startHeight.Z(), height) << "the burn's height stays the burn's";

    Project project(1, b.settings, b.ctx, b.env, b.startHeight, b.notifier);
    auto input = MakeDrawingInput(b.ctx, b.settings);
    test::WriteGenerated(b.dir / "grid.plt", test::GeneratedGrid(2));
    ASSERT_EQ(project.Load((b.dir / "grid.plt").string(), *input).status, LoadStatus::Ok);
    ProjectJobDrawing vector(project, b.settings, b.ctx, b.notifier);
    b.host.drawing = &vector;
    const std::size_t from = b.model.log.size();
    const std::int32_t dx = b.model.baseX - b.model.stepX, dy = b.model.baseY - b.model.stepY, z = b.model.stepZ;
    b.jobs->Start1Click();
    b.gui.RunPending();
    EXPECT_TRUE(b.recorded.messages.empty()) << b.recorded.messages.front().text;
    EXPECT_TRUE(b.streamer->Streaming());
    const std::int32_t m = b.ctx.PlotParams.Multiplier;
    const std::uint32_t travel = b.ctx.SpeedToTimer(static_cast<std::int32_t>(b.settings.Number(setting::TravelSpeed)));
    // Travel speed and set; the go-to the zero at the laser's height 0 (from the burn's end and its
    // height); "C"; the preamble; the go-to the operator's start height; the job then streams.
    const std::vector<std::string> expected{
        B({'V', 0}) + IntToBytes4(travel),
        B({'F', 0}),
        B({'F', 0}),
        EncodeMoveCommandEx(m, dx, dy, 0, kNoSpeedLimit).Bytes,
        EncodeMoveCommandEx(m, 0, 0, -z, kNoSpeedLimit).Bytes,
        "C",
        "Q",
        "Q",
        "C",
        B({'F', 0}),
        EncodeMoveCommandEx(m, 0, 0, static_cast<std::int32_t>(height * 1000), kNoSpeedLimit).Bytes};
    EXPECT_EQ(test::Sent(b.model, from), expected);
    EXPECT_EQ(b.model.stepZ, static_cast<std::int32_t>(height * 1000));
    b.streamer->stop();
}

// The system gives no thread for the burn: the operator is told, the machine goes back to its
// travel speeds, and the session is free: the next START burns.
TEST(BitmapBurn, AThreadThatCannotStartLeavesTheSessionFree) {
    BurnRig b(SmallPicture());
    b.settings.SetNumber(setting::PictureHeight, 0.5);
    const auto start = b.jobs->StartBurnThread;
    b.jobs->StartBurnThread = [](tBMPThread&) { return false; };
    b.jobs->Start1Click();
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
    EXPECT_EQ(b.jobs->BurnThread(), nullptr);
    ASSERT_EQ(b.recorded.messages.size(), 1u);
    EXPECT_EQ(b.recorded.messages[0].text, "The burn could not be started: the system gave the program no new thread.");
    const std::vector<std::string> sent = test::Sent(b.model);
    ASSERT_GE(sent.size(), 4u);
    const std::uint32_t work = b.ctx.SpeedToTimer(static_cast<std::int32_t>(b.settings.Number(setting::WorkSpeed)));
    EXPECT_EQ(std::vector<std::string>(sent.end() - 4, sent.end()),
              (std::vector<std::string>{B({'V', 1}) + IntToBytes4(work), B({'T', 3, 13}), B({'F', 1}), B({'F', 0})}));

    b.jobs->StartBurnThread = start;
    b.jobs->Start1Click();
    ASSERT_TRUE(b.WaitEnd());
    EXPECT_EQ(b.model.CountReceived("SBS"), 2u);
    EXPECT_EQ(b.jobs->State(), JobState::Idle);
}

TEST(BitmapBurn, RunUpBeyondTheZeroPointIsRefused) {
    BurnRig b(SmallPicture());
    b.model.baseX = 0;
    b.jobs->Start1Click();
    b.gui.RunPending();
    EXPECT_EQ(b.jobs->BurnThread(), nullptr);
    ASSERT_EQ(b.recorded.messages.size(), 1u);
    EXPECT_EQ(b.recorded.messages[0].text,
              "Please change the starting point or decrease the working speed because the estimated acceleration "
              "distance and the size of your project reach beyond the working area of the machine.");
    EXPECT_EQ(b.recorded.messages[0].caption, "The acceleration distance 0.076 [mm], V 500");
    EXPECT_EQ(b.model.CountReceived("SBB"), 0u);
}

// The burn over Ethernet against the simulated TCP controller, which frames the pixel packets
// "SBD" announces by their count, not by their first byte (mid-greys are letters).
struct TcpBurnRig {
    BurnRig b;
    sim::TcpController server{sim::ModelHooks(b.model)};
    TfEthernet eth{b.ctx, b.env, b.notifier};

    TcpBurnRig(RasterPicture picture, double widthMm, double heightMm) : b(std::move(picture), widthMm) {
        b.settings.SetNumber(setting::PictureHeight, heightMm);
        b.settings.SetNumber(setting::BurnPitch, 0.1);
        b.settings.SetNumber(setting::PowerForBlack, 0);  // power = grey
        b.settings.SetNumber(setting::PowerForWhite, 100);
        b.settings.SetFlag(setting::BurnOneWay, false);  // every other line leftwards
        b.ctx.PlotterIP = "127.0.0.1";
        eth.restart();
        eth.SetPorts(server.CommandPort(), server.IdentityPort());
        b.layer->SetEthernet(&eth);
        EXPECT_TRUE(eth.ConnectCommandClient());
    }
    ~TcpBurnRig() {
        b.jobs.reset();
        b.layer->SetEthernet(nullptr);
    }
    // Burns to the end; the raster lines the controller received, left to right.
    std::vector<std::string> Burn() {
        b.jobs->Start1Click();
        EXPECT_TRUE(b.WaitEnd());
        b.gui.RunPending();
        EXPECT_TRUE(b.recorded.messages.empty());
        auto lock = server.Lock();
        EXPECT_EQ(b.model.CountReceived("SBS"), b.model.burnLines.size());
        return b.model.burnLines;
    }
};

// Every grey level 0..255 on every pixel position of a packet, lines in both directions: the
// controller receives each line as the picture holds it, and nothing of the pixels is taken as a
// command (no move, no job command).
TEST(BitmapBurnOverTcp, AllGreyLevelsReachTheControllerAsThePictureHoldsThem) {
    // 41 x 257 pixels; 2.0 x 25.6 mm at 0.1 mm: 40 pixels a line (two packets of 15, one of 10)
    // and 256 lines. Line l burns row l from the bottom, pixel i column i + 1 (the sampling
    // spreads 40 pixels over 41 columns and 256 lines over 257 rows).
    RasterPicture picture;
    picture.Width = 41;
    picture.Height = 257;
    picture.Red.resize(41 * 257);
    for (int row = 0; row < 257; ++row)
        for (int x = 0; x < 41; ++x)
            picture.Red[static_cast<std::size_t>(row * 41 + x)] = static_cast<std::uint8_t>((256 - row) + 7 * x);
    TcpBurnRig r(picture, 2.0, 25.6);
    const std::vector<std::string> lines = r.Burn();
    ASSERT_EQ(lines.size(), 256u);
    std::array<bool, 256> seen{};
    for (int l = 0; l < 256; ++l) {
        std::string expected;
        for (int x = 1; x <= 40; ++x) expected.push_back(static_cast<char>(picture.At(x, 256 - l)));
        EXPECT_EQ(lines[static_cast<std::size_t>(l)], expected) << "line " << l;
        for (unsigned char c : lines[static_cast<std::size_t>(l)]) seen[c] = true;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
    auto lock = r.server.Lock();
    EXPECT_TRUE(r.b.model.job.empty()) << "no pixel packet was taken for a job command";
    EXPECT_EQ(r.b.model.CountReceived("SBD"), 256u);
}

// 30 pixels a line: "SBD" announces three packets, two whole ones go out and the status request
// follows; the controller answers it as the status request.
TEST(BitmapBurnOverTcp, ALineOfWholePacketsEndsAtTheStatusRequest) {
    RasterPicture picture;
    picture.Width = 31;
    picture.Height = 5;
    picture.Red.resize(31 * 5);
    for (std::size_t k = 0; k < picture.Red.size(); ++k) picture.Red[k] = static_cast<std::uint8_t>('S' + k % 7);
    TcpBurnRig r(picture, 1.5, 0.4);
    const std::vector<std::string> lines = r.Burn();
    ASSERT_EQ(lines.size(), 4u);
    for (int l = 0; l < 4; ++l) {
        std::string expected;
        for (int x = 1; x <= 30; ++x) expected.push_back(static_cast<char>(picture.At(x, 4 - l)));
        EXPECT_EQ(lines[static_cast<std::size_t>(l)], expected) << "line " << l;
    }
}

TEST(BitmapProject, PictureSizeFollowsTheConfiguredWidth) {
    Settings settings;
    RasterProject p;
    settings.SetNumber(setting::PictureWidth, 30);
    ASSERT_TRUE(p.LoadBMP(Grey(600, 300, 1), settings));
    EXPECT_DOUBLE_EQ(settings.Number(setting::PictureHeight), 15);
    EXPECT_DOUBLE_EQ(p.ProjectWidth, 30);
    EXPECT_DOUBLE_EQ(p.ProjectHeight, 15);
    EXPECT_DOUBLE_EQ(settings.PictureSize().width, 600);
    EXPECT_DOUBLE_EQ(settings.PictureSize().height, 300);
    RasterProject bad;
    EXPECT_FALSE(bad.LoadBMP(RasterPicture{}, settings));
    EXPECT_DOUBLE_EQ(settings.PictureSize().width, 600) << "a picture that cannot be read changes nothing";
}

}  // namespace
}  // namespace vellisk
