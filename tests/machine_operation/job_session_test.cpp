// The job session without any window or machine: which request each state allows (and that
// every other one is refused without a change), the transitions of a stream, a hold and a burn,
// and the rules for the panel, the menu and the close query, each as a table over the states.
#include <gtest/gtest.h>

#include <array>

#include "machine_operation/job_session.h"
#include "support/session_states.h"

namespace vellisk {
namespace {

using S = JobState;
using R = JobRequest;

constexpr std::array<S, kJobStateCount> kStates = {S::Idle,        S::JobCommand, S::PanelAction,     S::Streaming,
                                                   S::Holding,     S::Held,       S::Continuing,      S::Burning,
                                                   S::BurnPausing, S::BurnPaused, S::ParallelTransfer};
constexpr std::array<R, kJobRequestCount> kRequests = {R::Start,         R::Repeat,     R::Selected,    R::Burn,
                                                       R::Hold,          R::Continue,   R::PanelAction, R::SetZero,
                                                       R::MachineDialog, R::PanelDialog};

// Rows: the states above; columns: Start Repeat Selected Burn Hold Continue Panel Zero Dialog
// PanelDialog.
constexpr int kAllowed[kJobStateCount][kJobRequestCount] = {
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1},  // Idle
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // JobCommand
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // PanelAction
    {0, 0, 0, 0, 1, 0, 1, 0, 0, 0},  // Streaming: hold it first; no dialog starves it
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // Holding
    {1, 1, 1, 1, 0, 1, 1, 0, 0, 1},  // Held
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // Continuing
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0},  // Burning: Hold asks the burn to pause
    {0, 0, 0, 0, 1, 1, 0, 0, 0, 0},  // BurnPausing
    {0, 0, 0, 0, 0, 1, 1, 0, 0, 1},  // BurnPaused
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // ParallelTransfer
};

bool IsBurn(S s) { return s == S::Burning || s == S::BurnPausing || s == S::BurnPaused; }

TEST(JobSession, EveryRequestIsRefusedInEveryStateThatDoesNotAllowIt) {
    for (std::size_t i = 0; i < kStates.size(); ++i) {
        for (std::size_t j = 0; j < kRequests.size(); ++j) {
            const S state = kStates[i];
            const R request = kRequests[j];
            SCOPED_TRACE(testing::Message() << "state " << i << ", request " << j);
            EXPECT_EQ(JobAllows(state, request), kAllowed[i][j] == 1);
            JobSession session;
            test::SessionInState in(session);
            in.Reach(state);
            ASSERT_EQ(session.State(), state);
            // Hold and Continue of a burn are the burn's own transitions, never a lease.
            const bool leases =
                kAllowed[i][j] == 1 && !(IsBurn(state) && (request == R::Hold || request == R::Continue));
            {
                const auto lease = session.Take(request);
                EXPECT_EQ(static_cast<bool>(lease), leases);
                if (!leases) {
                    EXPECT_EQ(session.State(), state) << "a refusal changes nothing";
                    if (!kAllowed[i][j]) {
                        EXPECT_NE(RefusalOf(state, request), Refusal::None);
                    }
                } else {
                    EXPECT_NE(session.State(), state) << "the command holds the session";
                }
            }
            EXPECT_EQ(session.State(), state) << "the session comes back as it was left";
        }
    }
    EXPECT_EQ(RefusalOf(S::Idle, R::Continue), Refusal::NothingHeld);
    EXPECT_EQ(RefusalOf(S::Streaming, R::Continue), Refusal::NothingHeld);
    EXPECT_EQ(RefusalOf(S::BurnPaused, R::Start), Refusal::BurnHasMachine);
    EXPECT_EQ(RefusalOf(S::JobCommand, R::Hold), Refusal::Busy);
    EXPECT_EQ(RefusalOf(S::Streaming, R::Start), Refusal::Streaming);
}

