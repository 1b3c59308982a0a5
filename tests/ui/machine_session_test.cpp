// One machine operation at a time, in the whole program against the simulated newer controller
// on loopback: the operator's keys and clicks given during a wait on the machine are dropped
// (only STOP gets through), a hold is not replayed once another job has run nor on a controller
// that restarted, and every command the controller received is checked in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "app/job_control.h"
#include "app/ui/machine_wait.h"
#include "machine_link/commands.h"
#include "machine_link/trans_arm.h"
#include "machine_operation/ui/tster.h"
#include "ui/event_loop.h"
#include "ui/program_rig.h"
#include "ui/window_input.h"

using namespace vellisk;
using test::LoopUntil;

namespace {

// The program beside its machine, connected, with the square open and the frame active.
struct Session {
    explicit Session(sim::ControllerModel& m) : model(m), machine(m), started(machine) {}

    // False (and `failure` says why) when the program did not get as far.
    bool Ready() {
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); }))
            return Fail("the program did not connect");
        frame.Item(ui::FrameItem::Open)->trigger();
        if (frame.Drawings().size() != 1) return Fail("no drawing window");
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame)) return Fail("the frame is not active");
        return true;
    }
    bool Fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return false;
    }
    std::size_t LogSize() {
        auto lock = machine.controller.Lock();
        return model.log.size();
    }
    // What the controller received from `from` on that changes something (status, position,
    // base and speed reads left out).
    std::vector<std::string> Changes(std::size_t from) { return test::ChangesSince(machine, model, from); }
    // A key to the frame's window, once the frame is the active window again (a box that
    // closed hands the activation back a moment later).
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (!frame.isActiveWindow()) {
            frame.activateWindow();
            (void)QTest::qWaitForWindowActive(&frame);
        }
        test::KeyTo(&frame, static_cast<Qt::Key>(key), mods);
    }
    JobState State() { return program.Jobs()->State(); }
    // Starts the square and lets it stream until the controller has some of it.
    bool Streams() {
        // Counted from before the key: the window's road lets the streamer tick once on the
        // key's release, and a tick may carry a hundred job commands.
        const std::size_t at = LogSize();
        Key(Qt::Key_F2);
        if (!program.Streamer().Streaming()) return Fail("START did not stream");
        if (!LoopUntil([&] { return LogSize() > at + 40; })) return Fail("the job does not flow");
        return true;
    }

    sim::ControllerModel& model;
    test::MachineOnLoopback machine;
    test::ProgramBesideMachine started;
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
};

bool SwitchesOnOrMoves(const std::string& c) {
    return c == "K" || c == "G" || c == std::string({'R', 1, 1}) || c == std::string({'F', 1}) || c[0] == 'A' ||
           (c[0] >= 'a' && c[0] <= 'z');
}

}  // namespace

// Hold, Repeat (Ctrl+F2), the repeated job's end: Continue (Shift+F2, the machine's continue
// key) finds nothing held, says so and sends nothing that moves or switches on.
TEST(MachineSession, AfterHoldRepeatAndTheRepeatedJobsEndContinueSendsNothing) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 100;
    Session s(model);
    std::vector<std::string> afterContinue;
    QString said;
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            s.Key(Qt::Key_Space);  // Hold
            if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
            s.Key(Qt::Key_F2, Qt::ControlModifier);  // Repeat
            if (s.State() != JobState::Streaming) s.Fail("the repeated job does not stream");
            if (!LoopUntil([&] { return !s.program.Streamer().Streaming(); }, 60000)) s.Fail("the job did not end");
            if (s.State() != JobState::Idle) s.Fail("the session is not idle after the job");
            const std::size_t from = s.LogSize();
            s.Key(Qt::Key_F2, Qt::ShiftModifier);
            s.program.Jobs()->Kontynuacja1Click();  // as the machine's continue key does
            said = s.frame.statusBar()->currentMessage();
            LoopUntil([] { return false; }, 300);
            afterContinue = s.Changes(from);
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_EQ(said, "Nothing is held - nothing to continue");
    EXPECT_TRUE(std::none_of(afterContinue.begin(), afterContinue.end(), SwitchesOnOrMoves))
        << afterContinue.size() << " commands after Continue";
}

