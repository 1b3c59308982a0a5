#pragma once
// What the control panel's three parts (the link pump, manual control and the display) share:
// the program's machine context, settings, command layer and links, the window, job control's
// commands, the dialogs the panel opens, the panel's timer, and the one question asked before
// the panel talks to the machine on the operator's behalf. The control panel owns it; each
// part holds a reference.
#include <chrono>
#include <functional>
#include <optional>

#include "machine_link/command_layer.h"
#include "machine_link/machine_context.h"
#include "machine_operation/job_panel.h"
#include "machine_operation/panel_view.h"
#include "model/lang_texts.h"
#include "settings/start_height.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/scoped_flag.h"
#include "machine_operation/job_session.h"

namespace vellisk {

class LptTransport;
class TfUsb;
class TfEthernet;
class TTransArm;
class Settings;

// The links the program has; any may be missing (null).
struct PanelLinks {
    LptTransport* lpt = nullptr;
    TfUsb* usb = nullptr;  // null when the program runs without USB ("95")
    TfEthernet* eth = nullptr;
};

// The active drawing as project zero's checks need it.
struct PanelDrawing {
    int kind = 1;                  // project kind (drawing units)
    double width = 0, height = 0;  // in drawing units
};

// Dialogs and other windows the panel opens; unset ones do nothing.
struct PanelHooks {
    // The base points dialog: true on OK with the project zero chosen, in mm.
    std::function<bool(double& xMm, double& yMm)> basePoints;
    std::function<std::optional<PanelDrawing>()> activeDrawing;
    std::function<void()> moveDialog;
    std::function<void()> outputsDialog;
    std::function<void()> toolLengthDialog;
    std::function<void()> loadInverter;
};

struct PanelShared {
    // Longest wait for the controller to become idle (or to stop its job) before an action.
    static constexpr std::chrono::seconds kStatusWaitLimit{10};

    PanelShared(MachineContext& c, const ProgramEnvironment& e, const StartHeight& h, Settings& s, CommandLayer& l,
                PanelLinks k, TTransArm& t, Notifier& n, Clock& clk)
        : ctx(c),
          env(e),
          startHeight(h),
          settings(s),
          layer(l),
          links(k),
          streamer(t),
          notifier(n),
          clock(clk),
          view(&nullView) {}
    PanelShared(const PanelShared&) = delete;
    PanelShared& operator=(const PanelShared&) = delete;

    MachineContext& ctx;
    const ProgramEnvironment& env;
    const StartHeight& startHeight;  // the height a held job is lifted to and goes back from
    Settings& settings;
    CommandLayer& layer;
    PanelLinks links;
    TTransArm& streamer;
    Notifier& notifier;
    Clock& clock;
    PanelView* view;
    NullPanelView nullView;
    // Job control: its session and the commands behind the machine's keys (given before the
    // panel is used, see ControlPanel::SetJobCommands).
    PanelJobCommands* jobs = nullptr;
    PanelHooks hooks;
    // STOP was pressed: the next status refresh holds a job that runs from the machine's memory.
    bool stopRequest = false;
    // The panel's timer: whether it runs and how often (the window's timer follows).
    bool timerOn = false;
    int interval = 100;  // the pump's normal interval

    bool UsbPresent();
    bool TcpConnected() const;
    JobSession& Session() { return jobs->Session(); }
    // The session's state, after job control let go of a held job whose connection went.
    JobState JobStateNow() { return jobs->State(); }
    // Whether an action of the panel may talk to the machine now.
    bool LinkFree() {
        (void)JobStateNow();
        return Session().Allows(JobRequest::PanelAction);
    }
    // An action of the panel takes the session for its length; one that got nothing (false)
    // does not talk to the machine, and the status bar says why.
    JobSession::Lease TakeLink(JobRequest request = JobRequest::PanelAction);
    // The status bar's word for a refused request.
    void Refused(JobRequest request);

    void SetInterval(int ms);
    void StopTimer();
    void StartTimer();

    // ReadStatus; false (after the message "No communication" with the caption) when the
    // parallel port's reply did not come in time.
    bool LinkAnswers(TextId caption);
    // ReadStatus until the bits are clear or the controller stops answering; false (after the
    // message with the caption) when it keeps them set past kStatusWaitLimit, and false (after
    // "Y") when the operator's STOP or the machine's STOP key ends the wait.
    bool WaitForStatusClear(std::uint16_t bits, TextId caption);
};

}  // namespace vellisk
