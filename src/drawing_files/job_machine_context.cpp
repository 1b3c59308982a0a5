/*
 * Builds the job writer's machine snapshot from a machine context: it copies the parameter set,
 * the link values and the caller's start height and G-code power. It then wraps the controller's
 * speed conversion and ramp look-ups in closures that hold their own copies.
 */
#include "drawing_files/job_machine_context.h"

#include "machine_link/machine_context.h"

namespace vellisk {

JobMachine JobMachineOf(const MachineContext& ctx, double startZ, double gcodePower) {
    const tplotparams& p = ctx.PlotParams;
    JobMachine m;
    m.Multiplier = p.Multiplier;
    m.StepsX = p.StepsX;
    m.StepsY = p.StepsY;
    m.StepsZ = p.StepsZ;
    m.MaxSpeed = p.MaxSpeed;
    m.MaxZSpeed = p.MaxZSpeed;
    m.MinFeed = p.MinFeed;
    m.AccelFactor = p.AccelFactor;
    m.AccelFactorAlt = p.AccelFactorAlt;
    // Any nonzero flag in the parameter set counts as set.
    m.ArmController = p.ArmController != 0;
    m.Laser = p.Laser != 0;
    m.ZReversed = p.ZReversed != 0;

    m.ArmLink = ctx.ArmLink;
    m.Firmware550 = ctx.Firmware550;
    m.ModelCode = ctx.ModelCode;
    m.SpindleScale = ctx.SpindleScale;
    m.JobStartZ = startZ;
    m.GcodePower = gcodePower;

    // The ramp tables are constant for the run; the look-up context is copied by value.
    const RampContext ramp = ctx.Ramp();
    // The lambda copies the parameter set, so later changes to the context do not reach the
    // conversion.
    m.SpeedToTimer = [p](std::int32_t feed) { return SpeedToTimer(p, feed); };
    m.RampTimerAt = [ramp](std::int32_t index) { return RampTimerAt(ramp, index); };
    m.RampIndexOfTimer = [ramp](std::int32_t timer) { return RampIndexOfTimer(ramp, timer); };
    return m;
}

}  // namespace vellisk
