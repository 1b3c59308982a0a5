#pragma once
// The bitmap burn of a laser machine: a grey picture burnt line by line in a worker thread so
// that the program stays alive. Before the thread starts, every raster line is worked out as one
// laser power byte per pixel (PrepareLines, on the GUI thread). For each line the thread sends
// the power bytes, moves to the line start on the left or the right, and sends the run-up, the
// raster move that fires the bytes and the run-out; the next line goes the other way unless
// one-way burning is set. Between lines it pauses when asked (the panel's STOP, the hold
// command, the machine's STOP key) and the control panel's display is refreshed on the GUI
// thread while the thread waits.
//
// The burn ends on the first command the link could not deliver, on a status that does not
// come, and when the active link changes (the controller gone, or another connection in its
// place): a raster line shifted by one missing command is spoilt, and a new connection has not
// had the burn's start. It then sends nothing more and says so once, with the line where it
// stopped, on the GUI thread, only while the burn has not been ended from there (closing the
// window says nothing more).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing_window/raster_project.h"
#include "model/lang_texts.h"
#include "platform/worker_thread.h"

namespace vellisk {

class MachineContext;
class CommandLayer;
struct ProgramEnvironment;
class JobPanel;
struct tplotparams;

// One raster line: a power byte per pixel (the two leading values are always 0).
struct tLinia {
    std::int32_t Reserved1 = 0, Reserved2 = 0;
    std::vector<std::uint8_t> Power;
};

// The commands of one line, as they go out: `data` before the controller's busy wait ("SBD"
// with the packet count, then the power bytes in packets of up to 15), `moves` after the move
// to the line start ("F"#1, "SA" + run-up factor, run-up, "SBS", raster, run-out).
struct BurnLineCommands {
    std::vector<std::string> data;
    std::vector<std::string> moves;
};

// What one line's moves need: steps of the picture width and of half a pitch, the run-up in X
// steps, the Y feed of the run-out, and the machine's multiplier and run-up factor.
struct BurnLineGeometry {
    std::int32_t WidthSteps = 0;
    std::int32_t HalfPitchSteps = 0;
    std::int32_t RunUpSteps = 0;
    std::int32_t FeedSteps = 0;
    std::int32_t Multiplier = 1;
    std::int32_t RunUpFactor = 0;
    std::int32_t PixelsPerLine = 0;
};

BurnLineCommands BuildBurnLine(const tLinia& line, bool forward, const BurnLineGeometry& g);

// Run-up in X motor steps for a work-speed timer value of the machine in force: the ramp index
// of the timer (per multiplier) times the run-up factor plus one.
std::int32_t RunUpSteps(const MachineContext& ctx, std::int32_t timer);
// The run-up in mm.
double RunUpDistance(const MachineContext& ctx, std::int32_t timer);

// The laser's idle power as a byte: round(percent x 255 / 100), held to 0..255.
std::uint8_t IdlePowerByte(double percent);

class tBMPThread : public WorkerThread {
public:
    static constexpr std::int32_t kMaxPixelsPerLine = 16380;
    static constexpr std::size_t kPacketBytes = 15;

    // `panel` (may be null) is refreshed on the GUI thread through the dispatcher.
    tBMPThread(MachineContext& ctx, const ProgramEnvironment& env, CommandLayer& layer, JobPanel* panel);
    ~tBMPThread() override;

    // --- filled by the burn command before PrepareLines ---
    const RasterPicture* Child = nullptr;  // the picture burnt (read only by PrepareLines)
    double HeightMm = 0.0, WidthMm = 0.0;
    double BlackPower = 0.0, WhitePower = 0.0;  // % for grey 0 and 255
    double Pitch = 0.0;                         // line and pixel pitch, mm
    bool OneWay = false;                        // every line left to right
    double IdlePower = 0.0;                     // laser idle power, %
    double StartZ = 0.0;                        // the job's start height, mm

    // What the burn tells job control, on the GUI thread through the dispatcher (set before
    // Start): it has paused after its line (asked to, or by the machine's STOP key) and waits for
    // Continue; it has ended by itself (burnt whole, stopped by the link, a value out of range).
    // Neither comes once the burn was ended from the GUI thread (TerminateAndJoin): the work
    // handed over is dropped then, never run late.
    std::function<void()> OnPaused;
    std::function<void()> OnEnded;

    // --- worked out by PrepareLines ---
    std::vector<tLinia> Lines;
    std::int32_t LineCount = 0;
    std::int32_t PixelsPerLine = 0;

    // --- from the GUI thread ---
    // Asks the burn to pause after the line it burns (Hold, the panel's STOP).
    void RequestPause() { pauseRequested_ = true; }
    bool PauseRequested() const { return pauseRequested_.load(); }
    // Takes a pause (asked for or already made) back: the burn goes on with its next line.
    void Continue() {
        pauseRequested_ = false;
        Resume();
    }

    // The burn ended because the link failed (one message was given).
    bool LinkLost() const { return linkLost_.load(); }
    // The line being burnt (1-based; 0 before the first), of LineTotal().
    std::int32_t CurrentLine() const { return currentLine_.load(); }
    std::int32_t LineTotal() const { return lineTotal_.load(); }

    // Builds the lines from the picture. A pitch that is not positive, a missing picture or a
    // power outside the byte range throws CoreError(Range) and leaves no lines.
    void PrepareLines();
    double SamplePixelPower(std::int32_t i, std::int32_t l) const;
    void FreeLines() { Lines.clear(); }

protected:
    void Execute() override;

private:
    // Sends one command; false (and the burn is over) when it did not reach the machine.
    bool Send(const std::string& command);
    // A status read; false (and the burn is over) when the controller did not answer.
    bool ReadStatus();
    // Waits for idle; false when the wait did not end idle (the burn is over).
    bool WaitIdle();
    // The link failed: nothing more is sent; one message on the GUI thread.
    void Fail();
    void RefreshPanel();
    // Puts the burn's state in the status bar (on the GUI thread): the line being burnt, the
    // pause, the end, or the line where a failed link stopped it.
    void ShowBurnStatus(const std::string& text);
    // Runs one of the reports above on the GUI thread and waits for it.
    void Report(const std::function<void()>& report);
    std::string LineText(TextId words) const;
    void EndSequence();

    MachineContext& ctx_;
    const ProgramEnvironment& env_;
    CommandLayer& layer_;
    JobPanel* panel_;
    double base_ = 0.0, slope_ = 0.0;
    const void* link_ = nullptr;  // the link the burn started on
    std::atomic<bool> linkLost_{false};
    std::atomic<std::int32_t> currentLine_{0};
    std::atomic<std::int32_t> lineTotal_{0};
    std::atomic<bool> allBurnt_{false};
    std::atomic<bool> pauseRequested_{false};
};

}  // namespace vellisk
