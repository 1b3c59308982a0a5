#pragma once
// The whole program beside the simulated newer controller on loopback ports: a fresh program
// folder that names the machine and its model, the controller, and the program started there
// with the LAN connection ticked and one drawing for the open dialog to pick.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "app/ui/program_main.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "platform/program_dir.h"
#include "settings/config_dialog.h"
#include "sim/controller_model.h"
#include "sim/tcp_controller.h"
#include "support/test_support.h"
#include "ui/event_loop.h"

namespace vellisk::test {

// The operator picks one drawing to open (no file dialog).
struct OneFile : vellisk::ui::FramePicker {
    explicit OneFile(QString f) : file(std::move(f)) {}
    QString ChooseOpenFile(const QString&, const QString&, int* index) override {
        *index = 1;
        return file;
    }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, int*) override { return {}; }
    QString file;
};

// A fresh program folder that names the machine at 127.0.0.1 and its model (so that the program
// takes the Ethernet link) and holds a 20 mm square, and the simulated controller behind that
// address on loopback ports; the program started in a test reads both.
struct MachineOnLoopback {
    explicit MachineOnLoopback(sim::ControllerModel& model, bool typFile = true, const std::string& typ = "PRV")
        : here(dir.path()),
          controller(sim::ModelHooks(model)),
          programDir(kProgramDirVariable, dir.path().c_str()),
          commandPort("VELLISK_COMMAND_PORT", std::to_string(controller.CommandPort()).c_str()),
          identityPort("VELLISK_IDENTITY_PORT", std::to_string(controller.IdentityPort()).c_str()) {
        test::WriteFileBytes(dir / "DADudavu.txt", "127\r\n  0\r\n  0\r\n  1\r\n");
        if (typFile) test::WriteFileBytes(dir / "typ.txt", typ);
        test::WriteFileBytes(dir / "square.plt", "IN;SP1;PU400,400;PD1200,400,1200,1200,400,1200,400,400;PU;\n");
    }
    test::TempDir dir;
    test::CurrentFolder here;
    sim::TcpController controller;
    test::EnvVar programDir, commandPort, identityPort;
};

// The program started beside that machine, with the operator's "LAN connection" ticked in the
// configuration and the square as the drawing the operator picks to open.
struct ProgramBesideMachine {
    explicit ProgramBesideMachine(const MachineOnLoopback& machine)
        : picker(QString::fromStdString((machine.dir / "square.plt").string())) {
        program.Config().settings().SetFlag(setting::EthernetConnection, true);
        frame.SetPicker(&picker);
    }
    ui::Program program{{"vellisk", "95", "USA"}};
    ui::TMainForm& frame = program.MainForm();
    OneFile picker;
};

// A mill ("PRV") on the newer controller, its base 50 mm from the origin both ways.
inline sim::ControllerModel ArmMill() {
    sim::ControllerModel model;
    model.armController = true;
    model.model = "PRV";
    model.baseX = 50 * 100 * 10;  // 50 mm at 10 steps per 0.01 mm
    model.baseY = 50 * 100 * 10;
    return model;
}

// That mill with a small job buffer that drains as the host polls, so that a job takes a while
// to stream.
inline sim::ControllerModel BufferedMill(std::size_t drainPerStatusRead = 4) {
    sim::ControllerModel model = ArmMill();
    model.bufferCapacity = 20;
    model.bufferSize = 20 + 101;
    model.drainPerStatusRead = drainPerStatusRead;
    return model;
}

// From the event loop: waits for the connection (else `failure` says so), then the operator
// opens the drawing and presses START.
inline void ConnectOpenStart(ProgramBesideMachine& started, std::string& failure) {
    if (!LoopUntil([&] { return started.program.Context().EthernetConnected.load(); })) failure = "no connection";
    started.frame.Item(ui::FrameItem::Open)->trigger();
    started.frame.Item(ui::FrameItem::Start)->trigger();
}

// Unless something failed already, waits for the job to stream to its end; `why` if it does not.
inline void WaitForTheJobsEnd(ProgramBesideMachine& started, std::string& failure,
                              const std::string& why = "the job did not end") {
    if (failure.empty() && !LoopUntil([&] { return !started.program.Streamer().Streaming(); }, 30000)) failure = why;
}

// Every message box the program shows is read and closed, as an operator would.
struct BoxReader {
    BoxReader() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts.push_back(box->text().toStdString());
                    box->reject();
                }
        });
        timer.start(20);
    }
    bool Saw(const std::string& part) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    QTimer timer;
    std::vector<std::string> texts;
};

// What the controller received from `from` on that changes something (status, position, base and
// speed reads left out).
inline std::vector<std::string> ChangesSince(MachineOnLoopback& machine, const sim::ControllerModel& model,
                                             std::size_t from) {
    auto lock = machine.controller.Lock();
    std::vector<std::string> out;
    for (std::size_t i = from; i < model.log.size(); ++i) {
        const std::string& c = model.log[i].bytes;
        if (c == "X" || c == "E" || c == "Z" || c == "O" || c.rfind("SX", 0) == 0) continue;
        out.push_back(c);
    }
    return out;
}

// The job the controller has received so far.
inline std::string ReceivedJob(MachineOnLoopback& machine, const sim::ControllerModel& model) {
    auto lock = machine.controller.Lock();
    return model.StreamedJob();
}

}  // namespace vellisk::test