// F2 and Ctrl+F2 pressed while homing waits for the machine: nothing of a job reaches the
// controller before, between or after homing's "B7" and "B4", and the keys are not run later.
// A click on the panel's STOP during homing ends it.
TEST(MachineSession, StartAndRepeatDuringHomingsWaitSendNothing) {
    sim::ControllerModel model = test::BufferedMill();
    Session s(model);
    model.onCommand = [&model](const sim::ReceivedCommand& c) {
        if (c.bytes == "B7" || c.bytes == "B4") model.busyReads = 60;  // about 0.6 s each
    };
    std::vector<std::string> sent, stopped;
    int dropped = -1;
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        if (s.Ready()) {
            s.frame.Item(ui::FrameItem::Panel)->trigger();
            auto* home = s.program.PanelForm().findChild<QAbstractButton*>("bazuj");
            if (!home || !LoopUntil([&] { return home->isVisible() && home->isEnabled(); })) s.Fail("no homing button");
            s.frame.activateWindow();
            if (!QTest::qWaitForWindowActive(&s.frame)) s.Fail("the frame is not active");
            const std::size_t from = s.LogSize();
            const int before = s.program.WaitGate().Dropped();
            QTimer::singleShot(200, [&] {
                s.Key(Qt::Key_F2);
                s.Key(Qt::Key_F2, Qt::ControlModifier);
                pressed = true;
            });
            if (home) test::ClickAt(home);  // returns when homing has ended
            LoopUntil([] { return false; }, 300);
            sent = s.Changes(from);
            dropped = s.program.WaitGate().Dropped() - before;

            // Homing again: a click on the panel's STOP ends it at once.
            const std::size_t again = s.LogSize();
            auto* stop = s.program.PanelForm().findChild<QWidget*>("kstop");
            QTimer::singleShot(200, [&] {
                if (stop) test::ClickAt(stop);
            });
            if (home) test::ClickAt(home);
            stopped = s.Changes(again);
        }
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    ASSERT_TRUE(pressed) << "the keys came after homing";
    EXPECT_EQ(sent, (std::vector<std::string>{"B7", "B4"}));
    EXPECT_GE(dropped, 2) << "F2 and Ctrl+F2 dropped";
    EXPECT_EQ(stopped, (std::vector<std::string>{"B7", "Y"}));
    EXPECT_FALSE(s.program.Streamer().Streaming());
}

