#pragma once
// The job session: who has the machine now. Job control owns the one session of the program;
// everyone on the GUI thread who talks to the machine (START, Repeat, the selected-figure
// commands, the burn's start, Hold, Continue, every action of the control panel, the machine
// dialogs, the About read, IP programming, the configuration) takes it for the length of what
// it does, and is refused when its state does not allow it. The state is stored and changes
// only through the transitions below, each of which checks the state it leaves; the rules that
// enable the menu and the panel and that answer the close query are pure functions of it.
#include <functional>

#include "model/lang_texts.h"

namespace vellisk {

// The states of the session:
//   Idle              nothing runs; a job may run from the controller's memory;
//   JobCommand        START, Repeat, a selected-figure command or the burn's start runs;
//   PanelAction       an action of the panel or a machine dialog talks to the machine;
//   Streaming         a job file streams on the panel's timer, between ticks;
//   Holding           Hold parks the machine;
//   Held              a job is held (parked); Continue takes it up;
//   Continuing        Continue takes a held job up;
//   Burning           the burn thread has the link;
//   BurnPausing       a pause was asked for; the burn thread still finishes its line;
//   BurnPaused        the burn thread waits for Continue and leaves the link alone;
//   ParallelTransfer  the parallel-port transfer of a job command sends the job byte by byte.
enum class JobState {
    Idle,
    JobCommand,
    PanelAction,
    Streaming,
    Holding,
    Held,
    Continuing,
    Burning,
    BurnPausing,
    BurnPaused,
    ParallelTransfer
};
inline constexpr int kJobStateCount = 11;

// What a party asks the session for.
enum class JobRequest {
    Start,          // START (a vector job, or a bitmap's burn)
    Repeat,         // Repeat
    Selected,       // cut the selected figure, start from the selected figure
    Burn,           // the burn of a bitmap
    Hold,           // Hold: park a running job
    Continue,       // Continue: take a held job up
    PanelAction,    // jog, homing, spindle, speed and power, a pulse, the panel's STOP and dialogs
    SetZero,        // project zero, the base points
    MachineDialog,  // the About read, IP programming
    PanelDialog,    // the panel's dialogs that talk to the machine while open: move, tool length, outputs
};
inline constexpr int kJobRequestCount = 10;

// What keeps the job commands out without taking the link: the configuration, whose values a
// job is made from and which Cancel may throw away, and a drawing that loads for long. A stream
// streams on meanwhile and STOP still holds; everything else is refused.
enum class Occupier { None, Configuration, Load };

// A burn runs, is pausing or is paused: the burn thread owns the link's use.
bool BurnState(JobState state);

// Whether `request` may begin in `state`.
bool JobAllows(JobState state, JobRequest request);

// Why a request is refused, for the word the status bar shows.
// HeldJobLost: Continue after the connection of a held job went (the machine does not hold it).
enum class Refusal { None, Busy, BurnHasMachine, NothingHeld, HeldJobLost, Streaming, Configuration, Load };
Refusal RefusalOf(JobState state, JobRequest request);
// The status bar's word for a refusal (None: the busy word).
TextId RefusalText(Refusal refusal);

// The panel's timer: the streamer is fed only while the stream is what runs, and the status
// is refreshed only while nobody else waits on the link (the burn thread asks for its own
// refreshes).
inline bool StreamerMayTick(JobState s) { return s == JobState::Streaming; }
inline bool PumpMayRefresh(JobState s) {
    return s == JobState::Idle || s == JobState::Streaming || s == JobState::Held || s == JobState::BurnPaused;
}
// Whether the GUI thread may begin an exchange with the machine outside the session (the
// identity read of a new connection): only while nothing runs on the link.
inline bool LinkFreeForGui(JobState s) { return s == JobState::Idle || s == JobState::Held; }

// The panel's controls in a state, each as the session answers its request; `runsFromMemory`:
// the controller reports a job running from its memory (nothing moves the machine beside it).
struct PanelEnabling {
    bool motion = false;      // jog, spindle, homing (PanelAction)
    bool setZero = false;     // project zero (SetZero)
    bool dialogs = false;     // move, tool length (PanelDialog)
    bool outputs = false;     // outputs (PanelDialog)
    bool speedPower = false;  // speed and power bars and fields (PanelAction)
    bool pulse = false;       // the laser pulse time (PanelAction)
    bool operator==(const PanelEnabling&) const = default;
};
PanelEnabling PanelEnablingIn(JobState state, bool runsFromMemory);

// The job items of the menu and tool bar in a state.
struct JobMenuEnabling {
    bool start = false;     // START, Repeat, the selected-figure commands, the burn
    bool hold = false;      // Hold
    bool resume = false;    // Continue
    bool settings = false;  // the configuration
    bool operator==(const JobMenuEnabling&) const = default;
};
JobMenuEnabling JobMenuIn(JobState state);

// What the main window's close query answers.
enum class CloseAnswer {
    Allow,
    RefuseStreaming,     // a job streams and is not held
    StopStreamAndAllow,  // the job is held: its stream ends, then the program closes
    RefuseTransfer,      // the parallel-port transfer runs (its dialog must be closed first)
    RefuseBusy,          // a command or an action waits on the machine (STOP ends it)
};
// `armLink`: the controller is on USB or Ethernet (a held job of the parallel port stays in the
// controller's memory and needs nothing at close).
CloseAnswer CloseQuery(JobState state, bool armLink);

class JobSession {
public:
    // Holds the session for one command or action; releases it when it goes. An empty lease
    // (false) was refused: its holder does not talk to the machine.
    class [[nodiscard]] Lease {
    public:
        Lease() = default;
        Lease(Lease&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        explicit operator bool() const { return s_ != nullptr; }

    private:
        friend class JobSession;
        explicit Lease(JobSession* s) : s_(s) {}
        JobSession* s_ = nullptr;
    };

