/*
 * Holds a job's start height and the rules that change it. It sums three settings, can park a new
 * height while a job runs, and replaces a height outside the machine's Z travel with the default
 * brought inside that travel.
 */
#include "settings/start_height.h"

#include <algorithm>
#include <utility>

#include "machine_link/machine_context.h"
#include "machine_link/machine_params.h"
#include "settings/settings.h"

namespace vellisk {

void StartHeight::FromSettings(const Settings& settings) {
    waiting_.reset();
    z_ = settings.Number(setting::AboveTable) + settings.Number(setting::MaterialThickness) +
         settings.Number(setting::AboveMaterial);
}

void StartHeight::KeepForNextJob(double startedWith) {
    // An unchanged height leaves nothing waiting, so TakeUpWaiting later has nothing to apply.
    if (z_ == startedWith) return;
    waiting_ = z_;
    z_ = startedWith;
}

void StartHeight::TakeUpWaiting() {
    if (waiting_) z_ = *std::exchange(waiting_, std::nullopt);
}

std::optional<double> StartHeight::KeepWithinAxis(const MachineContext& ctx) {
    if (WithinAxis(ctx, z_)) return std::nullopt;
    return std::exchange(z_, Default(ctx));
}

bool StartHeight::WithinAxis(const MachineContext& ctx, double z) {
    const double zMax = ctx.WorkAreaZ;
    // The negated test also treats a NaN work area as having no limit.
    if (!(zMax > 0)) return true;
    const double zMin = ctx.PlotParams.ZReversed ? -zMax : 0.0;
    return z >= zMin && z <= zMax;
}

double StartHeight::Default(const MachineContext& ctx) {
    const double zMax = ctx.WorkAreaZ;
    if (!(zMax > 0)) return kDefault;
    // The clamp only bites on a short axis: a 15 mm axis turns the 20 mm default into 15, whether
    // Z is reversed or not.
    return std::clamp(kDefault, ctx.PlotParams.ZReversed ? -zMax : 0.0, zMax);
}

}  // namespace vellisk
