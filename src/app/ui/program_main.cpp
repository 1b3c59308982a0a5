#include "app/ui/program_main.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "app/about_texts.h"
#include "app/command_line.h"
#include "app/job_control.h"
#include "app/shutdown_rules.h"
#include "app/ui/about_box.h"
#include "app/ui/application.h"
#include "app/ui/frame_notifier.h"
#include "app/ui/machine_wait.h"
#include "app/ui/main_form.h"
#include "app/ui/mdi_drawing_child.h"
#include "app/ui/project_child.h"
#include "app/ui/qt_dispatcher.h"
#include "drawing_window/ui/hatching_form.h"
#include "drawing_window/ui/info_form.h"
#include "drawing_window/ui/layers_form.h"
#include "drawing_window/ui/tmdichild.h"
#include "drawing_window/project.h"
#include "app/job_drawing.h"
#include "machine_link/command_layer.h"
#include "machine_link/inverter.h"
#include "machine_link/ethernet_link.h"
#include "machine_link/lpt_transfer.h"
#include "machine_link/lpt_transport.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "machine_link/ui/transmisja_dialog.h"
#include "machine_link/usb_link.h"
#include "machine_operation/bmp_thread.h"
#include "machine_operation/control_panel.h"
#include "machine_operation/ui/base_points_form.h"
#include "machine_operation/ui/move_form.h"
#include "machine_operation/ui/outputs_form.h"
#include "machine_operation/ui/tool_length_form.h"
#include "machine_operation/ui/tster.h"
#include "model/lang_texts.h"
#include "platform/end_signals.h"
#include "platform/gui_notifier.h"
#include "platform/os_info.h"
#include "platform/libusb_hid_backend.h"
#include "platform/program_dir.h"
#include "settings/config_dialog.h"
#include "settings/settings.h"
#include "settings/ui/dlgkonfig.h"

namespace vellisk::ui {

namespace {

// A port number from the environment (a controller that listens elsewhere than the machine's
// own ports, such as the simulated controller), or `fallback`.
std::uint16_t PortFromEnvironment(const char* name, std::uint16_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return (*end == '\0' && n > 0 && n < 65536) ? static_cast<std::uint16_t>(n) : fallback;
}

}  // namespace

// What job control needs of the program: the active drawing, the file name last opened, the USB
// machine, and the parallel-port transfer shown modally.
class Program::Host : public JobHost {
public:
    explicit Host(Program& p) : p_(p) {}
    JobDrawing* ActiveDrawing() override {
        DrawingChild* d = p_.main_->ActiveDrawing();
        return d ? d->Job() : nullptr;
    }
    std::string OpenFileName() override { return p_.main_->OpenFileName().toStdString(); }
    int RunTransfer() override {
        TransmisjaDialog dlg(*p_.transfer_, p_.env_, p_.main_.get());
        return dlg.exec();
    }

private:
    Program& p_;
};

// What the main frame runs of the program: the drawing windows, job control's commands, the
// control panel and the dialogs of the active drawing, and the state its close query looks at.
class Program::Commands : public FrameCommands {
public:
    explicit Commands(Program& p) : p_(p) {}

    std::unique_ptr<DrawingChild> CreateDrawing(int kind) override {
        ConfigDialog* config = p_.config_.get();
        if (kind == KindBitmap)
            return std::make_unique<ProjectChild>(kind, config->settings(), p_.env_, *p_.notifier_, config);
        auto child = std::make_unique<MdiDrawingChild>(kind, config->settings(), *p_.ctx_, p_.env_, p_.startHeight_,
                                                       *p_.notifier_, [this] { return p_.main_->View(); });
        // The window's layers and information commands (its popup menu and the frame's items).
        if (QPointer<TMDIChild> w = child->Window()) {
            Program& p = p_;
            w->ShowLayersDialog = [&p, w] {
                return w && ShowLayersDialog(w->project(), p.config_->settings(), *p.ctx_, p.env_, *p.notifier_,
                                             p.main_.get());
            };
            w->ShowInfo = [&p, w] {
                if (!w) return;
                auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
                ShowInfoForm(w->project(), p.config_->settings(), p.env_,
                             sub ? sub->property("fileName").toString().toStdString() : std::string(),
                             p.config_->Caption(), p.main_.get());
            };
        }
        return child;
    }

