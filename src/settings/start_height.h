#pragma once
// The job's start height: the height the tool starts a job from and is lifted to over a held
// point. It is the one place that keeps it and its rules: what the settings give, what a job's
// kind or its tool-path preparation gives, a height within the machine's Z axis or the default,
// and a height set while a job was under way that waits for the next job (the running one keeps
// its own). Whoever needs the height is handed its value; nobody else keeps it.
#include <optional>

namespace vellisk {

class MachineContext;
class Settings;

class StartHeight {
public:
    static constexpr double kDefault = 20.0;  // mm, until a machine's Z axis says otherwise

    // The height in hand: the job's, or the next one's when no job is under way (mm).
    double Z() const { return z_; }
    // A height set while a job was under way, kept for the next job.
    std::optional<double> Waiting() const { return waiting_; }
    // The height the configuration keeps for the program's next start.
    double Kept() const { return waiting_.value_or(z_); }

    // The height read back from the program's state at its start (or its default).
    void Restored(double z) { z_ = z; }
    // The configuration's OK: above the table, the material and above the material; a height
    // that waited is replaced by it.
    void FromSettings(const Settings& settings);
    // The height a job works out for itself: its tool-path preparation's, or its kind's (the
    // highest point of a G-code drawing, a laser's 0, a downward Z axis's material surface).
    void ForJob(double z) { z_ = z; }
    // The configuration was changed while a job was under way: the job keeps the height it
    // was started with and the new one waits for the next job.
    void KeepForNextJob(double startedWith);
    // A new job takes up the height that waited for it.
    void TakeUpWaiting();
    // A height beyond the machine's Z axis is replaced by the default; the one replaced is given
    // back to be told.
    [[nodiscard]] std::optional<double> KeepWithinAxis(const MachineContext& ctx);

    // Within 0..Z of the machine's Z axis (the built-in 500 mm until the machine has reported its
    // own), or from -Z on a machine that measures Z downward. A machine that reports no Z axis
    // takes any height.
    static bool WithinAxis(const MachineContext& ctx, double z);
    // The default height, brought inside the Z axis.
    static double Default(const MachineContext& ctx);

private:
    double z_ = kDefault;
    std::optional<double> waiting_;
};

}  // namespace vellisk
