// The whole program against the simulated newer controller on a loopback TCP port: a drawing
// opened from the menu, START, the job streamed to the controller, Hold and Continue, exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "app/job_control.h"
#include "app/ui/main_form.h"
#include "app/ui/program_main.h"
#include "machine_operation/ui/tster.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "platform/program_dir.h"
#include "settings/config_dialog.h"
#include "settings/settings_files.h"
#include "sim/controller_model.h"
#include "sim/tcp_controller.h"
#include "support/test_support.h"
#include "ui/event_loop.h"
#include "ui/program_rig.h"

using namespace vellisk;

using test::ConnectOpenStart;
using test::MachineOnLoopback;
using test::OneFile;
using test::ProgramBesideMachine;
using test::WaitForTheJobsEnd;

using test::LoopUntil;

TEST(ProgramEndToEnd, OpenStartHoldContinueAndExitAgainstTheSimulatedController) {
    // A small job buffer that drains as the host polls, so that the job takes a while to stream.
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    MachineOnLoopback machine(model);
    const test::TempDir& dir = machine.dir;
    sim::TcpController& controller = machine.controller;

    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
    std::string received;
    QTimer::singleShot(0, [&] {
        auto fail = [&](const std::string& why) {
            failure = why;
            program.Streamer().stop();  // else the close is refused while the job streams
            frame.close();
        };
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); }))
            return fail("the program did not connect to the controller at " + program.Context().PlotterIP);
        frame.Item(ui::FrameItem::Open)->trigger();
        if (frame.Drawings().size() != 1) return fail("no drawing window");
        frame.Item(ui::FrameItem::Start)->trigger();
        if (!program.Streamer().Streaming()) return fail("START did not stream");
        auto logSize = [&] {
            auto lock = controller.Lock();
            return model.log.size();
        };
        const std::size_t started = logSize();
        if (!LoopUntil([&] { return logSize() > started + 40; })) return fail("the job does not flow");

        // Hold parks the machine ("Q"), Continue takes the job up again ("K").
        const std::size_t beforeHold = logSize();
        frame.Item(ui::FrameItem::Hold)->trigger();
        if (program.Jobs()->State() != JobState::Held) return fail("Hold did not hold the job");
        LoopUntil([] { return false; }, 200);
        frame.Item(ui::FrameItem::Continue)->trigger();
        if (program.Jobs()->State() == JobState::Held) return fail("Continue did not take the job up");
        {
            auto lock = controller.Lock();
            auto sent = [&](const char* c) {
                return std::any_of(model.log.begin() + beforeHold, model.log.end(),
                                   [&](const sim::ReceivedCommand& r) { return r.bytes == c; });
            };
            if (!sent("Q") || !sent("K")) return fail("no \"Q\" and \"K\" for hold and continue");
        }
        if (!LoopUntil([&] { return !program.Streamer().Streaming(); }, 30000)) return fail("the job did not end");
        received = test::ReceivedJob(machine, model);
        frame.Item(ui::FrameItem::Exit)->trigger();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;

    // The controller has the whole job, byte for byte as "out.cnx".
    const std::string job = test::ReadFileBytes(dir / "out.cnx");
    ASSERT_FALSE(job.empty());
    EXPECT_TRUE(received == job) << "received " << received.size() << " bytes of " << job.size();

    // The state at exit.
    ASSERT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg").size(), 448u);
    GlobalState g;
    ASSERT_EQ(ReadGlobalStateFile(dir.path(), &g, nullptr), GlobalFileStatus::Read);
    EXPECT_EQ(g.OpenDir, dir.path().string());
    EXPECT_TRUE(g.Warstwy);
    EXPECT_TRUE(g.Punktywej);
    EXPECT_TRUE(std::filesystem::exists(dir / "Settings.vks"));
    EXPECT_TRUE(std::filesystem::exists(dir / "DADudavu.txt"));
}

