#include "app/job_control.h"

#include <charconv>

#include "app/job_drawing.h"
#include "machine_link/command_layer.h"
#include "machine_link/commands.h"
#include "machine_link/lpt_transfer.h"
#include "machine_link/machine_context.h"
#include "machine_link/trans_arm.h"
#include "machine_operation/bmp_thread.h"
#include "model/geometry.h"
#include "model/geometry_types.h"
#include "model/lang_texts.h"
#include "model/numeric.h"
#include "platform/notifier.h"
#include "platform/scoped_flag.h"
#include "settings/config_dialog.h"
#include "settings/cut_settings.h"
#include "settings/settings.h"
#include "settings/start_height.h"

namespace vellisk {

namespace {

// A number in its shortest decimal form (as the messages show them).
std::string ShortestNumber(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Whether the machine answers a status read now. A job command on a machine that does not
// answer says so, not something about a work area that was never read (the parallel port's
// time-out has been shown by the command layer itself).
bool MachineAnswers(CommandLayer& layer, const ProgramEnvironment& env, Notifier& notifier) {
    if (layer.ReadStatus()) return true;
    if (!layer.TimedOut()) notifier.Message(env.Text(TextId::NoCommunication), MessageKind::Error, Buttons::Ok, "");
    return false;
}

}  // namespace

JobControl::JobControl(MachineContext& ctx, const ProgramEnvironment& env, StartHeight& startHeight, Settings& settings,
                       CommandLayer& layer, Notifier& notifier, TTransArm& streamer, Ttransmisja& transfer,
                       JobPanel& panel, JobHost& host, GuiDispatcher* dispatcher)
    : ctx_(ctx),
      env_(env),
      startHeight_(startHeight),
      settings_(settings),
      layer_(layer),
      notifier_(notifier),
      streamer_(streamer),
      transfer_(transfer),
      panel_(panel),
      host_(host),
      dispatcher_(dispatcher) {
    StartBurnThread = [](tBMPThread& t) { return t.Start(); };
    // However a stream ends (sent whole, stopped, its link lost), nothing streams and nothing
    // is held any more.
    streamer_.onEnded = [this] { session_.StreamEnded(); };
    layer_.SetConnectionPin([this] { return PinnedConnection(); });
}

JobControl::~JobControl() {
    streamer_.onEnded = nullptr;
    Shutdown();
    layer_.SetConnectionPin(nullptr);  // the burn thread is joined: no command goes out meanwhile
}

template <typename F>
void JobControl::Run(JobRequest request, F command) {
    // A command takes the session for its length; one that the state does not allow (another
    // command or an action still runs, a burn has the machine, nothing is held) is refused
    // with a word in the status bar.
    FollowConnection();
    // A new job takes up the start height set while the last one was under way. One refused with
    // a job held leaves the held job its height, and the new one still waits.
    const bool newJob = request == JobRequest::Start || request == JobRequest::Repeat ||
                        request == JobRequest::Selected || request == JobRequest::Burn;
    const bool held = session_.State() == JobState::Held;
    const StartHeight before = startHeight_;
    {
        const auto lease = session_.Take(request);
        if (!lease) {
            Refused(request);
            return;
        }
        if (newJob) startHeight_.TakeUpWaiting();
        RunReported(notifier_, command);
        // A connection lost meanwhile ends a hold or a continue, whatever it reported.
        FollowLink();
    }
    if (newJob && held && session_.State() == JobState::Held) startHeight_ = before;
    TellHeldLost();
}

void JobControl::Refused(JobRequest request) { notifier_.Status(env_.Text(RefusalText(session_.RefusalFor(request)))); }

std::filesystem::path JobControl::JobFile() const { return env_.ProgramDir / "out.cnx"; }

// The parallel-port transfer, shown modally; the job state says the link is taken meanwhile.
int JobControl::RunTransfer() {
    session_.TransferBegins();
    const int result = host_.RunTransfer();
    session_.TransferEnds();
    return result;
}

bool JobControl::StartStream(WrittenJob job) {
    if (!streamer_.start(std::move(job))) return false;
    jobConnection_ = streamer_.Connection();
    session_.StreamStarted();
    return true;
}

std::string JobControl::TravelSpeedCommand(double travelSpeed) const {
    const std::uint32_t timer =
        ctx_.SpeedToTimer(RoundTo<std::int32_t>(travelSpeed * ctx_.PlotParams.Multiplier, "travel speed"));
    // The newer controller takes 4-byte speeds; the older one 2 bytes (which must fit 16 bits).
    return Bytes({'V', 0}) +
           (ctx_.PlotParams.ArmController ? IntToBytes4(timer) : IntToBytes2(CheckedCast<std::int32_t>(timer)));
}

bool JobControl::SendWait(const std::string& command) {
    // A command of the job's preamble that did not reach the machine ends the job command.
    if (!Sent(command)) return false;
    layer_.GetClock().SleepMs(10);
    // STOP, a lost link or a machine that stays busy ends the command: nothing more is sent.
    return !layer_.WaitWhileBusy({}, CommandLayer::kStepWaitLimit).Interrupted();
}

bool JobControl::Sent(std::string_view command) { return layer_.SendOrSay(command, ""); }

void JobControl::Refuse(const std::string& text) { notifier_.Message(text, MessageKind::Error, Buttons::Ok, ""); }

// The first steps of START and of the burn: a machine that answers, a fresh base point, no job
// running from the machine's memory, no stream still going.
bool JobControl::LinkCheck() {
    if (!host_.ActiveDrawing()) return false;
    // The job is made with the step sizes of the machine's model, and the zero point is read
    // with them: the machine names itself first.
    if (ctx_.ArmLink) panel_.IdentifyMachine();
    if (!MachineAnswers(layer_, env_, notifier_)) {
        if (!ctx_.ArmLink) ctx_.PlotState.BaseX = ctx_.PlotState.BaseY = 1000.0;
        return false;
    }
    // The job's checks need the zero point as the machine has it now.
    if (!layer_.ReadBase()) {
        if (!layer_.TimedOut()) Refuse(env_.Text(TextId::NoCommunication));
        return false;
    }
    return !MachineRunsJob();
}

bool JobControl::MachineRunsJob() {
    // The machine runs a job from its memory: it is held or let end first.
    if ((ctx_.PlotState.Status & kStatusRunningFromMemory) == 0) return false;
    notifier_.Status(env_.Text(TextId::JobRunsRefused));
    return true;
}

void JobControl::TakeOver() {
    if (streamer_.Streaming()) streamer_.stop();
    session_.ForgetHeld();
}

bool JobControl::AtJobZero() {
    // A laser starts whether or not the go-to reached the start height; a go-to that STOP ended
    // starts nothing.
    const MoveResult m = GoToStart(startHeight_.Z());
    if (m || (ctx_.PlotParams.Laser && m.kind == MoveResult::Missed)) return true;
    // The travel speed set is chosen for the operator (reported if lost).
    (void)Sent(Bytes({'F', 2}));
    return false;
}

// Size, zero point and margin checks of a drawing of sx x sy mm with the tool diameter d and
// the polishing thickness p.
bool JobControl::WorkAreaChecks(double sx, double sy, double d, double p) {
    const double bx = ctx_.PlotState.BaseX / 100, by = ctx_.PlotState.BaseY / 100;
    const std::string outOfArea =
        env_.Text(TextId::ZeroPointOutOfArea1) + "\r" + env_.Text(TextId::ZeroPointOutOfArea2);
    if (sx + d + 2 * p > ctx_.WorkAreaX || sy + d + 2 * p > ctx_.WorkAreaY) {
        Refuse(env_.Text(TextId::ProjectBiggerThanWorkArea));
        return false;
    }
    if (sx + bx + d / 2 + p > ctx_.WorkAreaX || sy + by + d / 2 + p > ctx_.WorkAreaY) {
        Refuse(outOfArea);
        return false;
    }
    if (bx < d / 2 + p || by < d / 2 + p) {
        Refuse(outOfArea + "\r" + env_.Text(TextId::AllowToolAndPolishing) + " sredn: " + ShortestNumber(d) +
               " gpol: " + ShortestNumber(p));
        return false;
    }
    return true;
}

// The extents of the job just written, for a laser that starts moving before the figure.
bool JobControl::FlyingStartChecks(double d, const WrittenJob& written) {
    const auto& mn = written.extentMin;
    const auto& mx = written.extentMax;
    const double bx = ctx_.PlotState.BaseX / 100, by = ctx_.PlotState.BaseY / 100;
    const std::string nl = "\n\r";
    const std::string detail = nl + env_.Text(TextId::EarlyStartProblem) + nl + nl +
                               env_.Text(ctx_.PlotParams.Laser ? TextId::CfgBeamDiameter : TextId::CfgFraiseDiameter) +
                               ": " + ShortestNumber(d) + nl + "min X:" + ShortestNumber(mn[0]) + nl +
                               "max X:" + ShortestNumber(mx[0]) + nl + "min Y:" + ShortestNumber(mn[1]) + nl +
                               "max Y:" + ShortestNumber(mx[1]);
    if (mx[0] - mn[0] > ctx_.WorkAreaX || mx[1] - mn[1] > ctx_.WorkAreaY) {
        Refuse(env_.Text(TextId::ProjectBiggerThanWorkArea) + detail);
        return false;
    }
    if (bx + mx[0] > ctx_.WorkAreaX || by + mx[1] > ctx_.WorkAreaY) {
        Refuse(env_.Text(TextId::ZeroPointOutOfArea1) + "\r" + env_.Text(TextId::ZeroPointOutOfArea2) + detail);
        return false;
    }
    if (bx + mn[0] < 0 || by + mn[1] < 0) {
        Refuse(env_.Text(TextId::CannotMoveBackBeforeStart) + detail);
        return false;
    }
    return true;
}

void JobControl::KeepStartZWithinAxis() {
    const std::optional<double> z = startHeight_.KeepWithinAxis(ctx_);
    if (!z) return;
    notifier_.Message(env_.Text(TextId::StartZBeyondMachineZ) + "\n" + ShortestNumber(*z) + " mm\n" +
                          env_.Text(TextId::MachineZAxis) + " " + ShortestNumber(ctx_.WorkAreaZ) + " mm",
                      MessageKind::Error, Buttons::Ok, "");
}

MoveResult JobControl::GoToStart(double z) {
    const MoveResult moved = layer_.MoveToPoint(0, 0, z, startHeight_.Z());
    // STOP on the way: the operator is told that the job did not go.
    if (moved.kind == MoveResult::Stopped) notifier_.Status(env_.Text(TextId::StartStoppedInGoTo));
    return moved;
}

void JobControl::Start1Click() {
    Run(JobRequest::Start, [this] { StartJob(); });
}

// A drawing without figures (or a bitmap without a picture) gives no job: refused before
// anything goes to the machine.
bool JobControl::HasFigures(const JobDrawing& drawing) {
    const RasterPicture* picture = drawing.Kind() == KindBitmap ? drawing.Picture() : nullptr;
    if (drawing.Kind() == KindBitmap ? picture && !picture->Empty() : drawing.FigureCount() > 0) return true;
    Refuse(env_.Text(TextId::DrawingHasNoFigures));
    return false;
}

void JobControl::StartJob() {
    JobDrawing* drawing = host_.ActiveDrawing();
    const CommandDrawing uses(commandDrawing_, drawing);
    if (!drawing || !HasFigures(*drawing) || !LinkCheck()) return;
    KeepStartZWithinAxis();
    const tplotparams& pp = ctx_.PlotParams;
    const int kind = drawing->Kind();
    const CutSettings js = CutSettingsOf(settings_);
    const double scale = js.Scale;
    const double sx = scale * UnitsToMm(kind, drawing->Width()) / 100;
    const double sy = scale * UnitsToMm(kind, drawing->Height()) / 100;
    const double d = js.AllowForDiameter && kind != KindGcode ? js.ToolDiameter : 0.0;
    const double p = js.Polishing && kind != KindGcode ? js.PolishThickness : 0.0;

    if (kind == KindBitmap) {
        const double workSpeed = js.WorkSpeed;
        const double run =
            RunUpDistance(ctx_, static_cast<std::int32_t>(ctx_.SpeedToTimer(RoundTo<std::int32_t>(workSpeed))));
        const double bx = ctx_.PlotState.BaseX / 100;
        if (bx >= run && sx + bx + d / 2 + run <= ctx_.WorkAreaX) {
            panel_.EnableSpeedPower(false);
            // The machine's status and base point were read just above, with nothing sent or
            // shown since: the burn goes on from them.
            BurnChecked(*drawing, js);
        } else {
            notifier_.Message(env_.Text(TextId::RunUpBeyondWorkArea), MessageKind::Error, Buttons::Ok,
                              env_.Text(TextId::AccelerationDistance) + " " + ShortestNumber(run) + " [mm], V " +
                                  ShortestNumber(workSpeed));
        }
        return;
    }

    // Every check of the drawing and of the job written from it comes before the first command:
    // a refused START moves nothing and leaves a held job held.
    if (!WorkAreaChecks(sx, sy, d, p)) return;
    if (kind == KindGcode) startHeight_.ForJob(drawing->GcodeMaxZ());
    if (pp.Laser) startHeight_.ForJob(0);
    if (pp.ZReversed) startHeight_.ForJob(-js.MaterialThickness);

    // The first go-to goes to the height set so far; the tool paths work out the job's own.
    const double goToZ = startHeight_.Z();
    BusyCursor cursor(notifier_);
    const int outputKind = kind == KindGcode ? 5 : 4;
    if (kind != KindGcode && !drawing->HatchingDone()) {
        if (const std::optional<double> z = drawing->AddOutline(js)) startHeight_.ForJob(*z);
    }
    std::optional<WrittenJob> written =
        drawing->Save(JobFile(), 0, drawing->FigureCount() - 1, outputKind, js, startHeight_.Z());
    if (!written) return;
    jobForOtherModel_ = false;
    if (pp.Laser && js.FlyingStart && !FlyingStartChecks(d, *written)) return;
    if (!ctx_.ArmLink && !transfer_.CheckSize(written->path)) return;
    // Read back and checked once; the streamer sends these very bytes.
    if (!CheckWrittenJob(*written, ctx_, env_, notifier_)) return;

    if (!Sent(TravelSpeedCommand(js.TravelSpeed)) || !Sent(Bytes({'F', 0}))) return;
    // A go-to that did not arrive leaves the machine as it was told so far: a held job stays held.
    if (ctx_.ArmLink && !GoToStart(goToZ)) return;
    // "C" and "Q" end whatever the controller held: the new job takes its place.
    TakeOver();
    if (!SendWait("C")) return;
    if (!SendWait("Q") || !SendWait("Q") || !SendWait("C")) return;

    if (!ctx_.ArmLink) {
        panel_.StopTimer();
        const int result = RunTransfer();
        if (result == 1 && layer_.MoveToPoint(0, 0, startHeight_.Z())) transfer_.SendStart();
        panel_.StartTimer();
    } else if (AtJobZero()) {
        StartStream(std::move(*written));
    }
    panel_.EnableMotionControls(false);
}

void JobControl::Powtrz1Click() {
    // A job that streams runs on: sent again from its start it would run from the middle of
    // the work.
    FollowConnection();
    if (session_.State() == JobState::Streaming) {
        notifier_.Status(env_.Text(TextId::JobRunsRefused));
        return;
    }
    Run(JobRequest::Repeat, [this] {
        if (!ctx_.ArmLink) {
            KeepStartZWithinAxis();
            // The job kept in the controller's memory runs again (its own checks and messages);
            // a hold of it is over once it does.
            if (transfer_.Repeat(host_.OpenFileName(), startHeight_.Z())) session_.ForgetHeld();
            return;
        }
        // A job made for the machine model before this one is not sent to this one.
        if (jobForOtherModel_) {
            notifier_.Message(env_.Text(TextId::JobForOtherModel), MessageKind::Error, Buttons::Ok,
                              host_.OpenFileName());
            return;
        }
        // The newer controller does not answer: nothing is sent (the status read of a missing
        // USB machine reads zeros), and the operator is told so first.
        if (!MachineAnswers(layer_, env_, notifier_)) return;
        if (MachineRunsJob()) return;
        // An empty job or one cut short is refused before the machine is told anything.
        WrittenJob again;
        again.path = JobFile();
        if (!CheckWrittenJob(again, ctx_, env_, notifier_)) return;
        KeepStartZWithinAxis();
        if (!Sent(TravelSpeedCommand(settings_.Number(setting::TravelSpeed)))) return;
        // The job streams again from its zero only: a go-to that did not arrive leaves a held
        // job held.
        if (!AtJobZero()) return;
        TakeOver();
        if (!Sent("C")) return;
        StartStream(std::move(again));
    });
}

void JobControl::Wstrzymaj1Click() {
    FollowConnection();
    const JobState s = session_.State();
    // A burn pauses after its line; once asked is enough. A held job is held already.
    if (s == JobState::Burning || s == JobState::BurnPausing) {
        if (burn_) burn_->RequestPause();
        session_.BurnPauseAsked();
        return;
    }
    if (s == JobState::Held || s == JobState::BurnPaused) return;
    // A job not streamed from here (run from the controller's memory) is held where it runs.
    if (s == JobState::Idle) jobConnection_ = layer_.Connection();
    Run(JobRequest::Hold, [this] {
        BusyCursor cursor(notifier_);
        KeepStartZWithinAxis();  // the tool is lifted to it over the held point
        if (panel_.Hold()) session_.Parked();
    });
}

void JobControl::Kontynuacja1Click() {
    FollowConnection();
    const JobState s = session_.State();
    // A paused burn goes on only when the burn is what is held.
    if ((s == JobState::BurnPaused || s == JobState::BurnPausing) && burn_) {
        panel_.EnableSpeedPower(false);
        burn_->Continue();
        session_.BurnResumed();
        return;
    }
    Run(JobRequest::Continue, [this] {
        KeepStartZWithinAxis();
        BusyCursor cursor(notifier_);
        if (panel_.Continue()) session_.TakenUp();
    });
}

void JobControl::Tnijwybran1Click() {
    Run(JobRequest::Selected, [this] { Selected(false); });
}

void JobControl::Startodwybranej1Click() {
    Run(JobRequest::Selected, [this] { Selected(true); });
}

void JobControl::Selected(bool fromSelected) {
    JobDrawing* drawing = host_.ActiveDrawing();
    const CommandDrawing uses(commandDrawing_, drawing);
    if (!drawing || drawing->Kind() == KindBitmap || !HasFigures(*drawing)) return;
    if (drawing->SelectedFigure() < 0) {
        notifier_.Message(env_.Text(TextId::ChooseFigureFirst), MessageKind::Information, Buttons::OkCancel,
                          host_.OpenFileName());
        return;
    }
    if (!MachineAnswers(layer_, env_, notifier_)) return;
    KeepStartZWithinAxis();
    const CutSettings js = CutSettingsOf(settings_);
    // The job is written and checked before the first command: one refused leaves a held job
    // held.
    if (const std::optional<double> z = drawing->AddOutline(js)) startHeight_.ForJob(*z);
    const double startZ = startHeight_.Z();
    std::optional<WrittenJob> written =
        fromSelected ? drawing->SaveFromSelected(JobFile(), js, startZ) : drawing->SaveSelected(JobFile(), js, startZ);
    if (!written) return;
    jobForOtherModel_ = false;
    if (!CheckWrittenJob(*written, ctx_, env_, notifier_)) return;

    const std::string speed = TravelSpeedCommand(js.TravelSpeed);
    if (!Sent(speed) || !Sent(Bytes({'F', 0}))) return;
    // "Q" ends whatever the controller held: the new job takes its place.
    TakeOver();
    if (!SendWait("Q") || !SendWait("Q") || !SendWait("C")) return;
    if (!Sent(speed)) return;
    if (!fromSelected && !Sent(Bytes({'F', 0}))) return;

    BusyCursor cursor(notifier_);
    if (!ctx_.ArmLink) {
        // The panel's timer would poll the machine between the kilobytes of the transfer.
        panel_.StopTimer();
        const int result = RunTransfer();
        // A "G" that did not arrive has been reported; the stored job stays unstarted.
        if (result == 1 && layer_.MoveToPoint(0, 0, startHeight_.Z())) (void)Sent("G");
        panel_.StartTimer();
    } else if (layer_.MoveToPoint(0, 0, startHeight_.Z())) {
        StartStream(std::move(*written));
    } else {
        (void)Sent(Bytes({'F', 2}));  // the go-to missed; a lost "F" has been reported
    }
}

void JobControl::WypalBMP1Click() {
    Run(JobRequest::Burn, [this] { Burn(); });
}

void JobControl::Burn() {
    JobDrawing* drawing = host_.ActiveDrawing();
    const CommandDrawing uses(commandDrawing_, drawing);
    if (!drawing || drawing->Kind() != KindBitmap || !HasFigures(*drawing) || !LinkCheck()) return;
    BurnChecked(*drawing, CutSettingsOf(settings_));
}

void JobControl::BurnChecked(JobDrawing& drawing, const CutSettings& js) {
    const tplotparams& pp = ctx_.PlotParams;
    const double width = js.PictureWidth;
    const double height = js.PictureHeight;
    drawing.SetSizeMm(width, height);
    const double scale = js.Scale;
    if (!WorkAreaChecks(scale * width / 100, scale * height / 100, 0, 0)) return;

    if (!Sent(TravelSpeedCommand(js.TravelSpeed)) || !Sent(Bytes({'F', 0}))) return;
    // The laser burns at the material's surface: the burn's own height, kept to the burn. The
    // job start height the operator set stays for the jobs that follow.
    const double burnZ = pp.Laser ? -js.MaterialThickness : startHeight_.Z();
    if (ctx_.ArmLink && !layer_.MoveToPoint(0, 0, burnZ)) return;
    TakeOver();
    if (!SendWait("C")) return;

    EndBurn();
    const RasterPicture* picture = drawing.Picture();
    auto burn = std::make_unique<tBMPThread>(ctx_, env_, layer_, &panel_);
    burn->SetDispatcher(dispatcher_);
    burn->Child = picture;
    settings_.SetPictureSize(picture->Width, picture->Height);
    burn->HeightMm = height;
    burn->WidthMm = width;
    burn->Pitch = js.BurnPitch;
    burn->BlackPower = js.PowerForBlack;
    burn->WhitePower = js.PowerForWhite;
    burn->OneWay = js.BurnOneWay;
    burn->IdlePower = js.LaserIdlePower;
    burn->StartZ = burnZ;
    {
        BusyCursor cursor(notifier_);
        burn->PrepareLines();
    }
    const std::uint32_t work = ctx_.SpeedToTimer(RoundTo<std::int32_t>(js.WorkSpeed * pp.Multiplier, "work speed"));
    // The burn's work speed, idle power and speed set must all be in the machine before the
    // first line; one that did not arrive ends the burn before it starts.
    if (!Sent(Bytes({'V', 1}) + IntToBytes4(work)) || !Sent(Bytes({'T', 3, IdlePowerByte(burn->IdlePower)})) ||
        !Sent(Bytes({'F', 1})))
        return;
    // The reports reach job control only while this burn runs: one ended from here (EndBurn)
    // drops what it had handed over.
    const tBMPThread* reporting = burn.get();
    burn->OnPaused = [this, reporting] { BurnPausedItself(reporting); };
    burn->OnEnded = [this, reporting] { BurnEndedItself(reporting); };
    burn_ = std::move(burn);
    burnDrawing_ = &drawing;
    if (!StartBurnThread(*burn_)) {
        // Nothing was burnt: the machine goes back to its travel speeds, as at a burn's end, and
        // the session stays free.
        EndBurn();
        (void)Sent(Bytes({'F', 0}));  // a lost "F" has been reported
        notifier_.Message(env_.Text(TextId::BurnThreadNotStarted), MessageKind::Error, Buttons::Ok, "");
        return;
    }
    session_.BurnStarted();
}

// A paused or ended burn is replaced: asked to end, woken and joined, never freed while it runs.
void JobControl::EndBurn() {
    if (!burn_) return;
    burn_->TerminateAndJoin();
    burn_.reset();
    burnDrawing_ = nullptr;
}

void JobControl::BurnPausedItself(const tBMPThread* burn) {
    // A Continue given while the report was on its way has taken the pause back already.
    if (burn == burn_.get() && burn_->PauseRequested()) session_.BurnPausedNow();
}

void JobControl::BurnEndedItself(const tBMPThread* burn) {
    // The thread is joined when the next burn starts or the program closes.
    if (burn == burn_.get()) session_.BurnEnded();
}

bool JobControl::DrawingMayClose(const JobDrawing* drawing) const { return !drawing || drawing != commandDrawing_; }

bool JobControl::CommandRunning() const {
    const JobState s = session_.State();
    return s == JobState::JobCommand || s == JobState::PanelAction || s == JobState::Holding ||
           s == JobState::Continuing;
}

void JobControl::DrawingClosing(const JobDrawing* drawing) {
    if (!burn_ || burnDrawing_ != drawing) return;
    EndBurn();
    session_.BurnEnded();
}

void JobControl::Shutdown() {
    EndBurn();
    session_.BurnEnded();
}

}  // namespace vellisk
