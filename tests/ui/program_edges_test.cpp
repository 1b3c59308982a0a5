// The whole program at the edges of its life, against the simulated controller on loopback:
// ended by the system (SIGTERM, SIGHUP) mid-job, mid-burn and while START asks the operator,
// started a second time on the same program folder, another machine model behind the same
// address after a reconnect, and a start height above a short Z axis.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/job_control.h"
#include "machine_link/commands.h"
#include "settings/start_height.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "settings/settings_files.h"
#include "machine_operation/bmp_thread.h"
#include "ui/event_loop.h"
#include "ui/program_rig.h"
#include "ui/window_input.h"

using namespace vellisk;
using test::BoxReader;
using test::ConnectOpenStart;
using test::LoopUntil;
using test::MachineOnLoopback;
using test::ProgramBesideMachine;
using test::WaitForTheJobsEnd;

namespace {

std::size_t LogSize(MachineOnLoopback& machine, const sim::ControllerModel& model) {
    auto lock = machine.controller.Lock();
    return model.log.size();
}

bool SentSince(MachineOnLoopback& machine, const sim::ControllerModel& model, std::size_t from,
               const std::string& bytes) {
    auto lock = machine.controller.Lock();
    return std::any_of(model.log.begin() + static_cast<std::ptrdiff_t>(from), model.log.end(),
                       [&](const sim::ReceivedCommand& r) { return r.bytes == bytes; });
}

}  // namespace

// SIGTERM while a job streams (a logout): the job is held on the machine as Hold holds it, the
// program ends normally and "Quarnell.cfg" is written.
TEST(ProgramEdges, SigtermMidJobHoldsTheJobAndWritesTheState) {
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    MachineOnLoopback machine(model);
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    BoxReader boxes;
    std::string failure;
    std::size_t atSignal = 0;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, failure);
        if (failure.empty() && !program.Streamer().Streaming()) failure = "START did not stream";
        if (!failure.empty()) {
            program.Streamer().stop();
            frame.close();
            return;
        }
        const std::size_t begun = LogSize(machine, model);
        if (!LoopUntil([&] { return LogSize(machine, model) > begun + 40; })) failure = "the job does not flow";
        atSignal = LogSize(machine, model);
        kill(getpid(), SIGTERM);  // handled from the event loop: the frame closes
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_FALSE(program.Streamer().Streaming());
    // Hold's sequence: stop the job, lift over the held point, spindle and outputs off.
    EXPECT_TRUE(SentSince(machine, model, atSignal, "Q"));
    EXPECT_TRUE(SentSince(machine, model, atSignal, Bytes({'R', 0, 2})));
    EXPECT_TRUE(SentSince(machine, model, atSignal, Bytes({'F', 2})));
    EXPECT_EQ(test::ReadFileBytes(machine.dir / "Quarnell.cfg").size(), 448u);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

// SIGTERM while a laser burns a picture: the burn's end sequence goes to the machine before the
// program ends.
TEST(ProgramEdges, SigtermMidBurnSendsTheBurnsEndSequence) {
    sim::ControllerModel model;
    model.armController = true;
    model.model = "HYG64";
    model.baseX = 50 * 100 * 10;
    model.baseY = 50 * 100 * 10;
    model.busyReadsPerMove = 5;  // each line takes a few status reads
    MachineOnLoopback machine(model, true, "HYG64");
    QImage picture(40, 40, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    const std::string bmp = (machine.dir / "picture.bmp").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    started.picker.file = QString::fromStdString(bmp);
    program.Config().settings().SetNumber(setting::PictureWidth, 20);
    program.Config().settings().SetNumber(setting::PictureHeight, 20);
    program.Config().settings().SetNumber(setting::BurnPitch, 0.5);
    BoxReader boxes;
    std::string failure;
    std::size_t atSignal = 0;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, failure);
        auto burning = [&] {
            auto lock = machine.controller.Lock();
            return model.CountReceived("SBB") > 0 && program.Jobs()->State() == JobState::Burning;
        };
        if (failure.empty() && !LoopUntil(burning)) failure = "the burn did not start";
        if (!failure.empty()) {
            frame.close();
            return;
        }
        LoopUntil([] { return false; }, 300);  // a few lines
        atSignal = LogSize(machine, model);
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure << (boxes.texts.empty() ? "" : ": " + boxes.texts.front());
    EXPECT_EQ(program.Jobs()->State(), JobState::Idle);
    EXPECT_TRUE(SentSince(machine, model, atSignal, "SLC"));
    EXPECT_TRUE(SentSince(machine, model, atSignal, "SBE"));
    EXPECT_EQ(test::ReadFileBytes(machine.dir / "Quarnell.cfg").size(), 448u);
}

