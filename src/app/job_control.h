#pragma once
// Job control: the road from a prepared drawing to a running machine. START checks the link and
// the machine, sends the travel speed and the zero commands, checks the drawing against the
// machine's work area, has the drawing write the job file "out.cnx", checks its size, sends the
// job's preamble and hands the file to the link: the streamer for the newer controller on USB or
// Ethernet, the modal transfer for the parallel port. Also Repeat, Hold, Continue, cutting only
// the selected figure, starting from the selected figure, and the burn of a bitmap on a laser
// machine, which START leads to for a bitmap drawing.
//
// The main frame calls the commands from its menu and buttons; the control panel calls START,
// Hold and Continue when the machine's own keys are pressed (PanelJobCommands). Job control
// owns the program's job session (job_session.h): every command takes it for its length and is
// refused, with a word in the status bar, when its state does not allow it (another command or
// a panel action runs, a burn has the machine, nothing is held). While the burn thread or the
// parallel-port transfer has the link, no other job streams. Errors
// of the core (a value out of range, a file that cannot be read) end the command with a message;
// they never leave it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine_link/command_layer.h"
#include "machine_link/transport.h"
#include "machine_link/written_job.h"
#include "machine_operation/job_panel.h"
#include "platform/clock.h"

namespace vellisk {

class MachineContext;
class StartHeight;
struct ProgramEnvironment;
class Settings;
class CommandLayer;
class Notifier;
class TTransArm;
class Ttransmisja;
class JobDrawing;
class GuiDispatcher;
class tBMPThread;
struct CutSettings;

// What job control needs of the main frame.
class JobHost {
public:
    virtual ~JobHost() = default;
    // The drawing of the active drawing window, or null when no drawing window is open.
    virtual JobDrawing* ActiveDrawing() = 0;
    // The file name of the drawing open dialog (the caption of Repeat's and the selected-figure
    // commands' message boxes).
    virtual std::string OpenFileName() = 0;
    // Shows the parallel-port transfer of "out.cnx" modally; 1 when the whole file was sent.
    virtual int RunTransfer() = 0;
};

class JobControl : public PanelJobCommands {
public:
    // `panel` is the control panel: it holds and continues, and its controls and timer follow
    // the job. `startHeight` is the job's start height: asked for the height the job is written
    // with and its moves go to, and told the height the job works out for itself.
    JobControl(MachineContext& ctx, const ProgramEnvironment& env, StartHeight& startHeight, Settings& settings,
               CommandLayer& layer, Notifier& notifier, TTransArm& streamer, Ttransmisja& transfer, JobPanel& panel,
               JobHost& host, GuiDispatcher* dispatcher);
    // Ends a burn that still runs and waits for its thread.
    ~JobControl() override;
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    // --- the commands ---
    void Start1Click() override;        // START (F2)
    void Powtrz1Click();                // Repeat (Ctrl+F2)
    void Wstrzymaj1Click() override;    // Hold (Space)
    void Kontynuacja1Click() override;  // Continue (Shift+F2)
    void Tnijwybran1Click();            // cut the selected figure
    void Startodwybranej1Click();       // start from the selected figure
    void WypalBMP1Click();              // the bitmap burn (reached through START)
    // Another machine model answered: Repeat refuses the job file until START or a
    // selected-figure command writes it anew for the model now in force, and a held job is not
    // taken up on this one.
    void MachineModelChanged() override {
        jobForOtherModel_ = true;
        session_.StreamEnded();
    }

    // --- the burn's thread ---
    // The drawing window of `drawing` closes: its burn is ended and its thread joined.
    void DrawingClosing(const JobDrawing* drawing);
    // The main window closes: any burn is ended and its thread joined.
    // Ends a burn that still runs (or is paused) with its end sequence and joins its thread; the
    // main window's close uses it. (Hold of a streaming job: Wstrzymaj1Click.)
    void Shutdown();
    // A drawing window may close: false while a job command uses its drawing.
    bool DrawingMayClose(const JobDrawing* drawing) const;
    // A job command, a panel action, Hold or Continue has the machine (it may be waiting for the
    // machine inside it).
    bool CommandRunning() const;
    // The system asks the program to end: a job that streams is held as Hold holds it, so that
    // the controller does not run on with what it has. Job commands already sent may still be
    // on their way to the controller (its "G" among them): the hold waits up to `takeLimit` for
    // the controller to report the job running first, and a controller that never does is told
    // "Q" all the same. The stream ends unless the job is held.
    void ParkBeforeEnd(Clock::Duration takeLimit);