    void Start1Click() override { Job(&JobControl::Start1Click); }
    void Kontynuacja1Click() override { Job(&JobControl::Kontynuacja1Click); }
    void Powtrz1Click() override { Job(&JobControl::Powtrz1Click); }
    void Wstrzymaj1Click() override { Job(&JobControl::Wstrzymaj1Click); }
    void Tnijwybran1Click() override { Job(&JobControl::Tnijwybran1Click); }
    void Startodwybranej1Click() override { Job(&JobControl::Startodwybranej1Click); }
    void WypalBMP1Click() override { Job(&JobControl::WypalBMP1Click); }

    void ShowPanel() override {
        Tster& panel = *p_.panelForm_;
        if (!panel.isVisible() && !p_.panel_->OpenAllowed()) return;
        // The first time, the panel stands at the frame's right edge below its tool bar, clear of
        // the status bar (which says how a job stands); later it opens where the operator left it.
        if (!p_.panelPlaced_) {
            const QRect area = p_.main_->geometry();
            const int bottom = area.bottom() - p_.main_->statusBar()->height();
            const int x = std::max(area.left(), area.right() - panel.width() - 8);
            const int y = std::max(area.top(), std::min(area.top() + 80, bottom - panel.height()));
            panel.move(x, y);
            p_.panelPlaced_ = true;
        }
        p_.panelForm_->show();
        p_.panelForm_->raise();
        p_.panelForm_->activateWindow();
    }
    void ShowAbout() override { p_.about_->exec(); }
    // Information, layers and hatching of the active drawing window.
    void ShowInfo() override {
        if (TMDIChild* w = ActiveWindow(); w && w->ShowInfo) w->ShowInfo();
    }
    void ShowLayers() override {
        if (TMDIChild* w = ActiveWindow()) w->pmWarstwy()->trigger();
    }
    bool ShowHatching() override {
        TMDIChild* w = ActiveWindow();
        return w && ShowHatchingDialog(w->project(), p_.config_->settings(), p_.env_, p_.hatchChoices_, *p_.notifier_,
                                       p_.main_.get());
    }

    CloseState CloseStateNow() override { return {JobStateNow(), p_.ctx_->ArmLink}; }
    void StopStream() override {
        if (p_.streamer_->Streaming()) p_.streamer_->stop();
    }
    JobState JobStateNow() override { return p_.jobs_ ? p_.jobs_->State() : JobState::Idle; }
    JobSession* Session() override { return p_.jobs_ ? &p_.jobs_->Session() : nullptr; }
    bool DrawingMayClose(DrawingChild* d) override {
        return !p_.jobs_ || !d || !d->Job() || p_.jobs_->DrawingMayClose(d->Job());
    }
    void EndBurn() override {
        if (p_.jobs_) p_.jobs_->Shutdown();
    }
    void DrawingClosing(DrawingChild* d) override {
        if (p_.jobs_ && d && d->Job()) p_.jobs_->DrawingClosing(d->Job());
    }

private:
    void Job(void (JobControl::*command)()) {
        if (p_.jobs_) (p_.jobs_.get()->*command)();
    }
    TMDIChild* ActiveWindow() {
        auto* d = dynamic_cast<MdiDrawingChild*>(p_.main_->ActiveDrawing());
        return d ? d->Window() : nullptr;
    }

