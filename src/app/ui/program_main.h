#pragma once
// The program: its objects made in the order start-up needs (the language before any form, the
// main frame before the configuration, the link decision before the settings are loaded, the
// Ethernet link after the machine's address is known), the message loop with the control
// panel's timer as the only periodic driver, and at exit the timer stopped and "Quarnell.cfg"
// written.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/start_height.h"
#include "model/hatch_options.h"
#include "model/program_environment.h"
#include "platform/instance_lock.h"

class QSocketNotifier;

namespace vellisk {
class CommandLayer;
class ConfigDialog;
class GuiThreadNotifier;
class HidBackend;
class JobControl;
class AboutMachineReader;
class JobHost;
class LptTransport;
class MachineContext;
class Settings;
class TTransArm;
class TfEthernet;
class TfUsb;
class Ttransmisja;
class ControlPanel;
class EndSignals;
}  // namespace vellisk

namespace vellisk::ui {

class FrameNotifier;
class QtDispatcher;
class TAboutBox;
class TDlgkonfig;
class TMainForm;
class TPunkty_bazowe;
class TWyjsciaForm;
class TdlugoscForm;
class Tprzesun;
class Tster;
class MachineWaitGate;

class Program {
public:
    // `argv` is the command line as started (argv[0] first), before the GUI framework took its
    // own switches out. A QApplication must exist. `folder` is the lock on the program folder
    // when the caller took it already; else the program takes it here (a folder held by
    // another program is the caller's to refuse: see ProgramMain).
    explicit Program(std::vector<std::string> argv, std::optional<InstanceLock> folder = std::nullopt);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the message loop until the main frame closes, then stops the panel's timer and writes
    // "Quarnell.cfg" (a failure is reported; the program still ends normally). Returns the exit
    // status. SIGTERM, SIGINT and SIGHUP end the loop as a close does (EndAsAsked).
    int Run();

    // The system asked the program to end: the panel's timer stops (nothing more of a job is
    // fed), open message boxes and dialogs give way, a job command or a panel action that was
    // running sends nothing more (a wait of it ends as STOP ends it), a job that streams is held
    // as Hold holds it, and the main frame closes (a burn ends with its end sequence there).
    void EndAsAsked();

    StartHeight& JobStartHeight() { return startHeight_; }
    MachineContext& Context() { return *ctx_; }
    TMainForm& MainForm() { return *main_; }
    ConfigDialog& Config() { return *config_; }
    TDlgkonfig& ConfigForm() { return *configForm_; }
    CommandLayer& Layer() { return *layer_; }
    TfEthernet& Ethernet() { return *ethernet_; }
    TfUsb* Usb() { return usb_.get(); }
    FrameNotifier& Notify() { return *notifier_; }
    TAboutBox& AboutBox() { return *about_; }
    TTransArm& Streamer() { return *streamer_; }
    JobControl* Jobs() { return jobs_.get(); }
    ControlPanel& Panel() { return *panel_; }
    Tster& PanelForm() { return *panelForm_; }
    MachineWaitGate& WaitGate() { return *waitGate_; }

private:
    class Host;
    class Commands;
    void WireJobControl();
    void WirePanelHooks();
    void WatchEndSignals();
    // A signal taken from the pipe: the first asks the end, one that comes later forces it
    // once the machine has had its time.
    void EndSignalTaken(int sig);
    void CloseWhenCommandsDone();
    // The machine has had its time (held, or the time for it is over): a further signal ends
    // the process at once, and one that came meanwhile ends it now.
    void EndMayBeForced();
    // Hold parks the machine now (the end lets it finish).
    bool Holding() const;

    std::vector<std::string> argv_;
    std::optional<InstanceLock> folderLock_;  // held for the program's life
    std::unique_ptr<EndSignals> endSignals_;
    std::unique_ptr<QSocketNotifier> endSignalWatch_;
    bool ending_ = false;  // the system asked the program to end
    bool parked_ = false;  // the end's hold of a streaming job is over
    bool mayForce_ = false;
    int furtherSignal_ = 0;  // a signal that came after the one that asked the end
    std::chrono::steady_clock::time_point endAsked_;
    ProgramEnvironment env_;
    StartHeight startHeight_;  // the job's start height: its one keeper
    // The hatching dialog's choices at its last OK, offered at its next showing in any window.
    HatchOptions hatchChoices_;
    std::unique_ptr<MachineContext> ctx_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<FrameNotifier> notifier_;
    std::unique_ptr<QtDispatcher> dispatcher_;
    std::unique_ptr<GuiThreadNotifier> threadNotifier_;  // the core's notifier (also from the burn)
    std::unique_ptr<CommandLayer> layer_;
    std::unique_ptr<LptTransport> lpt_;
    std::unique_ptr<HidBackend> hid_;
    std::unique_ptr<TfUsb> usb_;
    std::unique_ptr<TfEthernet> ethernet_;
    std::unique_ptr<TTransArm> streamer_;
    std::unique_ptr<Ttransmisja> transfer_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Commands> commands_;  // what the main frame runs
    std::unique_ptr<ControlPanel> panel_;
    std::unique_ptr<Tster> panelForm_;
    std::unique_ptr<JobControl> jobs_;
    std::unique_ptr<AboutMachineReader> aboutReader_;
    std::unique_ptr<ConfigDialog> config_;
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TDlgkonfig> configForm_;
    std::unique_ptr<TdlugoscForm> toolLength_;
    std::unique_ptr<TWyjsciaForm> outputs_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<Tprzesun> move_;
    std::unique_ptr<TPunkty_bazowe> basePoints_;
    std::unique_ptr<MachineWaitGate> waitGate_;
    bool panelPlaced_ = false;  // the panel was given its first place beside the frame
};

// The program's main block: copies the command line, makes the application, takes the program
// folder (a folder another program holds: a message naming it on stderr and, on a desktop, in a
// message box, and the end, before anything touches the machine or the folder's files), makes
// the program, opens the drawings named on the command line and runs it.
int ProgramMain(int argc, char** argv);

}  // namespace vellisk::ui