    // Keeps the job commands out while it lives (see Occupier); a second one waits its turn
    // (an empty one was refused).
    class [[nodiscard]] Occupation {
    public:
        Occupation() = default;
        Occupation(Occupation&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
        Occupation& operator=(Occupation&&) = delete;
        Occupation(const Occupation&) = delete;
        ~Occupation();
        explicit operator bool() const { return s_ != nullptr; }

    private:
        friend class JobSession;
        explicit Occupation(JobSession* s) : s_(s) {}
        JobSession* s_ = nullptr;
    };

    JobState State() const { return state_; }
    Occupier OccupiedBy() const { return occupier_; }
    // Whether `request` may begin now: the state allows it and no occupation keeps it out.
    bool Allows(JobRequest request) const;
    // Why it is refused now; unlike RefusalOf it knows an occupation and a held job that was
    // lost with its connection.
    Refusal RefusalFor(JobRequest request) const;
    // Takes the session for `request`: an empty lease when it is not allowed now, and for Hold
    // and Continue during a burn (the burn's own transitions below pause and resume it).
    Lease Take(JobRequest request);
    // Occupies the session for `who`: empty when another occupation or a command holds it.
    Occupation Occupy(Occupier who);

    // --- transitions of a command that holds the session ---
    // A job file starts streaming: the command leaves the session streaming, and nothing is
    // held any more.
    void StreamStarted();
    // The stream ended, was stopped or abandoned: nothing streams, and nothing is held.
    void StreamEnded();
    // The command replaces whatever the controller held (its "Q", a job run again): nothing is
    // held any more.
    void ForgetHeld();
    // Hold parked the machine: the session is left holding the job.
    void Parked();
    // Continue took the held job up: the stream it held streams again, else the job runs from
    // the controller's memory.
    void TakenUp();
    // The connection the held job lives on went (the link dropped, the controller restarted or
    // was connected anew): the machine does not hold the job any more. A held job is over (the
    // session goes idle), and a Hold or a Continue in progress leaves the session idle whatever
    // it reports; Continue is then refused with the word for it until something else begins.
    void HeldJobLost();
    // The burn thread starts: it has the link from the end of the command.
    void BurnStarted();
    // The parallel-port transfer of the command begins and ends.
    void TransferBegins();
    void TransferEnds();

    // --- transitions of the burn, on the GUI thread ---
    void BurnPauseAsked();  // Burning -> BurnPausing
    void BurnPausedNow();   // Burning, BurnPausing -> BurnPaused
    void BurnResumed();     // BurnPausing, BurnPaused -> Burning
    void BurnEnded();       // a burn state -> Idle

    // Called after every change (the menu follows the state).
    std::function<void(JobState)> onChange;
    // How often a command, an action or an occupation has let the session go, and why the last
    // one kept others out: the machine's keys pressed meanwhile were not for it (the panel
    // refuses those presses).
    unsigned LetGoCount() const { return letGo_; }
    Refusal LastLetGo() const { return lastLetGo_; }

private:
    void Set(JobState s);
    void Release();
    bool InLease() const;

    JobState state_ = JobState::Idle;
    Occupier occupier_ = Occupier::None;
    unsigned letGo_ = 0;
    Refusal lastLetGo_ = Refusal::Busy;
    JobState after_ = JobState::Idle;  // the state a command in progress leaves behind
    bool heldStream_ = false;          // the held job's stream is still open
    bool heldLost_ = false;            // the last held job went with its connection (until
                                       // something takes the session again)
};

}  // namespace vellisk