    Program& p_;
};

Program::Program(std::vector<std::string> argv, std::optional<InstanceLock> folder)
    : argv_(std::move(argv)), folderLock_(std::move(folder)) {
    const std::vector<std::string> params(argv_.size() > 1 ? argv_.begin() + 1 : argv_.end(), argv_.end());
    ctx_ = std::make_unique<MachineContext>();
    env_.Lang = DetectLanguage(params);
    settings_ = std::make_unique<Settings>();
    notifier_ = std::make_unique<FrameNotifier>();
    dispatcher_ = std::make_unique<QtDispatcher>();
    threadNotifier_ = std::make_unique<GuiThreadNotifier>(*notifier_, *dispatcher_);
    Notifier& notifier = *threadNotifier_;
    layer_ = std::make_unique<CommandLayer>(*ctx_, env_, notifier);

    // 1. The main frame; the program folder is known from here on.
    env_.ProgramDir = ResolveProgramDir();
    if (!folderLock_) {
        std::string why;
        (void)InstanceLock::Take(env_.ProgramDir, &folderLock_, &why);
    }
    main_ = std::make_unique<TMainForm>(*ctx_, env_, startHeight_, notifier);
    notifier_->SetStatusBar(main_->statusBar());

    // 2. The USB link, unless "95" is the first or second parameter; a failure to make it
    //    leaves the program without USB.
    if (UsbLinkWanted(argv_)) {
        try {
            hid_ = std::make_unique<LibusbHidBackend>();
            usb_ = std::make_unique<TfUsb>(*ctx_, *hid_, notifier);
            layer_->SetUsb(usb_.get());
        } catch (...) {
            usb_.reset();
            hid_.reset();
        }
    }

    // The parallel port (when the machine has one here) and the Ethernet link. The Ethernet
    // link's address is the configuration's; it is taken up again once the configuration is
    // read, and nothing connects before the panel's timer runs.
    lpt_ = LptTransport::Open();
    layer_->SetParallelPort(lpt_.get());
    ethernet_ = std::make_unique<TfEthernet>(*ctx_, env_, notifier);
    ethernet_->SetPorts(PortFromEnvironment("VELLISK_COMMAND_PORT", TfEthernet::kCommandPort),
                        PortFromEnvironment("VELLISK_IDENTITY_PORT", TfEthernet::kIdentityPort));
    layer_->SetEthernet(ethernet_.get());
    streamer_ = std::make_unique<TTransArm>(*ctx_, env_, *layer_, notifier);
    transfer_ = std::make_unique<Ttransmisja>(*ctx_, env_, *layer_, notifier);
    host_ = std::make_unique<Host>(*this);

    // 3. The control panel: it decides the link, starts the Ethernet watch and asks the
    //    machine who it is.
    panel_ = std::make_unique<ControlPanel>(*ctx_, env_, startHeight_, *settings_, *layer_,
                                            PanelLinks{lpt_.get(), usb_.get(), ethernet_.get()}, *streamer_, notifier);
    // Job control's session is the panel's from its start on.
    WireJobControl();
    panelForm_ = std::make_unique<Tster>(*panel_, env_, ParamPresent(params, "touchPanel"), main_.get());
    PanelStartup startup;
    startup.osIsNT = OsVersionText().NoParallelPort;
    panel_->FormCreate(startup);

    // 4. The configuration: "Quarnell.cfg", the current settings file and "DADudavu.txt".
    config_ = std::make_unique<ConfigDialog>(*settings_, *ctx_, env_, startHeight_, *notifier_);
    config_->CommandLine = params;
    config_->Create();
    configForm_ = std::make_unique<TDlgkonfig>(*config_, main_.get());
    configForm_->UsbPresent = [this] { return usb_ && usb_->DranholtFrezExist(); };
    configForm_->SendCommand = [this](const std::vector<std::uint8_t>& c) {
        // The address goes to the machine only while no job runs, is held or has the link: the
        // new address restarts the Ethernet link the job may be using.
        if (jobs_ && jobs_->State() != JobState::Idle) {
            notifier_->Message(env_.Text(TextId::IpRefusedWhileJob), MessageKind::Error, Buttons::Ok, "IP");
            return false;
        }
        // Held while the address goes out (idle: the session is free).
        const JobSession::Lease lease = jobs_ ? jobs_->Session().Take(JobRequest::MachineDialog) : JobSession::Lease();
        return layer_->SendOrSay(std::string_view(reinterpret_cast<const char*>(c.data()), c.size()), "IP");
    };
    configForm_->RestartEthernet = [this] { ethernet_->restart(); };
    main_->SetConfig(config_.get(), configForm_.get());
    commands_ = std::make_unique<Commands>(*this);
    main_->SetCommands(commands_.get());

    // 5. The Ethernet link to the address the configuration set, the tool-length dialog, the
    //    outputs dialog. (The edit fields open the shared keypad themselves.)
    ethernet_->restart();
    toolLength_ = std::make_unique<TdlugoscForm>(*layer_, env_, *settings_, panel_.get(), main_.get());
    outputs_ = std::make_unique<TWyjsciaForm>(*layer_, env_, main_.get());

    // 6. The application's title.
    QApplication::setApplicationName("Vellisk");

    // 7. The About box and the other dialogs, none shown.
    about_ = std::make_unique<TAboutBox>(
        *ctx_, env_, [this] { return aboutReader_ && aboutReader_->Read(); }, main_.get());
    move_ = std::make_unique<Tprzesun>(*layer_, env_, *settings_, panel_.get(), main_.get());
    basePoints_ = std::make_unique<TPunkty_bazowe>(*layer_, env_, main_.get());

    WirePanelHooks();
    aboutReader_ = std::make_unique<AboutMachineReader>(*layer_, jobs_.get());
    // A wait for the machine on the GUI thread (a go-to of START, homing, hold, a spin-up) keeps
    // the windows painting and lets STOP through, nothing else; the job session refuses what
    // its state does not allow behind it.
    waitGate_ = std::make_unique<MachineWaitGate>(*layer_, main_->statusBar(),
                                                  QString::fromStdString(env_.Text(TextId::SessionMachineMoves)));
    MachineWaitGate::MarkStop(main_->Button(FrameButton::Stop));
    MachineWaitGate::MarkStop(panelForm_->findChild<QWidget*>("kstop"));
    waitGate_->SetReleaseListener([this](QEvent* e) { panelForm_->ReleaseInWait(e); });
    layer_->SetKeepAlive([this] { waitGate_->KeepAlive(); });
    WatchEndSignals();
}

void Program::WatchEndSignals() {
    endSignals_ = std::make_unique<EndSignals>();
    if (endSignals_->ReadFd() < 0) return;
    endSignalWatch_ = std::make_unique<QSocketNotifier>(endSignals_->ReadFd(), QSocketNotifier::Read);
    QObject::connect(endSignalWatch_.get(), &QSocketNotifier::activated, [this] {
        if (const int sig = endSignals_->Take()) EndSignalTaken(sig);
    });
}

namespace {

// Signals this close behind the first are the same request (a service manager sends SIGTERM and
// SIGHUP one after the other).
constexpr auto kSameEndRequest = std::chrono::milliseconds(1000);
// The time the machine has to take the end's hold (the controller takes up what is still on its
// way first) before a further signal may force the exit.
constexpr auto kEndTakeLimit = std::chrono::seconds(3);
constexpr auto kEndHoldTime = std::chrono::seconds(15);

}  // namespace

void Program::EndSignalTaken(int sig) {
    if (!ending_) {
        endAsked_ = std::chrono::steady_clock::now();
        EndAsAsked();
        return;
    }
    if (std::chrono::steady_clock::now() - endAsked_ < kSameEndRequest) return;
    furtherSignal_ = sig;
    if (mayForce_) EndMayBeForced();
}

void Program::EndMayBeForced() {
    mayForce_ = true;
    if (endSignals_) endSignals_->ForceFromNow();
    if (furtherSignal_ != 0) _exit(128 + furtherSignal_);
}

void Program::EndAsAsked() {
    if (ending_) return;
    ending_ = true;
    if (endAsked_ == std::chrono::steady_clock::time_point{}) endAsked_ = std::chrono::steady_clock::now();
    // Nothing more of a job is fed, and nothing polls: the end's hold has the link to itself.
    panel_->StopTimer();
    // What was running when the end came sends nothing more once its box or wait gives way; the
    // end's own hold and a burn's end sequence go out.
    layer_->EndCommands([this] {
        const JobState s = jobs_ ? jobs_->Session().State() : JobState::Idle;
        return s == JobState::JobCommand || s == JobState::PanelAction || s == JobState::ParallelTransfer;
    });
    QTimer::singleShot(kEndHoldTime, main_.get(), [this] { EndMayBeForced(); });
    // A wait for the machine that runs now (a go-to, homing, a spin-up) ends as STOP ends it.
    // Hold's are let run: Hold parks the machine, which is what the end does with a job.
    if (!Holding()) layer_->EndWaits();
    // Every message box and modal dialog runs a loop of its own: each gives way (as Escape
    // would), also one that the end itself brings up, and the close follows once their loops
    // have returned.
    auto giveWay = [] {
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    };
    giveWay();
    auto* boxes = new QTimer(main_.get());
    QObject::connect(boxes, &QTimer::timeout, boxes, giveWay);
    boxes->start(50);
    QTimer::singleShot(0, main_.get(), [this] { CloseWhenCommandsDone(); });
}

bool Program::Holding() const { return jobs_ && jobs_->State() == JobState::Holding; }

void Program::CloseWhenCommandsDone() {
    // A drawing that loads stops first (nothing of it is kept). A job command waiting for the
    // machine (a go-to, the preamble) ends within its time limit: the machine is not left half
    // told.
    if (main_->Loading()) main_->StopLoad();
    if ((jobs_ && jobs_->CommandRunning()) || QApplication::activeModalWidget() || main_->Loading()) {
        if (!Holding()) layer_->EndWaits();
        QTimer::singleShot(100, main_.get(), [this] { CloseWhenCommandsDone(); });
        return;
    }
    // A streaming job is held as Hold holds it: the controller stops, the tool goes up and the
    // spindle stops. A burn is ended by the close (its end sequence goes to the machine there).
    if (!parked_) {
        parked_ = true;
        if (jobs_) jobs_->ParkBeforeEnd(kEndTakeLimit);
        const auto since = std::chrono::steady_clock::now() - endAsked_;
        const auto wait = since < kSameEndRequest ? kSameEndRequest - since : std::chrono::steady_clock::duration{};
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(wait), main_.get(),
                           [this] { EndMayBeForced(); });
    }
    // A job that could not be held (the link is gone) does not keep the program: its stream ends.
    if (streamer_->Streaming() && (!jobs_ || jobs_->State() != JobState::Held)) streamer_->stop();
    if (!main_->close()) QTimer::singleShot(100, main_.get(), [this] { CloseWhenCommandsDone(); });
}

