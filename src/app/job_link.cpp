// What job control does about the connection to the controller: a job lives on the connection it
// was streamed or held on, a held job whose connection went is over, and a streaming job is held
// before the program ends.
#include "app/job_control.h"
#include "machine_link/command_layer.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "model/lang_texts.h"
#include "platform/notifier.h"

namespace vellisk {

using namespace std::chrono_literals;

std::optional<LinkConnection> JobControl::PinnedConnection() const {
    switch (session_.State()) {
        case JobState::Streaming:
        case JobState::Holding:
        case JobState::Held:
        case JobState::Continuing: return jobConnection_;
        default: return std::nullopt;
    }
}

void JobControl::FollowLink() {
    const JobState s = session_.State();
    if (s != JobState::Held && s != JobState::Holding && s != JobState::Continuing) return;
    // The controller on another connection (restarted, replaced, or none at all) does not hold
    // the job: its links do not say which job a controller holds, so only the connection tells.
    if (!jobConnection_ || layer_.Connection() == *jobConnection_) return;
    // The operator is told once the job is over (the session's change may run the menu's
    // update, which looks at the session again).
    heldLostUntold_ = false;
    session_.HeldJobLost();
    // The rest of the job never goes out: the controller has not got its start.
    if (streamer_.Streaming()) streamer_.stop();
    heldLostUntold_ = true;
}

void JobControl::FollowConnection() {
    FollowLink();
    if (!CommandRunning()) TellHeldLost();
}

JobState JobControl::State() {
    FollowConnection();
    return session_.State();
}

void JobControl::TellHeldLost() {
    if (!heldLostUntold_) return;
    heldLostUntold_ = false;
    const std::string text = env_.Text(TextId::HeldJobLost);
    notifier_.Status(text);
    notifier_.Message(text, MessageKind::Error);
}

bool JobControl::WaitForJobRunning(Clock::Duration limit) {
    Stopwatch waited(layer_.GetClock(), limit);
    for (;;) {
        if (layer_.PollStatus() && (ctx_.PlotState.Status & kStatusRunningFromMemory)) return true;
        if (waited.Expired()) return false;
        layer_.GetClock().Sleep(10ms);
        layer_.KeepAlive();
    }
}

void JobControl::ParkBeforeEnd(Clock::Duration takeLimit) {
    FollowConnection();
    if (session_.State() != JobState::Streaming || !ctx_.ArmLink) return;
    // The controller runs what it has taken; what is still on its way (the "G" of the 17th
    // command among it) comes before the hold's "Q" all the same. Until the controller says it
    // runs the job, a hold would find nothing to stop.
    const bool started = streamer_.CommandsSent() >= TTransArm::kStartAfterCommands;
    if (started) (void)WaitForJobRunning(takeLimit);
    Wstrzymaj1Click();
    if (session_.State() == JobState::Held) return;
    // Not held (the controller never said it runs the job, or the hold could not park it): the
    // controller is told to stop whatever it has, and the stream ends.
    if (session_.State() == JobState::Streaming && streamer_.CommandsSent() > 0 && layer_.SendCommand("Q") == kLinkOk)
        (void)layer_.WaitWhileBusy({}, takeLimit);
    if (streamer_.Streaming()) streamer_.stop();
}

}  // namespace vellisk
