#pragma once
// The job streamer of the newer controller (USB or Ethernet). The controller keeps a command
// buffer of limited size and reports when it is full, so the job file "out.cnx" goes out a
// slice at a time: on each tick of the control panel's timer the streamer polls the status and,
// while the buffer-full bit is clear, passes up to 100 commands to the command layer. After the
// 17th command it sends "G", which lets the controller run what it has buffered. Progress shows
// in the main window's status bar.
//
// The file is cut into commands with the command-length table. Every command byte and every
// length is checked against the file before anything is sent: a byte that starts no command or
// a last command cut short by the end of the file is reported and the job is not streamed.
// A command that the link could not deliver (no machine on USB, a USB transfer that failed or
// timed out, an Ethernet echo that was missing, short or different) ends the stream with one
// message, as does the job's connection going away between ticks (the link dropped, or connected
// anew to a controller that never had the start of the job): a job's moves are relative, so one
// missing command would shift every later cut.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>

#include "machine_link/command_layer.h"
#include "machine_link/machine_context.h"
#include "machine_link/written_job.h"
#include "platform/notifier.h"

namespace vellisk {

// Where a job file stops being a sequence of whole commands, or a whole job.
struct JobFileFault {
    enum Kind { None, BadCommandByte, CutShort, Empty, NoEndCommand } kind = None;
    std::size_t offset = 0;  // offset of the command that is wrong
    std::uint8_t byte = 0;   // its first byte
};

// Checks that `data` is a sequence of whole commands of `lengths`.
JobFileFault CheckJobFile(std::string_view data, const CommandLengthTable& lengths);

// Checks that `data` is a whole job for the machine in force: whole commands, at least one, and
// the last one the job's end ("SE" on a controller that takes it, else speed set 2, "f" 2). A
// job cut at a command boundary (a power cut while it was written) would otherwise run as if
// complete.
JobFileFault CheckWholeJob(std::string_view data, const MachineContext& ctx);

class TTransArm {
public:
    static constexpr int kCommandsPerTick = 100;
    static constexpr std::int32_t kStartAfterCommands = 17;

    // `env` gives the job file's folder and the texts of the status line and messages.
    TTransArm(MachineContext& ctx, const ProgramEnvironment& env, CommandLayer& layer, Notifier& notifier);

    // Opens ProgramDir + "out.cnx" (or `file`) and starts streaming it. A file that cannot be
    // read throws CoreError(InputOutput); a damaged file is reported in a message box and false
    // is returned (nothing is sent).
    bool start();
    bool start(const std::filesystem::path& file);
    // Streams a job read back and checked whole (CheckWrittenJob) without reading it again; one
    // not checked is read and checked from its file.
    bool start(WrittenJob job);
    // Ends the stream: "Transmisja zakonczona" in the status bar when the whole job was sent,
    // else "Job stopped at N%"; the file is let go.
    void stop();
    // One slice; the panel's timer calls it while Streaming().
    void Tick();

    bool Streaming() const { return streaming_; }
    // The last slice went out with the buffer free: no status traffic is due between slices.
    bool Feeding() const { return feeding_; }
    // Called once whenever a stream ends: sent whole, stopped, abandoned or replaced.
    std::function<void()> onEnded;
    std::int32_t CommandsSent() const { return commandsSent_; }
    // The connection the job streams on (the one it started on).
    const LinkConnection& Connection() const { return connection_; }
    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return data_.size(); }
    const std::string& LastText() const { return lastText_; }
    // How far the last job got when it was stopped or abandoned before its end (per cent of its
    // bytes sent); none while it streams or when it was sent whole.
    std::optional<int> StoppedAt() const { return stoppedAt_; }
    // "Job stopped at N%" for StoppedAt().
    std::string StoppedText() const;

private:
    void ShowProgress(bool withSpinner);
    // The stream is over (onEnded once).
    void Ended();
    void Begin(std::string data);
    // Ends the stream; the status bar says how far the job got (a message tells the operator
    // why).
    void Abandon();
    // Per cent of the job's bytes sent.
    int Percent() const;
    void Damaged(const JobFileFault& fault);
    void LinkLost(int code);

    MachineContext& ctx_;
    const ProgramEnvironment& env_;
    CommandLayer& layer_;
    Notifier& notifier_;
    std::string data_;
    std::size_t pos_ = 0;
    std::int32_t commandsSent_ = 0;
    bool streaming_ = false;
    bool feeding_ = false;
    std::uint8_t spinner_ = 0;
    std::optional<int> stoppedAt_;
    std::string lastText_;
    LinkConnection connection_;  // the connection the job started on
};

}  // namespace vellisk