// During START's go-to: the drawing window's close box and File > Close, and the main window's
// close, are refused; Space ends the go-to at once ("Y"), and nothing of the job is sent.
TEST(MachineSession, DuringStartsGoToOnlySpaceGetsThrough) {
    sim::ControllerModel model = test::BufferedMill();
    model.stepX = 300 * 100 * 10;  // far from the job's zero
    model.busyReadsPerMove = 800;  // about 8 s
    Session s(model);
    bool windowStayed = false, frameStayed = false;
    std::vector<std::string> afterSpace;
    QTimer::singleShot(0, [&] {
        if (s.Ready()) {
            std::size_t spaceAt = 0;
            QTimer::singleShot(300, [&] {
                QMdiSubWindow* sub = s.frame.MdiArea()->activeSubWindow();
                windowStayed = sub && !sub->close();
                s.frame.Item(ui::FrameItem::Close)->trigger();
                windowStayed = windowStayed && s.frame.Drawings().size() == 1;
                frameStayed = !s.frame.close();
            });
            QTimer::singleShot(700, [&] {
                spaceAt = s.LogSize();
                s.Key(Qt::Key_Space);
            });
            s.Key(Qt::Key_F2);  // START: returns when the go-to has ended
            afterSpace = s.Changes(spaceAt);
            if (s.frame.Drawings().size() != 1) s.Fail("the drawing window went");
        }
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_TRUE(windowStayed);
    EXPECT_TRUE(frameStayed);
    EXPECT_EQ(afterSpace, std::vector<std::string>{"Y"});
    EXPECT_TRUE(model.StreamedJob().empty());
}

// Continue's spin-up: a timer on the GUI thread keeps its time, and Escape (STOP) ends the
// spin-up; the spindle goes off again and the job stays held.
TEST(MachineSession, ContinuesSpinUpKeepsTheWindowAliveAndStopEndsIt) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    Session s(model);
    s.program.Config().settings().SetNumber(setting::SpinUpTime, 4.0);
    int beats = 0;
    qint64 latest = 0;
    std::vector<std::string> afterStop;
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            s.Key(Qt::Key_Space);  // Hold
            if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
            s.program.Context().PlotParams.Laser = 0;  // a spindle that spins up
            QElapsedTimer clock;
            QTimer beat;
            qint64 last = -1;
            QObject::connect(&beat, &QTimer::timeout, [&] {
                const qint64 now = clock.elapsed();
                if (last >= 0) latest = std::max(latest, now - last - 20);
                last = now;
                ++beats;
            });
            std::size_t stopAt = 0;
            QTimer::singleShot(1000, [&] {
                stopAt = s.LogSize();
                s.Key(Qt::Key_Escape);
            });
            clock.start();
            beat.start(20);
            s.Key(Qt::Key_F2, Qt::ShiftModifier);  // Continue
            beat.stop();
            afterStop = s.Changes(stopAt);
            if (s.State() != JobState::Held) s.Fail("the job is no longer held");
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    // About 50 beats of 20 ms in the second before STOP; a loaded machine may make a few late
    // (the latest is said), a GUI thread asleep for the spin-up would have given none.
    EXPECT_GE(beats, 20) << "the timer's beats stopped during the spin-up; the latest came " << latest << " ms late";
    EXPECT_EQ(afterStop, (std::vector<std::string>{std::string({'R', 0, 2})}));
}

namespace {

// When the controller restarts: while the job is held, while Hold parks it (waiting for the
// machine after "Q"), during Continue's spin-up.
enum class RestartWhile { Held, Holding, Continuing };

// A job held (or being held, or taken up) when its controller restarts: the program says the
// machine no longer holds it, Continue (the machine's continue key) is refused with that word,
// and the new connection gets nothing of the job.
void RestartUnderAHeldJob(RestartWhile when) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    Session s(model);
    s.program.Config().settings().SetNumber(setting::SpinUpTime, 2.0);
    test::BoxReader boxes;
    std::size_t restartAt = 0;
    auto restart = [&] {
        {
            auto lock = s.machine.controller.Lock();
            sim::ControllerModel fresh = test::BufferedMill();
            fresh.runningReadsAfterStart = model.runningReadsAfterStart;
            fresh.log = std::move(model.log);
            model = std::move(fresh);
            restartAt = model.log.size();
        }
        s.machine.controller.DropConnection();
    };
    // The restart comes when the controller has taken `trigger` (during the wait that follows it).
    std::string trigger;
    std::size_t triggerFrom = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (restartAt || trigger.empty()) return;
        bool seen = false;
        {
            auto lock = s.machine.controller.Lock();
            for (std::size_t i = triggerFrom; i < model.log.size() && !seen; ++i) seen = model.log[i].bytes == trigger;
        }
        if (seen) restart();
    });
    watch.start(10);
    QString refusal;
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            triggerFrom = s.LogSize();
            if (when == RestartWhile::Holding) {
                // The machine takes its time to stop: Hold waits after its "Q".
                auto lock = s.machine.controller.Lock();
                model.onCommand = [&model](const sim::ReceivedCommand& c) {
                    if (c.bytes == "Q") model.busyReads = 150;
                };
                trigger = "Q";
            }
            test::KeyTo(&s.frame, Qt::Key_Space);  // Hold
            if (when == RestartWhile::Held) {
                if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
                restart();
            }
            if (when == RestartWhile::Continuing) {
                if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
                trigger = std::string({'R', 1, 1});                    // the spindle spins up
                test::KeyTo(&s.frame, Qt::Key_F2, Qt::ShiftModifier);  // Continue
            }
            if (!restartAt) s.Fail("the controller did not restart");
            if (!LoopUntil([&] { return s.State() == JobState::Idle; }, 10000)) s.Fail("the hold lives on");
            // The new controller is connected (and polled) before Continue is pressed.
            if (!LoopUntil(
                    [&] {
                        return s.machine.controller.CommandConnections() >= 2 &&
                               s.program.Context().EthernetConnected.load();
                    },
                    10000))
                s.Fail("no new connection");
            LoopUntil([] { return false; }, 300);
            {
                auto lock = s.machine.controller.Lock();
                model.pressKeysOnce = sim::kKeyContinue;  // the machine's continue key
            }
            LoopUntil([&] { return s.frame.statusBar()->currentMessage().contains("The machine no longer"); });
            refusal = s.frame.statusBar()->currentMessage();
        }
        watch.stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    const std::string lost = "The machine no longer holds the job";
    EXPECT_TRUE(boxes.Saw(lost)) << (boxes.texts.empty() ? "no message" : boxes.texts.front());
    EXPECT_TRUE(refusal.contains(QString::fromStdString(lost))) << refusal.toStdString();
    EXPECT_FALSE(s.program.Streamer().Streaming());
    // The new connection got status reads, nothing else.
    auto lock = s.machine.controller.Lock();
    for (std::size_t i = restartAt; i < model.log.size(); ++i) EXPECT_EQ(model.log[i].bytes, "SX");
}

}  // namespace

