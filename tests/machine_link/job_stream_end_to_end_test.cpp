// A job written by the job writer from a G-code program goes to the simulated controller over
// both roads: the parallel-port transfer and the newer controller's streamer. The controller
// must receive the file's commands, in order, byte for byte.
#include <gtest/gtest.h>

#include "drawing_files/gcode_reader.h"
#include "drawing_files/job_test_support.h"
#include "drawing_files/job_writer.h"
#include "machine_link/command_layer.h"
#include "machine_link/lpt_transfer.h"
#include "machine_link/trans_arm.h"
#include "sim/controller_model.h"
#include "sim/fake_arm_transport.h"
#include "sim/fake_clock.h"
#include "sim/lpt_rig.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

// Writes the pocket job with parameter set 0 to the given path and returns what
// test::WritePocketJob gives back. The tests split it by command lengths as the expected command
// list.
std::string WritePocketJob(const std::filesystem::path& out) { return test::WritePocketJob(test::ParallelSet0(), out); }

TEST(JobStreamEndToEnd, WrittenJobOverTheParallelPortTransfer) {
    test::TempDir dir;
    const std::string job = WritePocketJob(dir / "out.cnx");
    // A job of more than 100 bytes keeps the comparison below from passing on two empty command
    // lists.
    ASSERT_GT(job.size(), 100u);

    sim::LptRig r;
    r.env.ProgramDir = dir.path();
    Ttransmisja transfer(r.ctx, r.env, r.layer, r.notifier);
    transfer.Activate();
    int result = Ttransmisja::Running;
    // Ticks until the transfer leaves Running. The 100000 cap keeps a stuck transfer from hanging
    // the test; the Done assertion then fails instead.
    for (int tick = 0; result == Ttransmisja::Running && tick < 100000; ++tick) result = transfer.Tick();
    transfer.Deactivate();
    ASSERT_EQ(result, Ttransmisja::Done);
    transfer.SendStart();
    // The model's job must equal the file cut by the context's command lengths, in order and byte
    // for byte.
    EXPECT_EQ(r.model.job, test::JobCommands(job, r.ctx.CommandLengths));
    // After SendStart the last three bytes the host put on the port are "PdG".
    EXPECT_EQ(r.peer.bytesFromHost.substr(r.peer.bytesFromHost.size() - 3), "PdG");
    EXPECT_TRUE(r.notifier.messages.empty());
}

TEST(JobStreamEndToEnd, WrittenJobThroughTheStreamerOverUsb) {
    test::TempDir dir;
    const std::string job = WritePocketJob(dir / "out.cnx");

    sim::ControllerModel model;
    // These simulated buffer settings make the streamer meet a full buffer during the job; an
    // overflowCount of zero shows it never sent past the room the model reported.
    model.bufferCapacity = 40;
    model.bufferSize = 141;
    model.drainPerStatusRead = 25;
    sim::FakeClock clock;
    sim::FakeArmTransport usb(model, LinkKind::Usb);
    test::MachineRig machine;
    // Marks the machine as using the newer controller's link, the road the streamer takes through
    // the command layer.
    machine.ctx.ArmLink = true;
    machine.env.ProgramDir = dir.path();
    test::RecordingNotifier notifier;
    CommandLayer layer(machine.ctx, machine.env, notifier, clock);
    layer.SetUsb(&usb);
    TTransArm streamer(machine.ctx, machine.env, layer, notifier);
    ASSERT_TRUE(streamer.start());
    // Ticks until streaming ends, capped at 100000 ticks so a stalled streamer fails the test
    // instead of hanging it.
    for (int i = 0; i < 100000 && streamer.Streaming(); ++i) streamer.Tick();
    EXPECT_FALSE(streamer.Streaming());
    EXPECT_EQ(model.job, test::JobCommands(job, machine.ctx.CommandLengths));
    EXPECT_EQ(model.overflowCount, 0u);
    // Exactly one "G" shows the streamer sent the start command once, after the whole job.
    EXPECT_EQ(model.CountReceived("G"), 1u);
}

}  // namespace
}  // namespace vellisk