// The commands from the first "SBB" at or after `from` up to the first "F" 0 after it: the burn's
// start and the power bytes of its first line.
std::vector<std::string> FirstLineOfABurn(MachineOnLoopback& machine, const sim::ControllerModel& model,
                                          std::size_t from) {
    auto lock = machine.controller.Lock();
    std::vector<std::string> out;
    bool started = false;
    for (std::size_t i = from; i < model.log.size(); ++i) {
        const std::string& c = model.log[i].bytes;
        started = started || c == "SBB";
        if (!started || c.rfind("SX", 0) == 0) continue;
        if (c == Bytes({'F', 0})) break;
        out.push_back(c);
    }
    return out;
}

// The controller vanishes mid-burn and comes back: the operator's message says at which line the
// burn stopped; nothing is held, and the next START (F2 at the main window) burns the picture
// afresh from its first line, with the burn's whole start.
TEST(ProgramEdges, ABurnCutByTheLinkSaysWhereAndTheNextStartBurnsAfresh) {
    sim::ControllerModel model;
    model.armController = true;
    model.model = "HYG64";
    model.baseX = 50 * 100 * 10;
    model.baseY = 50 * 100 * 10;
    model.busyReadsPerMove = 5;
    MachineOnLoopback machine(model, true, "HYG64");
    QImage picture(40, 40, QImage::Format_RGB888);
    for (int y = 0; y < 40; ++y)  // every line of its own grey
        for (int x = 0; x < 40; ++x) picture.setPixel(x, y, qRgb(y * 6, y * 6, y * 6));
    const std::string bmp = (machine.dir / "picture.bmp").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    started.picker.file = QString::fromStdString(bmp);
    program.Config().settings().SetNumber(setting::PictureWidth, 20);
    program.Config().settings().SetNumber(setting::PictureHeight, 20);
    program.Config().settings().SetNumber(setting::BurnPitch, 0.5);  // 40 lines
    BoxReader boxes;
    std::string failure;
    std::size_t burntAtCut = 0, again = 0;
    std::int32_t toBaseX = 0, toBaseY = 0, z = 0;
    auto received = [&](const char* c, std::size_t from = 0) {
        auto lock = machine.controller.Lock();
        return static_cast<std::size_t>(std::count_if(model.log.begin() + static_cast<std::ptrdiff_t>(from),
                                                      model.log.end(), [&](const auto& r) { return r.bytes == c; }));
    };
    QTimer::singleShot(0, [&] {
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); })) failure = "no connection";
        frame.Item(ui::FrameItem::Open)->trigger();
        test::KeyTo(&frame, Qt::Key_F2);
        if (failure.empty() && !LoopUntil([&] { return received("SBS") >= 2; })) failure = "the burn did not go on";
        if (!failure.empty()) {
            frame.close();
            return;
        }
        machine.controller.DropConnection();
        if (!LoopUntil([&] { return boxes.Saw("Burn stopped at line"); })) failure = "no word of the cut";
        burntAtCut = received("SBS");
        if (failure.empty() && !LoopUntil([&] {
                return program.Context().EthernetConnected.load() && program.Jobs()->State() == JobState::Idle;
            }))
            failure = "the link did not come back, or the session stayed taken";
        if (failure.empty() && frame.Item(ui::FrameItem::Continue)->isEnabled()) failure = "Continue offers a cut burn";
        {
            auto lock = machine.controller.Lock();
            again = model.log.size();
            toBaseX = model.baseX - model.stepX;
            toBaseY = model.baseY - model.stepY;
            z = model.stepZ;
        }
        // The machine finishes the move it was making when the link went; START's go-to misses a
        // machine that still reads busy.
        LoopUntil([&] {
            auto lock = machine.controller.Lock();
            return model.busyReads == 0;
        });
        // The window system gives the main window back its focus once the message is closed.
        frame.activateWindow();
        LoopUntil([&] { return frame.isActiveWindow(); });
        test::KeyTo(&frame, Qt::Key_F2);
        if (failure.empty() && !LoopUntil([&] { return received("SBS", again) >= 1; })) failure = "no new burn";
        frame.close();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(boxes.texts.size(), 1u);
    const std::string line = std::to_string(burntAtCut), next = std::to_string(burntAtCut + 1);
    EXPECT_TRUE(boxes.texts[0] == "Burn stopped at line " + line + " of 40\nNo communication with the plotter" ||
                boxes.texts[0] == "Burn stopped at line " + next + " of 40\nNo communication with the plotter")
        << boxes.texts[0] << " with " << burntAtCut << " lines burnt";

    // The new burn's whole start, in order: the travel speed and set, the go-to the zero (from
    // where the cut left the head), "C", the work speed, idle power and set; then the power bytes
    // of the picture's first line, as the first burn began.
    const tplotparams& p = program.Context().PlotParams;
    const std::uint32_t travel = program.Context().SpeedToTimer(
        static_cast<std::int32_t>(program.Config().settings().Number(setting::TravelSpeed) * p.Multiplier));
    const std::uint32_t work = program.Context().SpeedToTimer(
        static_cast<std::int32_t>(program.Config().settings().Number(setting::WorkSpeed) * p.Multiplier));
    std::vector<std::string> start{Bytes({'V', 0}) + IntToBytes4(travel), Bytes({'F', 0}), Bytes({'F', 0}),
                                   EncodeMoveCommandEx(p.Multiplier, toBaseX, toBaseY, 0, kNoSpeedLimit).Bytes};
    // The raster moves carry the pixel count in their Z field, which this controller counts as
    // Z steps: the go-to (no Z steps on this laser) takes Z back to 0.
    if (z != 0) start.push_back(EncodeMoveCommandEx(p.Multiplier, 0, 0, -z, kNoSpeedLimit).Bytes);
    for (std::string c :
         {std::string("C"), Bytes({'V', 1}) + IntToBytes4(work),
          Bytes({'T', 3, IdlePowerByte(program.Config().settings().Number(setting::LaserIdlePower))}), Bytes({'F', 1})})
        start.push_back(c);
    std::vector<std::string> sent;
    {
        auto lock = machine.controller.Lock();
        for (std::size_t i = again; i < model.log.size() && model.log[i].bytes != "SBB"; ++i) {
            const std::string& c = model.log[i].bytes;
            if (c.rfind("SX", 0) != 0) sent.push_back(c);
        }
    }
    EXPECT_EQ(sent, start);
    const std::vector<std::string> first = FirstLineOfABurn(machine, model, 0);
    ASSERT_EQ(first.size(), 2u + 6u) << "\"SBB\", \"SBD\" and 6 packets of 80 pixels";
    EXPECT_EQ(FirstLineOfABurn(machine, model, again), first);
}

