// STOP and the jog in the whole program against the simulated newer controller on loopback, with
// the operator's clicks and keys delivered to the top-level windows as the window system
// delivers them: the toolbar's and the panel's STOP end every wait for the machine, a jog runs
// from press to release even when the machine is busy at the press, and every command the
// controller received is checked in order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>

#include "app/job_control.h"
#include "app/ui/machine_wait.h"
#include "machine_link/command_layer.h"
#include "machine_link/trans_arm.h"
#include "machine_operation/ui/tster.h"
#include "ui/event_loop.h"
#include "ui/program_rig.h"
#include "ui/window_input.h"

using namespace vellisk;
using test::LoopUntil;

namespace {

const std::string kSpindleOff{'R', 0, 2};

bool IsMove(const std::string& c) { return !c.empty() && c[0] == 'A'; }

// The program beside its machine, connected, with the square open, the panel shown and the
// frame active.
struct Operator {
    explicit Operator(sim::ControllerModel& m) : model(m), machine(m), started(machine) {}

    bool Ready() {
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); }))
            return Fail("the program did not connect");
        frame.Item(ui::FrameItem::Open)->trigger();
        if (frame.Drawings().size() != 1) return Fail("no drawing window");
        frame.Item(ui::FrameItem::Panel)->trigger();
        QAbstractButton* home = Panel().findChild<QAbstractButton*>("bazuj");
        if (!home || !LoopUntil([&] { return home->isVisible() && home->isEnabled(); }))
            return Fail("the panel is not ready");
        return Activate(&frame);
    }
    bool Activate(QWidget* w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return Fail("a window did not become active");
        return true;
    }
    bool Fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return false;
    }
    ui::Tster& Panel() { return program.PanelForm(); }
    std::size_t LogSize() {
        auto lock = machine.controller.Lock();
        return model.log.size();
    }
    // What the controller received from `from` on that changes something (status, position,
    // base and speed reads left out).
    std::vector<std::string> Changes(std::size_t from) { return test::ChangesSince(machine, model, from); }
    // Starts the square and lets it stream until the controller has some of it.
    bool Streams() {
        test::KeyTo(&frame, Qt::Key_F2);
        if (!program.Streamer().Streaming()) return Fail("START did not stream");
        const std::size_t at = LogSize();
        if (!LoopUntil([&] { return LogSize() > at + 40; })) return Fail("the job does not flow");
        return true;
    }
    // Once the controller has received a command for which `seen` holds (from `from` on), and
    // a moment later, `act` runs (from inside the wait that runs then); `at` is the log's size
    // at that moment.
    void When(std::size_t from, std::function<bool(const std::string&)> seen, std::function<void()> act) {
        auto* poll = new QTimer(&frame);
        poll->start(20);
        QObject::connect(poll, &QTimer::timeout, [=, this] {
            const auto c = Changes(from);
            if (std::none_of(c.begin(), c.end(), seen)) return;
            poll->deleteLater();
            poll->stop();
            QTimer::singleShot(300, [=, this] {
                at = LogSize();
                act();
            });
        });
    }
    void SetBusy(int reads) {
        auto lock = machine.controller.Lock();
        model.busyReads = reads;
    }

    sim::ControllerModel& model;
    test::MachineOnLoopback machine;
    test::ProgramBesideMachine started;
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
    std::size_t at = 0;
};

enum class StopButton { Toolbar, Panel };
enum class Wait { StartsGoTo, Homing, ContinuesSpinUp, HoldsLift };

struct StopCase {
    StopButton button;
    Wait wait;
};

std::string Name(const testing::TestParamInfo<StopCase>& info) {
    const char* waits[] = {"StartsGoTo", "Homing", "ContinuesSpinUp", "HoldsLift"};
    return std::string(info.param.button == StopButton::Toolbar ? "Toolbar" : "Panel") +
           waits[static_cast<int>(info.param.wait)];
}

class StopEndsTheWait : public testing::TestWithParam<StopCase> {};

