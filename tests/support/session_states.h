#pragma once
// Puts a job session in any of its states through its own transitions, as the program's
// commands and the burn reach them. States in which a command or an action still runs keep the
// lease that holds them.
#include <optional>

#include "machine_operation/job_session.h"

namespace vellisk::test {

class SessionInState {
public:
    explicit SessionInState(JobSession& session) : s_(session) {}

    void Reach(JobState target) {
        lease_.reset();
        s_.BurnEnded();
        s_.StreamEnded();
        using S = JobState;
        switch (target) {
            case S::Idle: break;
            case S::Streaming: {
                const auto l = s_.Take(JobRequest::Start);
                s_.StreamStarted();
                break;
            }
            case S::Held: {
                const auto l = s_.Take(JobRequest::Hold);
                s_.Parked();
                break;
            }
            case S::Burning:
            case S::BurnPausing:
            case S::BurnPaused: {
                {
                    const auto l = s_.Take(JobRequest::Burn);
                    s_.BurnStarted();
                }
                if (target != S::Burning) s_.BurnPauseAsked();
                if (target == S::BurnPaused) s_.BurnPausedNow();
                break;
            }
            case S::ParallelTransfer:
                lease_.emplace(s_.Take(JobRequest::Start));
                s_.TransferBegins();
                break;
            case S::Holding: lease_.emplace(s_.Take(JobRequest::Hold)); break;
            case S::Continuing: {
                {
                    const auto l = s_.Take(JobRequest::Hold);
                    s_.Parked();
                }
                lease_.emplace(s_.Take(JobRequest::Continue));
                break;
            }
            case S::JobCommand: lease_.emplace(s_.Take(JobRequest::Start)); break;
            case S::PanelAction: lease_.emplace(s_.Take(JobRequest::PanelAction)); break;
        }
    }
    // Ends the command or action that holds the state.
    void Release() { lease_.reset(); }

private:
    JobSession& s_;
    std::optional<JobSession::Lease> lease_;
};

}  // namespace vellisk::test