namespace {

bool IsJobCommand(const std::string& c) { return !c.empty() && c[0] >= 'a' && c[0] <= 'z'; }

// The end asked by the signals `sigs` sent at once while a job streams, after the program has sent 100 job
// commands to a controller that takes each command `takeDelayMs` after it arrived. Every command
// the controller took from the first "Q" after the job's first command on (status reads left
// out), once it has taken all that came; `failure` says what went wrong before.
struct EndedMidJob {
    std::vector<std::string> fromQ;
    bool jobAfterQ = false;
    int exitCode = -1;
    std::size_t stateFile = 0;
    std::string failure;
};

EndedMidJob EndMidJob(int takeDelayMs, const std::vector<int>& sigs) {
    EndedMidJob r;
    sim::ControllerModel model = test::BufferedMill();
    model.runningReadsAfterStart = 1000000;  // the machine runs the job until it is held
    MachineOnLoopback machine(model);
    sim::TcpFaults faults;
    faults.TakeDelayMs = takeDelayMs;
    machine.controller.SetFaults(faults);
    ProgramBesideMachine started(machine);
    BoxReader boxes;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, r.failure);
        if (r.failure.empty() && !LoopUntil([&] { return started.program.Streamer().CommandsSent() >= 100; }))
            r.failure = "the job does not flow";
        for (int sig : sigs) kill(getpid(), sig);
    });
    r.exitCode = started.program.Run();
    if (!LoopUntil([&] { return machine.controller.OnTheirWay() == 0; })) r.failure = "the controller took nothing";
    r.stateFile = test::ReadFileBytes(machine.dir / "Quarnell.cfg").size();
    auto lock = machine.controller.Lock();
    bool job = false, q = false;  // the first job command came; the first "Q" after it
    for (const sim::ReceivedCommand& c : model.log) {
        job = job || IsJobCommand(c.bytes);
        q = q || (job && c.bytes == "Q");
        if (!q || c.bytes == "SX") continue;
        r.fromQ.push_back(c.bytes);
        r.jobAfterQ = r.jobAfterQ || IsJobCommand(c.bytes) || c.bytes == "G" || c.bytes == "K";
    }
    return r;
}