// A click on STOP 300 ms into the wait ends it at once: the machine is told to stop ("Y"; the
// spin-up switches the spindle off again), nothing of the operation goes on afterwards, no job
// streams and a held job stays held.
TEST_P(StopEndsTheWait, WhicheverButtonAndWait) {
    const StopCase c = GetParam();
    sim::ControllerModel model = test::BufferedMill();
    model.stepX = 300 * 100 * 10;  // START's go-to: far from the job's zero
    if (c.wait == Wait::ContinuesSpinUp || c.wait == Wait::HoldsLift)
        model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    std::atomic<bool> slow{false};
    model.onCommand = [&model, &slow, c](const sim::ReceivedCommand& r) {
        // Homing's steps and every move of the operation keep the machine busy for a while.
        if (slow && ((c.wait == Wait::Homing && (r.bytes == "B7" || r.bytes == "B4")) ||
                     (c.wait != Wait::Homing && IsMove(r.bytes))))
            model.busyReads = 1500;
    };
    Operator op(model);
    op.program.Config().settings().SetNumber(setting::SpinUpTime, 8.0);
    std::vector<std::string> all, afterStop;
    JobState after = JobState::Idle;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        if (op.Ready()) {
            QWidget* stop = c.button == StopButton::Toolbar ? op.frame.Button(ui::FrameButton::Stop)
                                                            : op.Panel().Button(PanelControl::Stop);
            auto click = [&] {
                test::ClickAt(stop);
                clicked = true;
            };
            if (c.wait == Wait::ContinuesSpinUp || c.wait == Wait::HoldsLift) {
                if (!op.Streams()) {
                    op.frame.close();
                    return;
                }
            }
            if (c.wait == Wait::ContinuesSpinUp) {
                test::KeyTo(&op.frame, Qt::Key_Space);  // Hold, outside any wait
                if (op.program.Jobs()->State() != JobState::Held) op.Fail("Hold did not hold the job");
                op.program.Context().PlotParams.Laser = 0;  // a spindle that spins up
            }
            const std::size_t from = op.LogSize();
            slow = true;
            switch (c.wait) {
                case Wait::StartsGoTo:
                    op.When(from, IsMove, click);
                    test::KeyTo(&op.frame, Qt::Key_F2);  // returns when the go-to has ended
                    break;
                case Wait::Homing:
                    op.When(
                        from, [](const std::string& s) { return s == "B7"; }, click);
                    test::ClickAt(op.Panel().findChild<QWidget*>("bazuj"));
                    break;
                case Wait::ContinuesSpinUp:
                    op.When(
                        from,
                        [](const std::string& s) {
                            return s == std::string({'R', 1, 1});
                        },
                        click);
                    test::KeyTo(&op.frame, Qt::Key_F2, Qt::ShiftModifier);  // Continue
                    break;
                case Wait::HoldsLift: {
                    // The tool stands 5 mm deeper than the job's start height: the lift moves.
                    auto lock = op.machine.controller.Lock();
                    model.stepZ -= 5 * 100 * 10;
                }
                    op.When(from, IsMove, click);
                    test::KeyTo(&op.frame, Qt::Key_Space);  // Hold, whose lift waits
                    break;
            }
            LoopUntil([] { return false; }, 500);  // whatever would follow the wait
            all = op.Changes(from);
            afterStop = op.Changes(op.at);
            after = op.program.Jobs()->State();
        }
        op.program.Streamer().stop();
        op.frame.close();
    });
    EXPECT_EQ(op.program.Run(), 0);
    ASSERT_TRUE(op.failure.empty()) << op.failure;
    ASSERT_TRUE(clicked) << "the wait ended before STOP";
    // Every command from the operation's start, a move shown as "A".
    std::vector<std::string> seen;
    for (const auto& s : all) seen.push_back(IsMove(s) ? "A" : s);
    const std::string off{'F', 0};
    switch (c.wait) {
        case Wait::StartsGoTo:
            // The speed, the spindle off twice, the travel; STOP; no job.
            ASSERT_EQ(seen.size(), 5u) << testing::PrintToString(seen);
            EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()),
                      (std::vector<std::string>{off, off, "A", "Y"}));
            EXPECT_TRUE(model.StreamedJob().empty());
            EXPECT_EQ(after, JobState::Idle);
            break;
        case Wait::Homing: EXPECT_EQ(seen, (std::vector<std::string>{"B7", "Y"})); break;
        case Wait::ContinuesSpinUp:
            EXPECT_EQ(seen, (std::vector<std::string>{off, std::string({'R', 1, 1}), kSpindleOff}));
            EXPECT_EQ(after, JobState::Held);
            break;
        case Wait::HoldsLift:
            // The job stopped, the lift cut short by "Y". What job control does with a hold that
            // did not finish is its own (the job's commands may follow); no move does.
            ASSERT_GE(seen.size(), 5u) << testing::PrintToString(seen);
            EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
                      (std::vector<std::string>{"Q", off, off, "A", "Y"}));
            EXPECT_TRUE(std::none_of(afterStop.begin(), afterStop.end(), IsMove));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MachineStop, StopEndsTheWait,
    testing::Values(StopCase{StopButton::Toolbar, Wait::StartsGoTo}, StopCase{StopButton::Panel, Wait::StartsGoTo},
                    StopCase{StopButton::Toolbar, Wait::Homing}, StopCase{StopButton::Panel, Wait::Homing},
                    StopCase{StopButton::Toolbar, Wait::ContinuesSpinUp},
                    StopCase{StopButton::Panel, Wait::ContinuesSpinUp}, StopCase{StopButton::Toolbar, Wait::HoldsLift},
                    StopCase{StopButton::Panel, Wait::HoldsLift}),
    Name);

