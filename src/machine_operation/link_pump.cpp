// The panel's timer event and status refresh: the links' main-thread work, the streamer's feed,
// the machine's keys, the loss of the link, and the status poll that the display shows.
#include "machine_operation/link_pump.h"

#include "machine_link/ethernet_link.h"
#include "machine_link/ethernet_watch.h"
#include "machine_link/machine_model_key.h"
#include "machine_link/trans_arm.h"
#include "machine_link/usb_link.h"
#include "platform/whole_file.h"
#include "settings/settings.h"

namespace vellisk {

LinkPump::LinkPump(PanelShared& shared, PanelDisplay& display, ManualControl& manual)
    : s_(shared), display_(display), manual_(manual) {
    if (s_.links.eth) ethernetWatch_ = std::make_unique<tEthernetCzuwanie>(*s_.links.eth);
}

LinkPump::~LinkPump() {
    s_.timerOn = false;
    // Stops and joins the watch thread (its connect is bounded by the link's time limit).
    ethernetWatch_.reset();
}

void LinkPump::Timer1Timer() {
    // A message box or a wait for the machine inside the event runs the event loop, where the
    // timer fires again: the second event does nothing, so boxes never stack up.
    const ScopedFlag inside(inTimer_);
    if (!inside) return;
    // What the links keep for the main thread: Ethernet connects and texts, USB plug and unplug.
    if (s_.links.eth) {
        if (s_.settings.Flag(setting::EthernetConnection) && !s_.links.eth->Connected() && ethernetWatch_)
            ethernetWatch_->Resume();
        s_.links.eth->DeliverPending();
    }
    if (s_.links.usb) s_.links.usb->CheckDeviceChanges();
    if (!s_.streamer.Streaming() && LinkFreeForGui(s_.JobStateNow())) IdentifyMachine(false);

    // A job command or a panel action that waits for the machine, the parallel-port transfer
    // and the unpaused burn have the link; the streamer is fed only while the stream is what
    // runs (never while the burn has the link, a job is held or a command waits). A held job's
    // stream stays open but is not fed: the machine is polled as an idle one is.
    const JobState state = s_.JobStateNow();
    s_.SetInterval(Feeds(state) || s_.view->IsActive() ? kIntervalFast : kIntervalNormal);
    if (Feeds(state)) {
        ++streamerTicks_;
        s_.streamer.Tick();
    }
    if (tickDivider_ == 0 && PumpMayRefresh(state)) Tick();
    tickDivider_ = Feeds(s_.JobStateNow()) ? (tickDivider_ + 1) % 5 : 0;
}

bool LinkPump::Feeds(JobState state) const { return StreamerMayTick(state) && s_.streamer.Streaming(); }

void LinkPump::IdentifyMachine(bool askAgain) {
    MachineContext& ctx = s_.ctx;
    if (!ctx.ArmLink || !(s_.UsbPresent() || s_.TcpConnected())) {
        identified_ = asked_ = false;
        return;
    }
    // A reconnect between two timer events is not seen as a lost link; the identity the link
    // delivered on connecting names another model than the one in force: it is asked again.
    if (identified_ && !modelInForce_.empty() && ctx.PlotState.Model != modelInForce_) identified_ = asked_ = false;
    // A read that failed on a connection that stays up (a reconnect between two timer events
    // is not seen as a lost link) is tried again a little later, not every tick.
    if (!identified_ && asked_ && askAgainIn_ > 0 && --askAgainIn_ == 0) asked_ = false;
    if (identified_ || (asked_ && !askAgain)) return;
    asked_ = true;
    if (s_.layer.ReadMachineInfo())
        TakeIdentity();
    else
        askAgainIn_ = kIdentifyRetryTicks;
}

void LinkPump::TakeIdentity() {
    identified_ = true;
    const std::string before = modelInForce_;
    const std::string beforeKey = modelKeyInForce_;
    manual_.SelectModel();
    NoteModelInForce();
    if (KeptMachineType() != s_.ctx.PlotState.Model) KeepMachineType();
    if (!beforeKey.empty() && beforeKey != modelKeyInForce_) ModelChanged(before);
}

void LinkPump::NoteModelInForce() {
    modelInForce_ = s_.ctx.PlotState.Model;
    modelKeyInForce_ = MachineModelKey(s_.ctx);
}

void LinkPump::ModelChanged(const std::string& before) {
    // What went to the previous machine is over: a stream it was fed is not fed to this one, and
    // a held job cannot be taken up here.
    if (s_.streamer.Streaming()) s_.streamer.stop();
    s_.jobs->MachineModelChanged();
    s_.notifier.Message(s_.env.Text(TextId::MachineModelChanged) + "\n" + s_.env.Text(TextId::MachineModelWas) + " " +
                            before + "\n" + s_.env.Text(TextId::MachineModelNow) + " " + s_.ctx.PlotState.Model,
                        MessageKind::Warning);
}

std::filesystem::path LinkPump::MachineTypeFile() const { return s_.env.ProgramDir / "typ.txt"; }

std::optional<std::string> LinkPump::KeptMachineType() const {
    std::string text;
    if (!ReadWholeFile(MachineTypeFile(), &text)) return std::nullopt;
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

void LinkPump::KeepMachineType() {
    const auto typ = MachineTypeFile();
    std::string why;
    if (!WriteWholeFile(typ, s_.ctx.PlotState.Model, &why))
        s_.notifier.Message(s_.env.Text(TextId::CannotOpenFile) + " " + typ.string() + "\n" + why, MessageKind::Error);
}

void LinkPump::MachineKeys() {
    MachineContext& ctx = s_.ctx;
    // The keys of every reply since the last time, each press taken once: acted on, or refused
    // there and then, never kept for later.
    std::uint8_t keys = ctx.PendingMachineKeys.exchange(0);
    // The first reply after the configuration or a load closed holds the presses made while it
    // was open that nobody read meanwhile (a load reads no status between some of its steps).
    constexpr auto asked = static_cast<std::uint8_t>(kMachineKeyStart | kMachineKeyContinue);
    // (One that is open again refuses them below with its own word.)
    if (std::exchange(keysOfOccupation_, false) && s_.Session().OccupiedBy() == Occupier::None && (keys & asked)) {
        const TextId key = (keys & kMachineKeyStart) ? TextId::MachineStartKey : TextId::MachineContinueKey;
        s_.notifier.Status(s_.env.Text(key) + ": " + s_.env.Text(RefusalText(s_.Session().LastLetGo())));
        keys &= static_cast<std::uint8_t>(~asked);
    }
    if (keys & kMachineKeyStart)
        MachineKey(JobRequest::Start, TextId::MachineStartKey, [&] { s_.jobs->Start1Click(); });
    if (keys & kMachineKeyStop) {
        s_.jobs->Wstrzymaj1Click();
        if (keys & kMachineKeyOverTorque)
            s_.notifier.Message(s_.env.Text(TextId::PanelOverTorque), MessageKind::Error, Buttons::Ok,
                                s_.env.Text(TextId::PanelStopCaption));
    }
    if (keys & kMachineKeyContinue)
        MachineKey(JobRequest::Continue, TextId::MachineContinueKey, [&] { s_.jobs->Kontynuacja1Click(); });
    // The replies that the commands just run read themselves still show the keys they answer;
    // those are not new presses.
    ctx.PendingMachineKeys.fetch_and(static_cast<std::uint8_t>(~keys));
    KeysWhileTaken(keys);
}

template <typename F>
void LinkPump::MachineKey(JobRequest request, TextId key, F run) {
    (void)s_.JobStateNow();  // a hold whose connection went is let go first
    const JobSession& session = s_.Session();
    // During a burn the START key does nothing: the burn would have to end first, and the burn
    // thread is waiting for this very refresh.
    if (session.Allows(request)) {
        run();
        return;
    }
    s_.notifier.Status(s_.env.Text(key) + ": " + s_.env.Text(RefusalText(session.RefusalFor(request))));
}

void LinkPump::KeysWhileTaken(std::uint8_t acted) {
    const JobSession& session = s_.Session();
    if (session.LetGoCount() == letGoSeen_) return;
    letGoSeen_ = session.LetGoCount();
    keysOfOccupation_ = session.LastLetGo() != Refusal::Busy;
    constexpr auto asked = static_cast<std::uint8_t>(kMachineKeyStart | kMachineKeyContinue);
    const auto keys = static_cast<std::uint8_t>(s_.ctx.PendingMachineKeys.fetch_and(static_cast<std::uint8_t>(~asked)) &
                                                asked & ~acted);
    if (!keys) return;
    const std::string why = s_.env.Text(RefusalText(session.LastLetGo()));
    const TextId key = (keys & kMachineKeyStart) ? TextId::MachineStartKey : TextId::MachineContinueKey;
    s_.notifier.Status(s_.env.Text(key) + ": " + why);
}

void LinkPump::Tick() {
    // A message box inside the refresh runs its own event loop, where the timer fires again.
    const ScopedFlag inside(inTick_);
    if (!inside) return;
    ++ticks_;
    MachineContext& ctx = s_.ctx;
    // Before this refresh reads the keys itself: those that others read while they had the
    // session.
    KeysWhileTaken(0);

    if (s_.stopRequest) {
        s_.stopRequest = false;
        const JobState state = s_.JobStateNow();
        if (state == JobState::Burning || state == JobState::BurnPausing) {
            // The bars come back with the status display once the burn has really paused.
            s_.jobs->Wstrzymaj1Click();
            return;
        }
        // A machine that does not answer runs no job that could be held.
        if (s_.layer.ReadStatus() && (ctx.PlotState.Status & kStatusRunningFromMemory)) {
            BusyCursor cursor(s_.notifier);
            s_.jobs->Wstrzymaj1Click();
        }
        KeysWhileTaken(0);
    }

    if (ctx.ArmLink) {
        if (s_.streamer.Feeding() && Feeds(s_.JobStateNow())) {
            // No status traffic between the streamer's slices; the keys of the replies it read
            // are taken all the same.
            if (s_.UsbPresent() || s_.TcpConnected()) MachineKeys();
            return;
        }
        display_.LinkCaption();
        s_.layer.PollStatus();
        if (s_.UsbPresent() || s_.TcpConnected()) {
            MachineKeys();
        } else {
            s_.SetInterval(kIntervalNoLink);
            if (s_.view->IsActive()) {
                s_.view->Close();
                s_.notifier.Status(s_.env.Text(TextId::PanelManualControl) + ": " +
                                   s_.env.Text(TextId::NoCommunication));
            }
        }
    }

    keysOfOccupation_ = false;
    if (s_.view->InputPending()) return;
    ShowStatus();
}

// After the link part of the refresh the state is read and shown (actual speed, speed caption
// and bar, power caption and bar, coordinates), and the controls are enabled as the machine's
// state allows.
void LinkPump::ShowStatus() {
    MachineContext& ctx = s_.ctx;
    const bool answered = s_.layer.PollStatus();
    if (s_.layer.TimedOut()) {
        if (ctx.ArmLink) s_.SetInterval(kIntervalIdleArm);
        s_.view->Close();
        return;
    }
    // A newer controller that gave no status this time: keep the last display rather than
    // show the zeros of a missing reply.
    if (!answered) return;
    // A reader that got no answer keeps the values read last; the display shows those.
    (void)s_.layer.ReadPosition();
    if (ctx.ArmLink) (void)s_.layer.ReadBase();
    (void)s_.layer.ReadSpeeds();
    (void)s_.layer.ReadToolState();

    display_.ShowActualSpeed();
    display_.ShowSpeedCaption();
    manual_.ShowSpeedBarFromStatus();
    manual_.ShowPowerFromStatus();
    display_.ShowCoordinates();
    display_.ShowJobEnd();

    // During a burn the controls follow the job state: they come back only once the burn has
    // paused (a burn asked to pause still sends the rest of its line).
    const PanelEnabling on = PanelEnablingIn(s_.JobStateNow(), (ctx.PlotState.Status & kStatusRunningFromMemory) != 0);
    display_.EnableFor(on);
    display_.ShowLinkErrors();
}

}  // namespace vellisk