// START's go-to to the job's zero takes long (the controller reports busy for seconds): the
// window stays alive during the wait, a timer on the GUI thread keeps its time, and the panel's
// STOP ends the go-to at once; the machine is told to stop and START sends nothing more.
TEST(ProgramEndToEnd, StartsGoToKeepsTheWindowAliveAndStopEndsIt) {
    sim::ControllerModel model = test::ArmMill();
    model.stepX = 300 * 100 * 10;  // far from the job's zero
    model.busyReadsPerMove = 800;  // about 8 s at a status read every 10 ms
    MachineOnLoopback machine(model);
    sim::TcpController& controller = machine.controller;

    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
    int beatsBeforeStop = 0;
    bool stopped = false;
    std::vector<std::string> afterStop;
    QTimer::singleShot(0, [&] {
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); })) failure = "no connection";
        frame.Item(ui::FrameItem::Open)->trigger();
        if (failure.empty() && frame.Drawings().size() != 1) failure = "no drawing window";
        if (!failure.empty()) {
            frame.close();
            return;
        }
        // A timer of 20 ms on the GUI thread: it goes on firing during the go-to.
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            if (!stopped) ++beatsBeforeStop;
        });
        std::size_t stopAt = 0;
        QTimer::singleShot(800, [&] {
            stopped = true;
            {
                auto lock = controller.Lock();
                stopAt = model.log.size();
            }
            program.PanelForm().findChild<QToolButton*>("kstop")->click();
        });
        beat.start(20);
        frame.Item(ui::FrameItem::Start)->trigger();  // returns when the go-to has ended
        beat.stop();
        {
            auto lock = controller.Lock();
            for (std::size_t i = stopAt; i < model.log.size(); ++i)
                if (model.log[i].bytes != "X") afterStop.push_back(model.log[i].bytes);
        }
        frame.Item(ui::FrameItem::Exit)->trigger();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(stopped) << "STOP was never pressed: the window was frozen";
    EXPECT_GE(beatsBeforeStop, 2) << "the GUI thread's timer fired again and again during the go-to";
    EXPECT_EQ(afterStop, std::vector<std::string>{"Y"}) << "what START sent after STOP";
    EXPECT_FALSE(program.Streamer().Streaming());
}

// A first start beside an Ethernet machine, without "typ.txt": START right after the connection,
// the control panel never opened. The machine names itself before the job is made, so the job
// is made with its model's step sizes, the same job as where "typ.txt" named the model; and the
// model is kept for the next start.
TEST(ProgramEndToEnd, AFirstStartOnEthernetMakesTheJobForTheMachineThatAnswers) {
    auto startedJob = [](bool typFile, std::string* typ) {
        sim::ControllerModel model;
        model.armController = true;
        model.model = "PRV";
        model.baseX = 10 * 100 * 10;  // 10 mm (within the work area read with any model's steps)
        model.baseY = 10 * 100 * 10;
        MachineOnLoopback machine(model, typFile);
        ProgramBesideMachine started(machine);
        ui::Program& program = started.program;
        ui::TMainForm& frame = started.frame;
        std::string failure, received;
        QTimer::singleShot(0, [&] {
            ConnectOpenStart(started, failure);
            WaitForTheJobsEnd(started, failure);
            program.Streamer().stop();
            received = test::ReceivedJob(machine, model);
            frame.Item(ui::FrameItem::Exit)->trigger();
        });
        EXPECT_EQ(program.Run(), 0);
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_EQ(program.Context().ModelCode, "PRV");
        *typ = test::ReadFileBytes(machine.dir / "typ.txt");
        const std::string job = test::ReadFileBytes(machine.dir / "out.cnx");
        EXPECT_TRUE(!job.empty() && received == job) << "received " << received.size() << " of " << job.size();
        return job;
    };
    std::string typ;
    const std::string firstStart = startedJob(false, &typ);
    EXPECT_EQ(typ.substr(0, 3), "PRV");
    EXPECT_EQ(firstStart, startedJob(true, &typ));
}