void Program::WireJobControl() {
    jobs_ = std::make_unique<JobControl>(*ctx_, env_, startHeight_, *settings_, *layer_, *threadNotifier_, *streamer_,
                                         *transfer_, *panel_, *host_, dispatcher_.get());
    panel_->SetJobCommands(*jobs_);
    // The menu's job items follow the session.
    jobs_->Session().onChange = [this](JobState) {
        if (main_) main_->UpdateJobItems();
    };
}

void Program::WirePanelHooks() {
    PanelHooks h;
    h.basePoints = [this](double& x, double& y) {
        if (basePoints_->exec() != QDialog::Accepted) return false;
        x = basePoints_->X();
        y = basePoints_->Y();
        return true;
    };
    h.activeDrawing = [this]() -> std::optional<PanelDrawing> {
        DrawingChild* d = main_->ActiveDrawing();
        if (!d || !d->Job()) return std::nullopt;
        return PanelDrawing{d->Job()->Kind(), d->Job()->Width(), d->Job()->Height()};
    };
    h.moveDialog = [this] { move_->exec(); };
    h.outputsDialog = [this] { outputs_->exec(); };
    h.toolLengthDialog = [this] { toolLength_->exec(); };
    h.loadInverter = [this] { LoadInverterParameters(*layer_, env_); };
    panel_->SetHooks(std::move(h));
}