// The hold as the controller took it: "Q" first, nothing of the job after it, the spindle and
// outputs off last.
void ExpectTheHold(const EndedMidJob& r) {
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stateFile, 448u);
    ASSERT_FALSE(r.fromQ.empty()) << "no \"Q\" reached the controller";
    EXPECT_FALSE(r.jobAfterQ);
    EXPECT_NE(std::find(r.fromQ.begin(), r.fromQ.end(), Bytes({'F', 2})), r.fromQ.end());
    EXPECT_EQ(r.fromQ.back(), Bytes({'R', 0, 2}));
}

}  // namespace

// SIGTERM while the job commands of a slice are still on their way to a controller that takes
// each one 2 ms after it came: the hold waits for the controller to run the job, and its "Q"
// reaches the controller after the last job command.
TEST(ProgramEdges, SigtermWithJobCommandsOnTheirWayHoldsTheJob) { ExpectTheHold(EndMidJob(2, {SIGTERM})); }

// SIGTERM and SIGHUP at once, as a service manager sends them: one request, the job is held and
// the program ends normally.
TEST(ProgramEdges, SigtermAndSighupAtOnceAreOneRequest) { ExpectTheHold(EndMidJob(0, {SIGTERM, SIGHUP})); }

// SIGTERM while START asks the operator (a start height above a short Z axis): the box gives
// way and START sends nothing more; the program ends normally.
TEST(ProgramEdges, SigtermWhileStartsBoxIsOpenSendsNothingMore) {
    sim::ControllerModel model = test::ArmMill();
    model.workArea = {600, 400, 100};
    MachineOnLoopback machine(model);
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure;
    std::size_t atSignal = 0;
    bool boxSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !boxSeen) {
                boxSeen = true;
                atSignal = LogSize(machine, model);
                kill(getpid(), SIGTERM);
            }
    });
    QTimer::singleShot(0, [&] {
        if (!LoopUntil([&] { return program.Context().EthernetConnected.load(); })) failure = "no connection";
        frame.Item(ui::FrameItem::Open)->trigger();
        program.JobStartHeight().Restored(150);
        watch.start(20);
        test::KeyTo(&frame, Qt::Key_F2);  // START: its box opens
    });
    EXPECT_EQ(program.Run(), 0);
    watch.stop();
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(boxSeen) << "START asked nothing";
    EXPECT_EQ(test::ReadFileBytes(machine.dir / "Quarnell.cfg").size(), 448u);
    auto lock = machine.controller.Lock();
    std::vector<std::string> after;
    for (std::size_t i = atSignal; i < model.log.size(); ++i)
        if (model.log[i].bytes != "SX") after.push_back(model.log[i].bytes);
    EXPECT_TRUE(after.empty()) << after.size() << " commands after the signal, the first " << after.front();
}