// The configuration and a load keep every job command and dialog out, STOP and the panel's own
// controls not; each let-go is counted with its reason, for the machine's keys read meanwhile.
TEST(JobSession, AnOccupationKeepsTheJobCommandsOutUntilItEnds) {
    JobSession session;
    test::SessionInState in(session);
    for (const S state : {S::Idle, S::Streaming, S::Held}) {
        for (const Occupier who : {Occupier::Configuration, Occupier::Load}) {
            in.Reach(state);
            const unsigned letGo = session.LetGoCount();
            {
                const auto open = session.Occupy(who);
                ASSERT_TRUE(open);
                EXPECT_FALSE(session.Occupy(Occupier::Load)) << "one at a time";
                for (const R r : kRequests) {
                    const bool allowed = JobAllows(state, r) && (r == R::Hold || r == R::PanelAction);
                    EXPECT_EQ(session.Allows(r), allowed);
                    if (!allowed && JobAllows(state, r)) {
                        EXPECT_EQ(session.RefusalFor(r),
                                  who == Occupier::Configuration ? Refusal::Configuration : Refusal::Load);
                    }
                    if (!allowed) {
                        EXPECT_FALSE(session.Take(r));
                    }
                }
            }
            EXPECT_EQ(session.LetGoCount(), letGo + 1);
            EXPECT_EQ(session.LastLetGo(), who == Occupier::Configuration ? Refusal::Configuration : Refusal::Load);
            EXPECT_EQ(session.Allows(R::Start), JobAllows(state, R::Start));
        }
    }
    { const auto action = session.Take(R::PanelAction); }
    EXPECT_EQ(session.LastLetGo(), Refusal::Busy);
}

// Hold, Repeat, the repeated job's end: nothing is held any more, and Continue is refused.
TEST(JobSession, ANewStreamAndTheEndOfAStreamLeaveNothingHeld) {
    JobSession session;
    {
        const auto start = session.Take(R::Start);
        session.StreamStarted();
    }
    ASSERT_EQ(session.State(), S::Streaming);
    {
        const auto hold = session.Take(R::Hold);
        ASSERT_EQ(session.State(), S::Holding);
        session.Parked();
    }
    ASSERT_EQ(session.State(), S::Held);
    {
        const auto repeat = session.Take(R::Repeat);
        session.StreamEnded();  // the held stream is stopped
        session.StreamStarted();
    }
    EXPECT_EQ(session.State(), S::Streaming) << "not held while the repeated job streams";
    session.StreamEnded();
    EXPECT_EQ(session.State(), S::Idle);
    EXPECT_FALSE(session.Take(R::Continue));
    EXPECT_EQ(RefusalOf(session.State(), R::Continue), Refusal::NothingHeld);

    // A held stream taken up streams again; one abandoned while held leaves nothing held.
    {
        const auto start = session.Take(R::Start);
        session.StreamStarted();
    }
    {
        const auto hold = session.Take(R::Hold);
        session.Parked();
    }
    {
        const auto cont = session.Take(R::Continue);
        ASSERT_EQ(session.State(), S::Continuing);
        session.TakenUp();
    }
    EXPECT_EQ(session.State(), S::Streaming);
    {
        const auto hold = session.Take(R::Hold);
        session.Parked();
    }
    session.StreamEnded();
    EXPECT_EQ(session.State(), S::Idle);

    // A hold that did not park (STOP in its wait) leaves the stream as it was; START's "Q"
    // replaces a job held in the controller's memory.
    {
        const auto start = session.Take(R::Start);
        session.StreamStarted();
    }
    { const auto hold = session.Take(R::Hold); }
    EXPECT_EQ(session.State(), S::Streaming);
    session.StreamEnded();
    {
        const auto hold = session.Take(R::Hold);
        session.Parked();
    }
    {
        const auto start = session.Take(R::Start);
        session.ForgetHeld();
    }
    EXPECT_EQ(session.State(), S::Idle);
}

// The connection of a held job went: held, being held or being taken up, the session ends idle
// whatever the hold or continue reports, and Continue is refused with the word for it until
// something else takes the session.
TEST(JobSession, AHeldJobLostWithItsConnectionEndsTheHold) {
    JobSession session;
    auto stream = [&] {
        const auto start = session.Take(R::Start);
        session.StreamStarted();
    };
    stream();
    {
        const auto hold = session.Take(R::Hold);
        session.HeldJobLost();
        session.Parked();
    }
    EXPECT_EQ(session.State(), S::Idle);
    EXPECT_EQ(session.RefusalFor(R::Continue), Refusal::HeldJobLost);
    stream();
    {
        const auto hold = session.Take(R::Hold);
        session.Parked();
    }
    {
        const auto cont = session.Take(R::Continue);
        session.HeldJobLost();
        session.TakenUp();
    }
    EXPECT_EQ(session.State(), S::Idle);
    stream();
    {
        const auto hold = session.Take(R::Hold);
        session.Parked();
    }
    EXPECT_EQ(session.RefusalFor(R::Continue), Refusal::None);
    session.HeldJobLost();
    EXPECT_EQ(session.State(), S::Idle);
    EXPECT_FALSE(session.Take(R::Continue));
    EXPECT_EQ(session.RefusalFor(R::Continue), Refusal::HeldJobLost);
    { const auto jog = session.Take(R::PanelAction); }
    EXPECT_EQ(session.RefusalFor(R::Continue), Refusal::NothingHeld);
    stream();
    session.HeldJobLost();  // a stream that is not held is the streamer's
    EXPECT_EQ(session.State(), S::Streaming);
}

