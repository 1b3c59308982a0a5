// The link questions, the timer and the waits that the control panel's parts share.
#include "machine_operation/panel_shared.h"

#include "machine_link/ethernet_link.h"
#include "machine_link/usb_link.h"

namespace vellisk {

using namespace std::chrono_literals;

bool PanelShared::UsbPresent() { return links.usb && links.usb->DranholtFrezExist(); }

bool PanelShared::TcpConnected() const { return links.eth && links.eth->Connected(); }

JobSession::Lease PanelShared::TakeLink(JobRequest request) {
    (void)JobStateNow();  // a hold whose connection went is let go first
    JobSession::Lease lease = Session().Take(request);
    if (!lease) Refused(request);
    return lease;
}

void PanelShared::Refused(JobRequest request) {
    (void)JobStateNow();  // a hold whose connection went is let go first
    notifier.Status(env.Text(RefusalText(Session().RefusalFor(request))));
}

void PanelShared::SetInterval(int ms) {
    if (interval == ms) return;
    interval = ms;
    view->TimerChanged(timerOn, interval);
}

void PanelShared::StopTimer() {
    timerOn = false;
    view->TimerChanged(timerOn, interval);
}

void PanelShared::StartTimer() {
    timerOn = true;
    view->TimerChanged(timerOn, interval);
}

bool PanelShared::LinkAnswers(TextId caption) {
    if (layer.ReadStatus() || !layer.TimedOut()) return true;
    notifier.Message(env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok, env.Text(caption));
    return false;
}

bool PanelShared::WaitForStatusClear(std::uint16_t bits, TextId caption) {
    // A controller that keeps answering with the bits set for this long is taken as not
    // responding to the operator: the panel must not stand still for ever.
    Stopwatch limit(clock, kStatusWaitLimit);
    // The machine's STOP key counts when it is pressed during the wait: a request still reported
    // from before (the hold it started waits here) does not end it.
    bool stopKeyClear = false;
    while (layer.ReadStatus() && (ctx.PlotState.Status & bits)) {
        const bool stopKey = (ctx.PlotState.RawStatus & kRawPauseRequested) != 0;
        if (!stopKey) stopKeyClear = true;
        if (limit.Expired()) {
            notifier.Message(env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok, env.Text(caption));
            return false;
        }
        // The operator's STOP (on the GUI thread, where the window lives on meanwhile) ends the
        // wait, and the machine stops where it is; a "Y" that did not arrive has been reported.
        const bool paused = layer.Pause(1ms).kind == WaitResult::Stopped;
        if ((stopKey && stopKeyClear) || paused) {
            (void)layer.StopMotion();
            return false;
        }
    }
    return true;
}

}  // namespace vellisk