// A second program started on the folder in use says so, naming the folder, and ends without
// connecting to the machine or writing a file; the first one's job streams whole meanwhile.
TEST(ProgramEdges, ASecondProgramOnTheSameFolderEndsWithItsMessage) {
    sim::ControllerModel model = test::BufferedMill();
    MachineOnLoopback machine(model);
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    std::string failure, received, secondSaid;
    int secondExit = -1;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, failure);
        if (failure.empty() && !program.Streamer().Streaming()) failure = "START did not stream";
        const auto cfgBefore = std::filesystem::exists(machine.dir / "Quarnell.cfg");
        QProcess second;
        second.start(VELLISK_PROGRAM_FILE, {"95"});
        if (!LoopUntil([&] { return second.state() == QProcess::NotRunning; }, 20000)) {
            failure = "the second program did not end";
            second.kill();
            second.waitForFinished();
        }
        secondExit = second.exitCode();
        secondSaid = second.readAllStandardError().toStdString();
        if (std::filesystem::exists(machine.dir / "Quarnell.cfg") != cfgBefore)
            failure = "the second program wrote \"Quarnell.cfg\"";
        WaitForTheJobsEnd(started, failure);
        program.Streamer().stop();
        received = test::ReceivedJob(machine, model);
        frame.close();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(secondExit, 1);
    EXPECT_NE(secondSaid.find(machine.dir.path().string()), std::string::npos) << secondSaid;
    EXPECT_EQ(machine.controller.CommandConnections(), 1);
    const std::string job = test::ReadFileBytes(machine.dir / "out.cnx");
    EXPECT_TRUE(!job.empty() && received == job) << "received " << received.size() << " of " << job.size();
}

// After a reconnect a laser answers where the mill was: the operator is told both models before
// any job command, and Repeat does not send the mill's job to it.
TEST(ProgramEdges, AnotherModelAfterAReconnectIsToldAndGetsNoOldJob) {
    sim::ControllerModel model = test::ArmMill();
    MachineOnLoopback machine(model);
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    BoxReader boxes;
    std::string failure;
    std::size_t atChange = 0;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, failure);
        WaitForTheJobsEnd(started, failure, "the mill's job did not end");
        {
            auto lock = machine.controller.Lock();
            model.model = "HYG64";
            atChange = model.log.size();
        }
        machine.controller.DropConnection();
        if (failure.empty() && !LoopUntil([&] { return program.Context().ModelCode == "HYG64"; }, 20000))
            failure = "the laser was not taken up";
        if (failure.empty() && !LoopUntil([&] { return boxes.Saw("HYG64"); })) failure = "no word of the new model";
        frame.Item(ui::FrameItem::Repeat)->trigger();
        LoopUntil([] { return false; }, 300);
        frame.close();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_FALSE(boxes.texts.empty());
    const std::string& told = boxes.texts.front();
    EXPECT_NE(told.find("PRV"), std::string::npos) << told;
    EXPECT_NE(told.find("HYG64"), std::string::npos) << told;
    EXPECT_EQ(boxes.texts.size(), 2u);  // and Repeat's refusal
    // Nothing of a job went to the laser: no speed, no zeroing, no job command.
    auto lock = machine.controller.Lock();
    for (std::size_t i = atChange; i < model.log.size(); ++i) {
        const std::string& c = model.log[i].bytes;
        EXPECT_FALSE(c == "C" || c[0] == 'V' || (c[0] >= 'a' && c[0] <= 'z')) << "sent " << c;
    }
}