// During a streaming job the operator uses the control panel with the mouse and the keyboard:
// the panel opened with F5 (and so activated), two clicks on the speed bar's arrow while the job
// changes the speed set under the bar, a press and release on a greyed-out jog button, Ctrl down
// and up. The controller gets the job's commands and one "V" per click, each for the set the bar
// showed and with the value it showed, and nothing else. The status bar never says the job
// finished when it was stopped half-way.
TEST(ProgramEndToEnd, ThePanelDuringAJobSendsOnlyWhatTheOperatorAsks) {
    sim::ControllerModel model = test::BufferedMill(1);
    model.runningReadsAfterStart = 1000000;
    MachineOnLoopback machine(model);
    sim::TcpController& controller = machine.controller;

    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
    std::size_t mark = 0, markEnd = 0;
    std::vector<std::string> shownAfterClick, shownAfterRefresh, statuses;
    QTimer::singleShot(0, [&] {
        auto fail = [&](const std::string& why) {
            failure = why;
            program.Streamer().stop();
            frame.close();
        };
        auto logSize = [&] {
            auto lock = controller.Lock();
            return model.log.size();
        };
        auto setInForce = [&](std::uint8_t set) {
            auto lock = controller.Lock();
            model.speedSet = set;
        };
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); })) return fail("no connection");
        frame.Item(ui::FrameItem::Open)->trigger();
        frame.Item(ui::FrameItem::Start)->trigger();
        if (!program.Streamer().Streaming()) return fail("START did not stream");
        if (!LoopUntil([&] { return logSize() > 40; })) return fail("the job does not flow");
        {
            // The machine stops taking commands for a while: the job keeps streaming meanwhile.
            auto lock = controller.Lock();
            model.drainPerStatusRead = 0;
            model.speedSet = 3;
        }

        mark = logSize();
        frame.Item(ui::FrameItem::Panel)->trigger();
        ui::Tster& panel = program.PanelForm();
        panel.activateWindow();
        auto* bar = panel.findChild<QScrollBar*>("VScroll");
        auto* label = panel.findChild<QLabel*>("speedlabel");
        auto* box = panel.findChild<QGroupBox*>("Szybkosc");
        if (!bar || !label || !box) return fail("no speed bar");
        auto showsDrill = [&] { return box->title().startsWith("Drill speed"); };
        for (int click = 0; click < 2; ++click) {
            if (!LoopUntil(showsDrill)) return fail("the bar does not show the drill speed");
            // The job switches to the cutting speed; the bar still shows the drill speed.
            setInForce(1);
            // The arrow at the bar's low end.
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() / 2));
            shownAfterClick.push_back(label->text().toStdString());
            setInForce(3);
            // The bar follows the machine's drill speed again: the value clicked is what it has.
            LoopUntil([] { return false; }, 400);
            if (!showsDrill()) return fail("the bar left the drill speed");
            shownAfterRefresh.push_back(label->text().toStdString());
        }

        auto* jog = panel.findChild<QAbstractButton*>("kl");
        if (!jog || jog->isEnabled()) return fail("the jog button is not greyed out during the job");
        QTest::mousePress(jog, Qt::LeftButton);
        QTest::mouseRelease(jog, Qt::LeftButton);
        QTest::keyPress(&panel, Qt::Key_Control);
        QTest::keyRelease(&panel, Qt::Key_Control);
        // Away to the frame and back into the panel: activated again.
        frame.activateWindow();
        LoopUntil([] { return false; }, 200);
        panel.activateWindow();
        LoopUntil([] { return false; }, 300);

        // The job stopped half-way by the operator (START of another job would do the same).
        markEnd = logSize();
        program.Streamer().stop();
        LoopUntil([] { return false; }, 500);
        statuses.push_back(frame.statusBar()->currentMessage().toStdString());
        frame.Item(ui::FrameItem::Exit)->trigger();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;

    // Only the job's commands and the two "V" reached the controller after the panel opened.
    std::vector<std::string> notJob;
    {
        auto lock = controller.Lock();
        sim::StreamedJobFollower follower;
        for (std::size_t i = 0; i < markEnd; ++i) {
            const std::string& c = model.log[i].bytes;
            if (follower.Take(c) || i < mark || c == "G") continue;
            notJob.push_back(c);
        }
    }
    std::string all;
    for (const std::string& c : notJob) {
        for (unsigned char ch : c) all += std::isprint(ch) ? std::string(1, static_cast<char>(ch)) : "\\" + std::to_string(ch);
        all += " | ";
    }
    ASSERT_EQ(notJob.size(), 2u) << "what the panel sent during the job: " << all;
    for (const std::string& v : notJob) {
        EXPECT_EQ(v[0], 'V');
        EXPECT_EQ(v[1], 3) << "the set the bar showed";
    }
    EXPECT_EQ(shownAfterClick, shownAfterRefresh) << "the value shown is the value sent: " << shownAfterClick[0] << " "
                                                  << shownAfterClick[1] << " / " << shownAfterRefresh[0] << " "
                                                  << shownAfterRefresh[1];
    EXPECT_NE(shownAfterClick[0], shownAfterClick[1]);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].rfind("Job stopped at ", 0), 0u) << statuses[0];
}