Program::~Program() {
    endSignalWatch_.reset();
    // Job control first (it ends and joins a burn), then the windows (they use the links and the
    // settings), then the links.
    main_->SetCommands(nullptr);
    layer_->SetKeepAlive(nullptr);
    waitGate_.reset();
    if (jobs_) jobs_->Session().onChange = nullptr;
    aboutReader_.reset();
    jobs_.reset();
    basePoints_.reset();
    move_.reset();
    about_.reset();
    outputs_.reset();
    toolLength_.reset();
    panelForm_.reset();
    panel_.reset();
    configForm_.reset();
    main_.reset();
    layer_->SetEthernet(nullptr);
    layer_->SetUsb(nullptr);
    layer_->SetParallelPort(nullptr);
    transfer_.reset();
    streamer_.reset();
    ethernet_.reset();
    lpt_.reset();
    usb_.reset();
    hid_.reset();
}

int Program::Run() {
    main_->show();
    panel_->StartTimer();
    QApplication::exec();
    panel_->StopTimer();
    // The state of this run; a failure to write it was reported by the configuration and the
    // program still ends normally.
    if (!config_->SaveGlobal()) std::cerr << "Vellisk: " << env_.Text(TextId::GlobalStateNotSaved) << "\n";
    return 0;
}

namespace {

// A second program on a folder in use: the operator reads why it ends, on stderr and, on a
// desktop, in a message box.
void ReportFolderInUse(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    ProgramEnvironment env;
    const std::vector<std::string> params(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    env.Lang = DetectLanguage(params);
    const std::string text =
        env.Text(TextId::FolderInUse) + "\n" + dir.string() + "\n" + env.Text(TextId::FolderInUseEnds);
    std::cerr << "Vellisk: " << text << "\n";
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
        QMessageBox::critical(nullptr, "Vellisk", QString::fromStdString(text));
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    Application app(argc, argv);
    // The folder is taken before anything reads its files or opens the machine's link.
    const std::filesystem::path dir = ResolveProgramDir();
    std::optional<InstanceLock> folder;
    std::string why;
    if (InstanceLock::Take(dir, &folder, &why) == InstanceLock::Result::InUse) {
        ReportFolderInUse(args, dir);
        return 1;
    }
    Program program(args, std::move(folder));
    // The window is there before a drawing named here loads (a long load shows its progress).
    program.MainForm().show();
    // The drawings named, as the framework left the command line: one that cannot be opened is told.
    for (const std::string& name : DrawingArguments(std::vector<std::string>(argv, argv + argc)))
        program.MainForm().OpenDrawing(QString::fromLocal8Bit(name.c_str()));
    return program.Run();
}

}  // namespace vellisk::ui