TEST(JobSession, ABurnKeepsTheMachineUntilItEnds) {
    JobSession session;
    std::vector<S> seen;
    session.onChange = [&](S s) { seen.push_back(s); };
    {
        const auto burn = session.Take(R::Burn);
        session.BurnStarted();
    }
    EXPECT_EQ(session.State(), S::Burning);
    session.BurnResumed();  // not paused: nothing
    session.BurnPauseAsked();
    EXPECT_EQ(session.State(), S::BurnPausing);
    session.BurnPausedNow();
    EXPECT_EQ(session.State(), S::BurnPaused);
    EXPECT_FALSE(session.Take(R::Start));
    EXPECT_FALSE(session.Take(R::Hold));
    EXPECT_FALSE(session.Take(R::Continue)) << "the burn goes on through its own transition";
    { EXPECT_TRUE(session.Take(R::PanelAction)); }
    EXPECT_EQ(session.State(), S::BurnPaused);
    session.BurnResumed();
    EXPECT_EQ(session.State(), S::Burning);
    session.BurnPausedNow();  // the machine's STOP key paused it by itself
    EXPECT_EQ(session.State(), S::BurnPaused);
    session.BurnEnded();
    EXPECT_EQ(session.State(), S::Idle);
    EXPECT_EQ(seen, (std::vector<S>{S::JobCommand, S::Burning, S::BurnPausing, S::BurnPaused, S::PanelAction,
                                    S::BurnPaused, S::Burning, S::BurnPaused, S::Idle}));
}

TEST(JobSession, PanelMenuAndCloseFollowTheState) {
    struct Row {
        S state;
        JobMenuEnabling menu;
        CloseAnswer close;
    };
    const Row rows[] = {
        {S::Idle, {true, true, false, true}, CloseAnswer::Allow},
        {S::JobCommand, {false, false, false, false}, CloseAnswer::RefuseBusy},
        {S::PanelAction, {false, false, false, false}, CloseAnswer::RefuseBusy},
        {S::Streaming, {false, true, false, true}, CloseAnswer::RefuseStreaming},
        {S::Holding, {false, false, false, false}, CloseAnswer::RefuseBusy},
        {S::Held, {true, false, true, true}, CloseAnswer::StopStreamAndAllow},
        {S::Continuing, {false, false, false, false}, CloseAnswer::RefuseBusy},
        {S::Burning, {false, true, false, true}, CloseAnswer::Allow},
        {S::BurnPausing, {false, true, true, true}, CloseAnswer::Allow},
        {S::BurnPaused, {false, false, true, true}, CloseAnswer::Allow},
        {S::ParallelTransfer, {false, false, false, false}, CloseAnswer::RefuseTransfer},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.state));
        EXPECT_EQ(JobMenuIn(r.state), r.menu);
        EXPECT_EQ(CloseQuery(r.state, true), r.close);
        // Every panel control is enabled exactly when the session would take its request (and,
        // for what moves the machine, nothing runs from the controller's memory beside it).
        for (const bool fromMemory : {false, true}) {
            const PanelEnabling e = PanelEnablingIn(r.state, fromMemory);
            const bool still = !fromMemory || r.state == S::BurnPaused;
            EXPECT_EQ(e.motion, JobAllows(r.state, R::PanelAction) && still);
            EXPECT_EQ(e.setZero, JobAllows(r.state, R::SetZero) && still);
            EXPECT_EQ(e.dialogs, JobAllows(r.state, R::PanelDialog) && still);
            EXPECT_EQ(e.outputs, JobAllows(r.state, R::PanelDialog));
            EXPECT_EQ(e.pulse, JobAllows(r.state, R::PanelAction));
            EXPECT_EQ(e.speedPower, JobAllows(r.state, R::PanelAction));
        }
        // The menu's job items likewise.
        EXPECT_EQ(r.menu.start, JobAllows(r.state, R::Start));
        EXPECT_EQ(r.menu.hold, JobAllows(r.state, R::Hold));
        EXPECT_EQ(r.menu.resume, JobAllows(r.state, R::Continue));
    }
    EXPECT_EQ(CloseQuery(S::Held, false), CloseAnswer::Allow) << "kept in the controller's memory";
    // The panel's timer feeds the stream only while it is what runs.
    for (S s : kStates) EXPECT_EQ(StreamerMayTick(s), s == S::Streaming);
    EXPECT_FALSE(PumpMayRefresh(S::Burning));
    EXPECT_FALSE(PumpMayRefresh(S::JobCommand));
    EXPECT_TRUE(PumpMayRefresh(S::BurnPaused));
}

}  // namespace
}  // namespace vellisk