    // --- the session ---
    JobSession& Session() override { return session_; }
    // The session's state, after a held job whose connection went has been let go (and the
    // operator told, outside a command). The burn moves the session itself as it pauses and ends.
    JobState State() override;
    tBMPThread* BurnThread() const { return burn_.get(); }
    // Starts the burn's thread; false when there is none to be had. Tests put a start that
    // fails in its place.
    std::function<bool(tBMPThread&)> StartBurnThread;

    std::filesystem::path JobFile() const;

private:
    // The drawing a job command uses, for its length (its window may not close meanwhile).
    struct CommandDrawing {
        CommandDrawing(const JobDrawing*& slot, const JobDrawing* drawing) : slot_(slot) { slot_ = drawing; }
        ~CommandDrawing() { slot_ = nullptr; }
        CommandDrawing(const CommandDrawing&) = delete;
        CommandDrawing& operator=(const CommandDrawing&) = delete;
        const JobDrawing*& slot_;
    };

    template <typename F>
    void Run(JobRequest request, F command);
    // The connection a job lives on, while the session streams, holds or continues it.
    std::optional<LinkConnection> PinnedConnection() const;
    // A held job (or one being held or taken up) whose connection went is lost: the session's
    // transition, and its stream ends (nothing of it goes to another connection).
    void FollowLink();
    // FollowLink, and the operator told of a lost hold unless a command runs.
    void FollowConnection();
    // Tells the operator once that the machine no longer holds the job (outside a command).
    void TellHeldLost();
    // Polls until the controller reports a job running from its memory, at most `limit`.
    bool WaitForJobRunning(Clock::Duration limit);
    void Refused(JobRequest request);
    // Starts the stream of a job read back and checked; true when it streams.
    bool StartStream(WrittenJob job);

    bool LinkCheck();
    // The machine reports a job running from its memory: the status bar says a new job waits
    // for it (true).
    bool MachineRunsJob();
    // The job about to be sent takes the place of whatever streamed or was held: the stream
    // ends and nothing is held any more. Called just before the first command that replaces the
    // held job, so that a command refused or stopped before it leaves a held job held.
    void TakeOver();
    // The go-to to the job's zero before a job is handed over; false (after "F" 2, the
    // operator's speed set) when the job must not start from where the tool is.
    bool AtJobZero();
    void StartJob();
    void Burn();
    // The burn of a bitmap drawing whose link check (status, base point) has just been made,
    // with the settings the command read when it began.
    void BurnChecked(JobDrawing& drawing, const CutSettings& settings);
    void Selected(bool fromSelected);
    void EndBurn();
    // What the burn thread reports, on the GUI thread: `burn` has paused, or ended by itself.
    void BurnPausedItself(const tBMPThread* burn);
    void BurnEndedItself(const tBMPThread* burn);
    int RunTransfer();

    std::string TravelSpeedCommand(double travelSpeed) const;
    bool SendWait(const std::string& command);  // command, 10 ms, wait while busy (false: stopped)
    // Sends a command of a job command's sequence; false (after the link's message) when it did not
    // reach the machine.
    [[nodiscard]] bool Sent(std::string_view command);
    void Refuse(const std::string& text);  // START's box: empty caption, error icon
    bool HasFigures(const JobDrawing& drawing);
    bool WorkAreaChecks(double sx, double sy, double d, double p);
    bool FlyingStartChecks(double d, const WrittenJob& written);
    // The start height against the machine's Z axis (reported by the machine, else the built-in
    // one), before a move that uses it: one beyond it is told and replaced by the default.
    void KeepStartZWithinAxis();
    // START's go-to the start point at height `z`, lifted to the job's start height first; one
    // stopped on the way says so.
    MoveResult GoToStart(double z);

    MachineContext& ctx_;
    const ProgramEnvironment& env_;
    StartHeight& startHeight_;
    Settings& settings_;
    CommandLayer& layer_;
    Notifier& notifier_;
    TTransArm& streamer_;
    Ttransmisja& transfer_;
    JobPanel& panel_;
    JobHost& host_;
    GuiDispatcher* dispatcher_;
    JobSession session_;
    bool jobForOtherModel_ = false;  // "out.cnx" was made for a model no longer in force
    // Where the job streams or is held, and whether the operator is yet to hear of a lost hold.
    std::optional<LinkConnection> jobConnection_;
    bool heldLostUntold_ = false;
    std::unique_ptr<tBMPThread> burn_;
    const JobDrawing* burnDrawing_ = nullptr;
    const JobDrawing* commandDrawing_ = nullptr;
};

}  // namespace vellisk