// A jog key tapped, or a jog button clicked, while the machine still reads busy: the release
// comes during the jog's wait for the machine and ends it ("Y"), and no jog goes out, then or
// once the machine is idle. STOP in that wait does the same, and the key's release that follows
// sends nothing more.
TEST(MachineStop, AJogTappedWhileTheMachineIsBusyDoesNotStart) {
    sim::ControllerModel model = test::ArmMill();
    Operator op(model);
    std::vector<std::string> byKey, byButton, byStop, keyUpAfterStop;
    bool buttonUp = false;
    QTimer::singleShot(0, [&] {
        if (op.Ready() && op.Activate(&op.Panel())) {
            QWidget* panel = &op.Panel();
            QAbstractButton* right = op.Panel().Button(PanelControl::JogRight);
            // `press` returns once the jog's wait has ended; `during` comes 300 ms into it.
            auto tap = [&](const std::function<void()>& press, const std::function<void()>& during) {
                op.SetBusy(1000000);
                const std::size_t from = op.LogSize();
                QTimer::singleShot(300, during);
                press();
                op.SetBusy(0);
                LoopUntil([] { return false; }, 500);
                return op.Changes(from);
            };
            byKey = tap([&] { test::KeyDownTo(panel, Qt::Key_Right); }, [&] { test::KeyUpTo(panel, Qt::Key_Right); });
            byButton = tap([&] { test::PressAt(right); }, [&] { test::ReleaseAt(right); });
            buttonUp = !right->isDown();
            byStop = tap([&] { test::KeyDownTo(panel, Qt::Key_Right); },
                         [&] { test::ClickAt(op.Panel().Button(PanelControl::Stop)); });
            const std::size_t from = op.LogSize();
            test::KeyUpTo(panel, Qt::Key_Right);
            LoopUntil([] { return false; }, 300);
            keyUpAfterStop = op.Changes(from);
        }
        op.frame.close();
    });
    EXPECT_EQ(op.program.Run(), 0);
    ASSERT_TRUE(op.failure.empty()) << op.failure;
    EXPECT_EQ(byKey, std::vector<std::string>{"Y"});
    EXPECT_EQ(byButton, std::vector<std::string>{"Y"});
    EXPECT_TRUE(buttonUp) << "the jog button still shows pressed";
    EXPECT_EQ(byStop, std::vector<std::string>{"Y"});
    EXPECT_TRUE(keyUpAfterStop.empty());
}

// Why these tests give their input to the top-level window: a click sent straight to a button
// meets the application's filters at the button, where a filter that knows only widgets finds
// it; the window system hands it to the window first, and such a filter, dropping it there, never
// sees the button.
TEST(MachineStop, OnlyTheWindowsRoadMeetsTheFilterAtTheWindow) {
    QWidget window;
    window.resize(200, 100);
    auto* stop = new QPushButton("STOP", &window);
    stop->setGeometry(50, 30, 100, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The rule of a filter that only knows widgets: a press on STOP counts, every press is dropped.
    struct WidgetsOnly : QObject {
        explicit WidgetsOnly(QWidget* s) : stop(s) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::MouseButtonPress) return false;
            if (o == stop) ++stops;
            ++dropped;
            return true;
        }
        QWidget* stop;
        int stops = 0, dropped = 0;
    } rule(stop);
    qApp->installEventFilter(&rule);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(rule.stops, 1) << "sent straight to the button, the press is found";
    test::ClickAt(stop);
    EXPECT_EQ(rule.stops, 1) << "on the window's road the same rule finds no STOP";
    EXPECT_EQ(rule.dropped, 2);
    qApp->removeEventFilter(&rule);
}

}  // namespace
