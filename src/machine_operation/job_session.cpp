// The session's rules and transitions.
#include "machine_operation/job_session.h"

namespace vellisk {

// The three states in which the burn thread owns the link. RefusalOf uses this to answer
// BurnHasMachine, and Take uses it to refuse Hold and Continue as link commands.
bool BurnState(JobState s) { return s == JobState::Burning || s == JobState::BurnPausing || s == JobState::BurnPaused; }

namespace {

// Maps each request to the state Take sets while its lease lasts. Every listed request lands in
// JobCommand, Holding, Continuing or PanelAction, so InLease is true right after Take. The
// fallback below the switch only covers a value outside the enum.
JobState RunningStateOf(JobRequest r) {
    switch (r) {
        case JobRequest::Start:
        case JobRequest::Repeat:
        case JobRequest::Selected:
        case JobRequest::Burn: return JobState::JobCommand;
        case JobRequest::Hold: return JobState::Holding;
        case JobRequest::Continue: return JobState::Continuing;
        case JobRequest::PanelAction:
        case JobRequest::SetZero:
        case JobRequest::MachineDialog:
        case JobRequest::PanelDialog: return JobState::PanelAction;
    }
    return JobState::PanelAction;
}

}  // namespace

// A pure table of the state alone; JobSession::Allows adds the occupation on top. For example,
// Hold in Held is not listed, so a second Hold on a held job is refused.
bool JobAllows(JobState s, JobRequest r) {
    using S = JobState;
    switch (r) {
        case JobRequest::Start:
        case JobRequest::Repeat:
        case JobRequest::Selected:
        // A new job replaces a held one; a streaming one is held first (the controller runs
        // it from its memory until then).
        case JobRequest::Burn: return s == S::Idle || s == S::Held;
        // During a burn Hold asks it to pause (once is enough).
        case JobRequest::Hold: return s == S::Idle || s == S::Streaming || s == S::Burning || s == S::BurnPausing;
        // Continue counts as allowed during a pausing or paused burn, but Take returns an empty
        // lease there; the burn resumes through BurnResumed instead.
        case JobRequest::Continue: return s == S::Held || s == S::BurnPausing || s == S::BurnPaused;
        case JobRequest::PanelAction: return s == S::Idle || s == S::Streaming || s == S::Held || s == S::BurnPaused;
        // A new zero under a held job or a paused burn would shift the rest of it.
        case JobRequest::SetZero:
        case JobRequest::MachineDialog: return s == S::Idle;
        // A dialog holds the session while it is open: never beside a stream, which it would
        // starve.
        case JobRequest::PanelDialog: return s == S::Idle || s == S::Held || s == S::BurnPaused;
    }
    return false;
}

// The burn check comes first, so Continue while Burning reads BurnHasMachine rather than
// NothingHeld. Continue in Idle gives NothingHeld, Start in Streaming gives Streaming, and Start
// in Holding falls through to Busy.
Refusal RefusalOf(JobState s, JobRequest r) {
    if (JobAllows(s, r)) return Refusal::None;
    if (BurnState(s)) return Refusal::BurnHasMachine;
    if (r == JobRequest::Continue && (s == JobState::Idle || s == JobState::Streaming)) return Refusal::NothingHeld;
    if (s == JobState::Streaming) return Refusal::Streaming;
    return Refusal::Busy;
}

// None and Busy both fall through to the busy word.
TextId RefusalText(Refusal r) {
    switch (r) {
        case Refusal::BurnHasMachine: return TextId::SessionBurnHasMachine;
        case Refusal::NothingHeld: return TextId::SessionNothingHeld;
        case Refusal::HeldJobLost: return TextId::HeldJobLost;
        case Refusal::Streaming: return TextId::SessionStreaming;
        case Refusal::Configuration: return TextId::SessionConfigurationOpen;
        case Refusal::Load: return TextId::SessionDrawingLoads;
        case Refusal::None:
        case Refusal::Busy: break;
    }
    return TextId::SessionBusy;
}

// Worked example: Held with a job running from memory makes `still` false, so motion, setZero and
// dialogs are off, while outputs and speedPower stay on. Streaming with no memory job enables
// motion and speed/power only, because SetZero and PanelDialog exclude Streaming.
PanelEnabling PanelEnablingIn(JobState s, bool runsFromMemory) {
    using S = JobState;
    PanelEnabling e;
    // A paused burn has stopped the machine; otherwise nothing moves beside a job the
    // controller runs from its memory.
    const bool still = !runsFromMemory || s == S::BurnPaused;
    e.motion = JobAllows(s, JobRequest::PanelAction) && still;
    e.setZero = JobAllows(s, JobRequest::SetZero) && still;
    e.dialogs = JobAllows(s, JobRequest::PanelDialog) && still;
    e.outputs = JobAllows(s, JobRequest::PanelDialog);
    e.speedPower = JobAllows(s, JobRequest::PanelAction);
    e.pulse = e.speedPower;
    return e;
}

JobMenuEnabling JobMenuIn(JobState s) {
    using S = JobState;
    JobMenuEnabling e;
    e.start = JobAllows(s, JobRequest::Start);
    e.hold = JobAllows(s, JobRequest::Hold);
    e.resume = JobAllows(s, JobRequest::Continue);
    // Allowed in the resting states; every in-lease state keeps the configuration out.
    e.settings = s == S::Idle || s == S::Streaming || s == S::Held || BurnState(s);
    return e;
}

// Every in-lease state refuses. A held job on USB or Ethernet still has an open stream, which must
// end first.
CloseAnswer CloseQuery(JobState s, bool armLink) {
    using S = JobState;
    switch (s) {
        case S::ParallelTransfer: return CloseAnswer::RefuseTransfer;
        case S::JobCommand:
        case S::PanelAction:
        case S::Holding:
        case S::Continuing: return CloseAnswer::RefuseBusy;
        case S::Streaming: return CloseAnswer::RefuseStreaming;
        case S::Held: return armLink ? CloseAnswer::StopStreamAndAllow : CloseAnswer::Allow;
        // The burn is ended at close with its end sequence.
        case S::Idle:
        case S::Burning:
        case S::BurnPausing:
        case S::BurnPaused: return CloseAnswer::Allow;
    }
    return CloseAnswer::Allow;
}

// A moved-from lease has a null session, so a session is released exactly once.
JobSession::Lease::~Lease() {
    if (s_) s_->Release();
}

// Records why others were kept out and bumps the let-go count, so a reader of LetGoCount notices
// that the occupation ended.
JobSession::Occupation::~Occupation() {
    if (!s_) return;
    s_->lastLetGo_ = s_->occupier_ == Occupier::Configuration ? Refusal::Configuration : Refusal::Load;
    s_->occupier_ = Occupier::None;
    ++s_->letGo_;
}

bool JobSession::Allows(JobRequest r) const {
    // STOP holds whatever is open; a panel action (the panel's own controls, the refresh on its
    // window) is not a job command.
    if (occupier_ != Occupier::None && r != JobRequest::Hold && r != JobRequest::PanelAction) return false;
    return JobAllows(state_, r);
}

// If the state alone would allow the request, the refusal must come from the occupation. A
// Continue refused as NothingHeld becomes HeldJobLost while heldLost_ is set.
Refusal JobSession::RefusalFor(JobRequest r) const {
    if (Allows(r)) return Refusal::None;
    if (JobAllows(state_, r)) return occupier_ == Occupier::Configuration ? Refusal::Configuration : Refusal::Load;
    const Refusal refusal = RefusalOf(state_, r);
    return refusal == Refusal::NothingHeld && heldLost_ ? Refusal::HeldJobLost : refusal;
}

// Refused when `who` is None, when an occupation already exists, or while a lease runs.
JobSession::Occupation JobSession::Occupy(Occupier who) {
    if (who == Occupier::None || occupier_ != Occupier::None || InLease()) return Occupation();
    occupier_ = who;
    return Occupation(this);
}

// `after_` keeps the state to restore on release; the transitions below edit it during the lease.
// Taking any lease ends the HeldJobLost word.
JobSession::Lease JobSession::Take(JobRequest r) {
    // Hold and Continue of a burn are its own transitions, not a command on the link.
    if (!Allows(r) || ((r == JobRequest::Hold || r == JobRequest::Continue) && BurnState(state_))) return Lease();
    after_ = state_;
    heldLost_ = false;
    if (r == JobRequest::Hold) heldStream_ = state_ == JobState::Streaming;
    // Worked example: Hold while Streaming sets after_ to Streaming, heldStream_ to true and the
    // state to Holding. Parked then sets after_ to Held, and Release leaves the session Held.
    Set(RunningStateOf(r));
    return Lease(this);
}

bool JobSession::InLease() const {
    return state_ == JobState::JobCommand || state_ == JobState::PanelAction || state_ == JobState::Holding ||
           state_ == JobState::Continuing || state_ == JobState::ParallelTransfer;
}

// Busy marks a command's let-go, as opposed to an occupation's. The state returns to whatever the
// lease's transitions left in after_.
void JobSession::Release() {
    lastLetGo_ = Refusal::Busy;
    ++letGo_;
    Set(after_);
}

// onChange fires only on a real change.
void JobSession::Set(JobState s) {
    if (state_ == s) return;
    state_ = s;
    if (onChange) onChange(s);
}

// Only a JobCommand lease can turn into a stream.
void JobSession::StreamStarted() {
    if (state_ != JobState::JobCommand) return;
    after_ = JobState::Streaming;
    heldStream_ = false;
}

// Inside a lease only a pending Streaming or Held is cleared, so a pending Burning survives.
// Outside a lease the session goes idle directly.
void JobSession::StreamEnded() {
    heldStream_ = false;
    if (InLease()) {
        if (after_ == JobState::Streaming || after_ == JobState::Held) after_ = JobState::Idle;
        return;
    }
    if (state_ == JobState::Streaming || state_ == JobState::Held) Set(JobState::Idle);
}

void JobSession::ForgetHeld() {
    if (InLease() && after_ == JobState::Held) after_ = JobState::Idle;
}

void JobSession::Parked() {
    // After a lost connection the Hold ends idle rather than held.
    if (state_ == JobState::Holding && !heldLost_) after_ = JobState::Held;
}

void JobSession::HeldJobLost() {
    if (state_ != JobState::Held && state_ != JobState::Holding && state_ != JobState::Continuing) return;
    heldLost_ = true;
    heldStream_ = false;
    if (state_ == JobState::Held)
        Set(JobState::Idle);
    else
        after_ = JobState::Idle;  // the Hold or Continue in progress ends idle
}

// Continue of a held stream returns to Streaming; otherwise the job runs from the controller and
// the session goes idle.
void JobSession::TakenUp() {
    if (state_ != JobState::Continuing || heldLost_) return;
    after_ = heldStream_ ? JobState::Streaming : JobState::Idle;
    heldStream_ = false;
}

void JobSession::BurnStarted() {
    if (state_ == JobState::JobCommand) after_ = JobState::Burning;
}

// Only within a JobCommand lease; after_ is left as it was.
void JobSession::TransferBegins() {
    if (state_ == JobState::JobCommand) Set(JobState::ParallelTransfer);
}

void JobSession::TransferEnds() {
    if (state_ == JobState::ParallelTransfer) Set(JobState::JobCommand);
}

void JobSession::BurnPauseAsked() {
    if (state_ == JobState::Burning) Set(JobState::BurnPausing);
}

void JobSession::BurnPausedNow() {
    if (state_ == JobState::Burning || state_ == JobState::BurnPausing) Set(JobState::BurnPaused);
}

void JobSession::BurnResumed() {
    if (state_ == JobState::BurnPausing || state_ == JobState::BurnPaused) Set(JobState::Burning);
}

// A burn that ends before its command's lease is released must not leave Burning behind.
void JobSession::BurnEnded() {
    if (BurnState(state_))
        Set(JobState::Idle);
    else if (InLease() && BurnState(after_))
        after_ = JobState::Idle;
}

}  // namespace vellisk
