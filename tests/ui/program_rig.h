#pragma once
// The whole program beside the simulated newer controller on loopback ports: a fresh program
// folder that names the machine and its model, the controller, and the program started there
// with the LAN connection ticked and one drawing for the open dialog to pick.
#include <QString>
#include <filesystem>
#include <string>

#include "app/ui/main_form.h"
#include "app/ui/program_main.h"
#include "platform/program_dir.h"
#include "settings/config_dialog.h"
#include "sim/controller_model.h"
#include "sim/tcp_controller.h"
#include "support/test_support.h"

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

}  // namespace vellisk::test