TEST(MachineSession, ControllerRestartedWhileHeldHasNoJobToContinue) { RestartUnderAHeldJob(RestartWhile::Held); }
TEST(MachineSession, ControllerRestartedWhileHoldingHasNoJobToContinue) { RestartUnderAHeldJob(RestartWhile::Holding); }
TEST(MachineSession, ControllerRestartedDuringContinueGetsNothingOfTheJob) {
    RestartUnderAHeldJob(RestartWhile::Continuing);
}

// The machine's own START key pressed during homing's wait, and its continue key pressed while
// Hold parks the job: each is refused there and then, with a word, and nothing is sent for it
// after the wait (no job, no spindle, no "K").
TEST(MachineSession, MachineKeysPressedDuringHomingOrHoldAreRefusedNotKept) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    Session s(model);
    bool duringHold = false;
    model.onCommand = [&](const sim::ReceivedCommand& c) {
        if (c.bytes == "B7") {
            model.busyReads = 30;
            model.pressKeysOnce = sim::kKeyStart;
        }
        if (c.bytes == "B4") model.busyReads = 30;
        if (c.bytes == "Q" && duringHold) model.pressKeysOnce = sim::kKeyContinue;
    };
    std::vector<std::string> afterHome, afterHold;
    QString saidHome, saidHold;
    bool streamedAfterHome = true;
    double heldZ = 0, zAfterOk = -1, nextZ = -1, okZ = -2;
    QTimer::singleShot(0, [&] {
        if (s.Ready()) {
            s.frame.Item(ui::FrameItem::Panel)->trigger();
            auto* home = s.program.PanelForm().findChild<QAbstractButton*>("bazuj");
            if (!home || !LoopUntil([&] { return home->isVisible() && home->isEnabled(); })) s.Fail("no homing button");
            const std::size_t from = s.LogSize();
            if (home) test::ClickAt(home);  // returns when homing has ended
            LoopUntil([] { return false; }, 500);
            afterHome = s.Changes(from);
            streamedAfterHome = s.program.Streamer().Streaming();
            saidHome = s.frame.statusBar()->currentMessage();

            s.frame.activateWindow();
            if (!QTest::qWaitForWindowActive(&s.frame)) s.Fail("the frame is not active");
            if (s.Streams()) {
                {
                    auto lock = s.machine.controller.Lock();
                    duringHold = true;
                }
                s.Key(Qt::Key_Space);  // Hold: returns when the job is parked
                if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
                const std::size_t at = s.LogSize();
                LoopUntil([] { return false; }, 500);
                afterHold = s.Changes(at);
                saidHold = s.frame.statusBar()->currentMessage();
                if (s.State() != JobState::Held) s.Fail("the held job was taken up");

                // The configuration's OK under the held job: the held job keeps its height.
                heldZ = s.program.JobStartHeight().Z();
                QTimer::singleShot(100, [&] {
                    s.program.Config().settings().SetNumber(
                        setting::AboveTable, s.program.Config().settings().Number(setting::AboveTable) + 10);
                    if (QWidget* dialog = QApplication::activeModalWidget()) test::KeyTo(dialog, Qt::Key_Return);
                });
                s.frame.Item(ui::FrameItem::MainConfig)->trigger();
                zAfterOk = s.program.JobStartHeight().Z();
                nextZ = s.program.JobStartHeight().Waiting().value_or(-1);
                const Settings& set = s.program.Config().settings();
                okZ = set.Number(setting::AboveTable) + set.Number(setting::MaterialThickness) +
                      set.Number(setting::AboveMaterial);
            }
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_EQ(afterHome, (std::vector<std::string>{"B7", "B4"}));
    EXPECT_FALSE(streamedAfterHome);
    EXPECT_EQ(saidHome, "Machine START key: Machine busy - command not run");
    EXPECT_TRUE(std::none_of(afterHold.begin(), afterHold.end(), SwitchesOnOrMoves))
        << afterHold.size() << " commands after the hold";
    EXPECT_EQ(saidHold, "Machine continue key: Machine busy - command not run");
    EXPECT_EQ(zAfterOk, heldZ);
    EXPECT_EQ(nextZ, okZ) << "the new height is for the next job";
    EXPECT_NE(okZ, heldZ);
}

// The machine's START key while the configuration is open and while a long drawing loads:
// refused (with a word while the configuration shows it), and nothing goes to the machine then
// or after.
TEST(MachineSession, MachineStartKeyWithTheConfigurationOpenOrDuringALoadSendsNothing) {
    sim::ControllerModel model = test::BufferedMill();
    Session s(model);
    std::string plot = "IN;SP1;";
    for (int i = 0; i < 200000; ++i) {
        const int x = (i % 500) * 80, y = (i / 500) * 80;
        plot += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" + std::to_string(x + 40) + "," +
                std::to_string(y + 40) + ";";
    }
    test::WriteFileBytes(s.machine.dir / "many.plt", plot + "PU;\n");
    auto pressStartAndWaitForItsRead = [&] {
        int reads = 0;
        {
            auto lock = s.machine.controller.Lock();
            model.pressKeysOnce = sim::kKeyStart;
            reads = model.statusReads;
        }
        return LoopUntil([&] {
            auto lock = s.machine.controller.Lock();
            return model.statusReads > reads + 2;
        });
    };
    std::vector<std::string> sentConfig, sentLoad;
    QString saidConfig;
    bool keyReadInConfig = false, keyReadInLoad = false, loading = false;
    QTimer::singleShot(0, [&] {
        if (s.Ready()) {
            const std::size_t from = s.LogSize();
            QTimer::singleShot(100, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog) return;
                keyReadInConfig = pressStartAndWaitForItsRead();
                LoopUntil([] { return false; }, 200);
                saidConfig = s.frame.statusBar()->currentMessage();
                test::KeyTo(dialog, Qt::Key_Escape);  // Cancel
            });
            s.frame.Item(ui::FrameItem::MainConfig)->trigger();  // returns when it is closed
            LoopUntil([] { return false; }, 500);
            sentConfig = s.Changes(from);

            const std::size_t atLoad = s.LogSize();
            s.started.picker.file = QString::fromStdString((s.machine.dir / "many.plt").string());
            QTimer beat;
            QObject::connect(&beat, &QTimer::timeout, [&] {
                if (!s.frame.Loading() || loading) return;
                loading = true;
                keyReadInLoad = pressStartAndWaitForItsRead() && s.frame.Loading();
                test::KeyTo(&s.frame, Qt::Key_Escape);  // stops the load
            });
            beat.start(20);
            s.frame.Item(ui::FrameItem::Open)->trigger();
            beat.stop();
            LoopUntil([] { return false; }, 500);
            sentLoad = s.Changes(atLoad);
        }
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_TRUE(keyReadInConfig) << "the key was not read while the configuration was open";
    EXPECT_EQ(saidConfig, "Machine START key: The configuration is open - command not run");
    EXPECT_EQ(sentConfig, std::vector<std::string>{});
    EXPECT_TRUE(loading);
    EXPECT_TRUE(keyReadInLoad) << "the key was not read during the load";
    EXPECT_EQ(sentLoad, std::vector<std::string>{});
    EXPECT_EQ(s.frame.Drawings().size(), 1u);
    EXPECT_TRUE(model.StreamedJob().empty());
}

// Mid-stream the panel's dialogs that would hold the link while open (outputs, move, tool
// length) are disabled, a click on Outputs opens nothing, and the streamer is fed on; F2 on the
// disabled START says why.
TEST(MachineSession, MidStreamThePanelsDialogsAreRefusedAndTheStreamerTicksOn) {
    sim::ControllerModel model = test::BufferedMill(1);
    Session s(model);
    bool disabled = false, opened = false;
    std::int64_t ticks = 0;
    QString saidF2;
    QTimer::singleShot(0, [&] {
        if (s.Ready()) {
            s.frame.Item(ui::FrameItem::Panel)->trigger();
            auto* outputs = s.program.PanelForm().findChild<QAbstractButton*>("ButtonWyjscia");
            auto* move = s.program.PanelForm().findChild<QAbstractButton*>("btnPrzesun");
            auto* length = s.program.PanelForm().findChild<QAbstractButton*>("pomiar");
            if (!outputs || !move || !length || !LoopUntil([&] { return outputs->isVisible(); })) s.Fail("no buttons");
            s.frame.activateWindow();
            if (s.failure.empty() && s.Streams()) {
                disabled =
                    LoopUntil([&] { return !outputs->isEnabled() && !move->isEnabled() && !length->isEnabled(); });
                QTimer::singleShot(300, [&] {
                    if (QWidget* w = QApplication::activeModalWidget()) {
                        opened = true;
                        w->close();
                    }
                });
                // The disabled START's key says why.
                s.frame.activateWindow();
                if (QTest::qWaitForWindowActive(&s.frame)) test::KeyTo(&s.frame, Qt::Key_F2);
                saidF2 = s.frame.statusBar()->currentMessage();
                const std::int64_t before = s.program.Panel().StreamerTickCount();
                test::ClickAt(outputs);
                LoopUntil([] { return false; }, 1500);
                ticks = s.program.Panel().StreamerTickCount() - before;
            }
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(opened);
    EXPECT_GT(ticks, 20) << "the streamer was not fed";
    EXPECT_EQ(saidF2, "A job is streaming - hold it first");
}

namespace {

// The machine's side of a hold: the tool stands 2 mm down in the work when "Q" stops the job, and
// the machine takes a moment to come to a standstill.
void CutsIntoTheWork(sim::ControllerModel& model) {
    model.onCommand = [&model](const sim::ReceivedCommand& c) {
        if (c.bytes == "Q") {
            model.stepZ -= 2000;
            model.busyReads = 60;
        }
    };
}

// What changed the machine from `from` on, moves written "A", the job's own commands, its start
// and its end left out.
std::vector<std::string> Told(Session& s, std::size_t from) {
    std::vector<std::string> out;
    for (std::string c : s.Changes(from)) {
        if (c.empty() || (c[0] >= 'a' && c[0] <= 'z') || c == "G" || c.rfind("SE", 0) == 0) continue;
        if (c[0] == 'A') c = "A";
        out.push_back(c);
    }
    return out;
}

const std::string F0 = Bytes({'F', 0}), F1 = Bytes({'F', 1}), F2 = Bytes({'F', 2});
const std::string On = Bytes({'R', 1, 1}), Off = Bytes({'R', 0, 2});

}  // namespace

// Space twice (12 ms apart) and Escape inside Hold's wait: the machine is told to stop ("Y"),
// and Hold still parks it (tool up, spindle off); the job is held and Continue takes it up.
TEST(MachineSession, HoldCutInsideItsWaitStillParksTheJob) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    Session s(model);
    std::vector<std::string> doubleTap, escaped, taken;
    QString said;
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            {
                auto lock = s.machine.controller.Lock();
                CutsIntoTheWork(model);
            }
            s.program.Context().PlotParams.Laser = 0;  // a spindle
            std::size_t from = s.LogSize();
            QTimer::singleShot(12, [&] { s.Key(Qt::Key_Space); });
            s.Key(Qt::Key_Space);
            LoopUntil([] { return false; }, 200);
            doubleTap = Told(s, from);
            said = s.frame.statusBar()->currentMessage();
            if (s.State() != JobState::Held) s.Fail("the double tap left the job not held");

            from = s.LogSize();
            s.Key(Qt::Key_F2, Qt::ShiftModifier);  // Continue
            taken = Told(s, from);
            if (s.State() == JobState::Held) s.Fail("Continue did not take the job up");

            from = s.LogSize();
            QTimer::singleShot(100, [&] { s.Key(Qt::Key_Escape); });
            s.Key(Qt::Key_Space);
            escaped = Told(s, from);
            if (s.State() != JobState::Held) s.Fail("Escape left the job not held");
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    const std::vector<std::string> parked = {"Q", "Y", F0, F0, "A", Off, F2, Off};
    EXPECT_EQ(doubleTap, parked);
    EXPECT_EQ(said, "Job held - Continue: Shift+F2");
    EXPECT_EQ(taken, (std::vector<std::string>{F0, On, F0, "A", F1, "K"}));
    EXPECT_EQ(escaped, parked);
}

// Continue cut on its way back, after the spindle went on and before "K": Escape, the machine's
// STOP key and a go-to that misses the held point each switch the spindle off again and leave the job
// held, and the status bar says so; a Continue that arrives takes the job up.
TEST(MachineSession, ContinueCutOnItsWayBackLeavesTheJobHeldAndSafe) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;
    Session s(model);
    s.program.Config().settings().SetNumber(setting::SpinUpTime, 0.0);
    std::vector<std::vector<std::string>> ways;
    std::vector<QString> words;
    std::atomic<bool> goingDown{false}, missOnce{false};
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            {
                auto lock = s.machine.controller.Lock();
                CutsIntoTheWork(model);
            }
            s.program.Context().PlotParams.Laser = 0;
            s.Key(Qt::Key_Space);  // Hold
            if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
            {
                auto lock = s.machine.controller.Lock();
                model.onCommand = [&](const sim::ReceivedCommand& c) {
                    if (c.bytes == "Y") model.stepZ += 1000;  // stopped half way down
                    if (c.bytes[0] != 'A') return;
                    goingDown = true;
                    if (missOnce.exchange(false)) model.stepZ += 3;  // the machine stops short of the point
                };
                model.busyReadsPerMove = 300;
            }
            // Continue, cut once the tool goes down to the held point.
            auto cont = [&](const std::function<void()>& cut) {
                const std::size_t from = s.LogSize();
                goingDown = false;
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (cut && goingDown.exchange(false)) cut();
                });
                watch.start(10);
                s.Key(Qt::Key_F2, Qt::ShiftModifier);
                ways.push_back(Told(s, from));
                words.push_back(s.frame.statusBar()->currentMessage());
            };
            cont([&] { s.Key(Qt::Key_Escape); });
            cont([&] {
                auto lock = s.machine.controller.Lock();
                model.pressKeysOnce = sim::kKeyStop;  // the machine's own STOP key
            });
            {
                auto lock = s.machine.controller.Lock();
                model.busyReadsPerMove = 0;
            }
            missOnce = true;
            cont(nullptr);
            if (s.State() != JobState::Held) s.Fail("the job is no longer held");
            cont(nullptr);
            if (s.State() == JobState::Held) s.Fail("Continue did not take the job up");
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    ASSERT_EQ(ways.size(), 4u);
    const std::vector<std::string> stopped = {F0, On, F0, "A", "Y", Off};
    EXPECT_EQ(ways[0], stopped) << "Escape";
    EXPECT_EQ(ways[1], stopped) << "STOP";
    EXPECT_EQ(ways[2], (std::vector<std::string>{F0, On, F0, "A", Off})) << "the go-to missed";
    EXPECT_EQ(ways[3], (std::vector<std::string>{F0, On, F0, "A", F1, "K"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(words[i], "Continue ended - spindle off, the job stays held");
}

// SIGTERM during Hold's wait: the program ends with the job held and parked, nothing more of it
// streamed; SIGTERM on Continue's way back: the spindle goes off again before the program ends.
TEST(MachineSession, SigtermDuringHoldOrContinueEndsWithTheJobHeldAndSafe) {
    for (const bool duringContinue : {false, true}) {
        sim::ControllerModel model = test::BufferedMill();
        model.runningReadsAfterStart = 1000000;
        Session s(model);
        s.program.Config().settings().SetNumber(setting::SpinUpTime, 0.0);
        test::BoxReader boxes;
        std::size_t from = 0;
        std::atomic<bool> armed{true};
        QTimer::singleShot(0, [&] {
            if (!s.Ready() || !s.Streams()) {
                s.program.Streamer().stop();
                s.frame.close();
                return;
            }
            {
                auto lock = s.machine.controller.Lock();
                CutsIntoTheWork(model);
            }
            s.program.Context().PlotParams.Laser = 0;
            if (duringContinue) {
                s.Key(Qt::Key_Space);
                if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
            }
            {
                // The end signal comes when "Q" reaches the machine, or once the tool goes back
                // down to the held point.
                auto lock = s.machine.controller.Lock();
                model.busyReadsPerMove = duringContinue ? 300 : 0;
                model.onCommand = [&armed, duringContinue, cuts = model.onCommand](const sim::ReceivedCommand& c) {
                    if (cuts) cuts(c);
                    const bool due = duringContinue ? c.bytes[0] == 'A' : c.bytes == "Q";
                    if (due && armed.exchange(false)) kill(getpid(), SIGTERM);
                };
            }
            from = s.LogSize();
            s.Key(duringContinue ? Qt::Key_F2 : Qt::Key_Space, duringContinue ? Qt::ShiftModifier : Qt::NoModifier);
        });
        EXPECT_EQ(s.program.Run(), 0);
        ASSERT_TRUE(s.failure.empty()) << s.failure << (duringContinue ? " (Continue)" : " (Hold)");
        if (duringContinue)
            EXPECT_EQ(Told(s, from), (std::vector<std::string>{F0, On, F0, "A", "Y", Off}));
        else
            EXPECT_EQ(Told(s, from), (std::vector<std::string>{"Q", F0, F0, "A", Off, F2, Off}));
        EXPECT_TRUE(model.StreamedJob(from).empty()) << "the job streamed on";
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
}

// While a job is held: START refused by its zero-point check sends nothing and the job stays
// held (Continue takes it up). While the job streams: Repeat (Ctrl+F2) sends nothing and says why.
TEST(MachineSession, RefusedCommandsLeaveTheJobAsItWas) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;
    Session s(model);
    test::BoxReader boxes;
    std::vector<std::string> onStart, onRepeat;
    QString repeatSaid;
    QTimer::singleShot(0, [&] {
        if (s.Ready() && s.Streams()) {
            s.Key(Qt::Key_Space);
            if (s.State() != JobState::Held) s.Fail("Hold did not hold the job");
            const std::int32_t baseX = model.baseX;
            {
                auto lock = s.machine.controller.Lock();
                model.baseX = 595 * 100 * 10;  // the square no longer fits right of the zero point
            }
            std::size_t from = s.LogSize();
            s.Key(Qt::Key_F2);  // START
            onStart = Told(s, from);
            if (s.State() != JobState::Held || !s.program.Streamer().Streaming()) s.Fail("START dropped the held job");
            {
                auto lock = s.machine.controller.Lock();
                model.baseX = baseX;
            }
            from = s.LogSize();
            s.Key(Qt::Key_F2, Qt::ShiftModifier);
            if (s.State() == JobState::Held) s.Fail("Continue did not take the job up");
            from = s.LogSize();
            s.Key(Qt::Key_F2, Qt::ControlModifier);  // Repeat
            onRepeat = Told(s, from);
            repeatSaid = s.frame.statusBar()->currentMessage();
        }
        s.program.Streamer().stop();
        s.frame.close();
    });
    EXPECT_EQ(s.program.Run(), 0);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    EXPECT_TRUE(onStart.empty()) << onStart.front();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("At these values of zero point"), std::string::npos);
    EXPECT_TRUE(onRepeat.empty()) << onRepeat.front();
    EXPECT_EQ(repeatSaid, "A job is streaming - hold it first");
}