// A machine with a 100 mm Z axis and a start height of 150 mm: Repeat tells the operator, takes
// the default height and never lifts beyond the axis.
TEST(ProgramEdges, RepeatOnAShortZAxisKeepsTheToolWithinIt) {
    sim::ControllerModel model = test::ArmMill();
    model.workArea = {600, 400, 100};
    MachineOnLoopback machine(model);
    std::int32_t highest = 0;
    std::size_t atRepeat = 0;
    model.onCommand = [&](const sim::ReceivedCommand&) {
        if (atRepeat && model.log.size() > atRepeat) highest = std::max(highest, std::abs(model.stepZ));
    };
    ProgramBesideMachine started(machine);
    ui::Program& program = started.program;
    ui::TMainForm& frame = started.frame;
    BoxReader boxes;
    std::string failure;
    QTimer::singleShot(0, [&] {
        ConnectOpenStart(started, failure);
        WaitForTheJobsEnd(started, failure);
        program.JobStartHeight().Restored(150);
        {
            auto lock = machine.controller.Lock();
            atRepeat = model.log.size();
        }
        frame.Item(ui::FrameItem::Repeat)->trigger();
        WaitForTheJobsEnd(started, failure, "the repeated job did not end");
        frame.close();
    });
    EXPECT_EQ(program.Run(), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(boxes.Saw("Z")) << (boxes.texts.empty() ? "no message" : boxes.texts.front());
    EXPECT_LE(program.JobStartHeight().Z(), 100.0);
    auto lock = machine.controller.Lock();
    EXPECT_GT(highest, 0);
    EXPECT_LE(highest, 100 * 100 * 10) << "the tool went to " << highest / 1000.0 << " mm";
}

// A long load keeps the windows painting and stops at Escape; the drawing is not opened.
TEST(ProgramEdges, EscapeStopsALongLoadAndOpensNothing) {
    sim::ControllerModel model;
    MachineOnLoopback machine(model);
    std::string plot = "IN;SP1;";
    for (int i = 0; i < 200000; ++i) {
        const int x = (i % 500) * 80, y = (i / 500) * 80;
        plot += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" + std::to_string(x + 40) + "," +
                std::to_string(y) + "," + std::to_string(x + 40) + "," + std::to_string(y + 40) + "," +
                std::to_string(x) + "," + std::to_string(y + 40) + "," + std::to_string(x) + "," + std::to_string(y) +
                ";";
    }
    test::WriteFileBytes(machine.dir / "many.plt", plot + "PU;\n");
    ProgramBesideMachine started(machine);
    ui::TMainForm& frame = started.frame;
    started.picker.file = QString::fromStdString((machine.dir / "many.plt").string());
    int beats = 0;
    bool loading = false;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (!frame.Loading()) return;
        loading = true;
        if (++beats == 3) QTest::keyClick(&frame, Qt::Key_Escape);
    });
    QTimer::singleShot(0, [&] {
        beat.start(20);
        frame.Item(ui::FrameItem::Open)->trigger();
        beat.stop();
        frame.close();
    });
    EXPECT_EQ(started.program.Run(), 0);
    EXPECT_TRUE(loading) << "no timer ran during the load";
    EXPECT_GE(beats, 3);
    EXPECT_TRUE(frame.Drawings().empty());
    EXPECT_TRUE(frame.statusBar()->currentMessage().startsWith("Loading stopped"))
        << frame.statusBar()->currentMessage().toStdString();
}
