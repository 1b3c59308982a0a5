/*
 * Checks that JobMachineOf copies the model set selected in the machine context into a JobMachine,
 * including its flags and its speed and ramp conversions, and that a snapshot keeps its values
 * after the context selects another model while a new snapshot follows it.
 */
#include <gtest/gtest.h>

#include "drawing_files/job_machine_context.h"
#include "machine_link/machine_context.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

TEST(JobMachineOf, SnapshotOfTheSetInForce) {
    test::MachineRig machine;
    test::RecordingNotifier n;
    machine.ctx.PlotState.Model = "PRV";
    machine.ctx.FirmwareVersion = 551;
    SelectMachineModel(machine.ctx, machine.env, n);
    JobMachine m = JobMachineOf(machine.ctx, machine.startHeight.Z(), 12000.0);
    EXPECT_EQ(m.Multiplier, 2);
    EXPECT_DOUBLE_EQ(m.StepsX, 10.0);
    EXPECT_TRUE(m.ArmController);
    EXPECT_TRUE(m.ArmLink);
    EXPECT_TRUE(m.Firmware550);
    EXPECT_EQ(m.ModelCode, "PRV");
    EXPECT_DOUBLE_EQ(m.GcodePower, 12000.0);
    EXPECT_EQ(m.SpeedToTimer(1000), 4800u);
    EXPECT_EQ(m.RampTimerAt(6), 9213);  // divisor 2
    // Looking up the timer just returned gives index 6 back, so the two ramp conversions agree at
    // this point.
    EXPECT_EQ(m.RampIndexOfTimer(9213), 6);

    // Later changes of the context leave the snapshot alone.
    machine.ctx.PlotState.Model = "BKT";
    SelectMachineModel(machine.ctx, machine.env, n);
    EXPECT_EQ(m.SpeedToTimer(1000), 4800u);
    // The same feed of 1000 gives 800 from the new snapshot, against 4800 from the old one.
    EXPECT_EQ(JobMachineOf(machine.ctx, machine.startHeight.Z()).SpeedToTimer(1000), 800u);
    EXPECT_EQ(JobMachineOf(machine.ctx, machine.startHeight.Z()).RampTimerAt(0), 8514);
}
