// The parallel-port job transfer against the simulated controller's register-level peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "machine_link/lpt_transfer.h"
#include "model/numeric.h"
#include "sim/lpt_rig.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

using namespace std::chrono_literals;

// Binds a transfer to the LPT rig's context, environment, command layer and notifier, and points
// the program directory at a temporary directory, where the job file out.cnx is written.
struct TransferRig : sim::LptRig {
    Ttransmisja transfer{ctx, env, layer, notifier};
    test::TempDir dir;
    TransferRig() {
        env.ProgramDir = dir.path();
        ctx.PlotParams.StepsX = ctx.PlotParams.StepsY = ctx.PlotParams.StepsZ = 1.0;
    }
    void WriteJob(const std::string& data) { test::WriteFileBytes(dir / "out.cnx", data); }
    // Runs the dialog's life: activate, tick until a result, deactivate.
    int Run(int breakAfterTicks = -1) {
        transfer.Activate();
        int result = Ttransmisja::Running;
        for (int tick = 0; result == Ttransmisja::Running && tick < 100000; ++tick) {
            if (tick == breakAfterTicks) transfer.RequestBreak();
            result = transfer.Tick();
        }
        transfer.Deactivate();
        return result;
    }
};

// Builds a job of the given number of random commands, each padded with random bytes to the length
// the default CommandLengthTable gives its letter, so every command is whole. The same seed always
// gives the same job.
std::string JobOf(std::size_t commands, std::uint32_t seed) {
    std::mt19937 rng(seed);
    CommandLengthTable t;
    const std::string letters = "acfqrtvy";
    std::string data;
    for (std::size_t i = 0; i < commands; ++i) {
        const char c = letters[rng() % letters.size()];
        data.push_back(c);
        for (std::size_t k = 1; k < t.LengthOf(static_cast<std::uint8_t>(c)); ++k)
            data.push_back(static_cast<char>(rng()));
    }
    return data;
}

TEST(Ttransmisja, SendsTheWholeJobByteExactOneKilobyteATick) {
    TransferRig r;
    const std::string job = JobOf(3000, 5);
    r.WriteJob(job);
    r.transfer.Activate();
    // TotalKb rounds the size in kilobytes half to even, so a 1025-byte job counts as 1.
    EXPECT_EQ(r.transfer.TotalKb(), static_cast<std::int64_t>(RoundHalfEven(job.size() / 1024.0)));
    std::vector<std::size_t> sentAfter;
    int result = Ttransmisja::Running;
    while (result == Ttransmisja::Running) {
        result = r.transfer.Tick();
        sentAfter.push_back(r.transfer.BytesSent());
    }
    r.transfer.Deactivate();
    EXPECT_EQ(result, Ttransmisja::Done);
    // The first tick sends one byte and each later tick 1024 more: 1, 1025, 2049.
    EXPECT_EQ(sentAfter[0], 1u);
    EXPECT_EQ(sentAfter[1], 1025u);
    EXPECT_EQ(sentAfter[2], 2049u);
    std::string received;
    for (auto& c : r.model.job) received += c;
    EXPECT_EQ(received, job);
    // No '@' bytes means no abort was sent on a completed transfer.
    EXPECT_EQ(r.model.CountReceived("@"), 0u);
    EXPECT_FALSE(r.transfer.LastTransferIncomplete());
    EXPECT_TRUE(r.notifier.messages.empty());
    r.transfer.SendStart();
    // SendStart sends "Pd" and then "G" as the last two logged commands.
    EXPECT_EQ(r.model.log[r.model.log.size() - 2].bytes, "Pd");
    EXPECT_EQ(r.model.log.back().bytes, "G");
}

TEST(Ttransmisja, OneByteAndOneKilobytePlusOne) {
    TransferRig r;
    r.WriteJob("c");
    EXPECT_EQ(r.Run(), Ttransmisja::Done);
    // A one-byte job is sent and finished within the first tick.
    EXPECT_EQ(r.transfer.Ticks(), 1);

    TransferRig s;
    s.WriteJob(std::string(1025, 'c'));
    s.transfer.Activate();
    EXPECT_EQ(s.transfer.TotalKb(), 1);
    // With 1025 bytes, the first tick sends 1 byte, so SentKb is still 0. The second tick sends
    // the other 1024 and ends Done with SentKb 1.
    EXPECT_EQ(s.transfer.Tick(), Ttransmisja::Running);
    EXPECT_EQ(s.transfer.SentKb(), 0);
    EXPECT_EQ(s.transfer.Tick(), Ttransmisja::Done);
    EXPECT_EQ(s.transfer.SentKb(), 1);
    EXPECT_EQ(s.transfer.Ticks(), 2);
}

TEST(Ttransmisja, BreakEndsWithTwentyAbortBytesAndRepeatRefuses) {
    TransferRig r;
    r.WriteJob(std::string(5000, 'c'));
    // The break comes after 1 + 1024 bytes. The transfer fails and ends with twenty '@' bytes.
    EXPECT_EQ(r.Run(2), Ttransmisja::Failed);
    const std::string tail = r.peer.bytesFromHost.substr(r.peer.bytesFromHost.size() - 20);
    EXPECT_EQ(tail, std::string(20, '@'));
    EXPECT_TRUE(r.model.job.empty());  // the controller dropped the partial job
    EXPECT_TRUE(r.transfer.LastTransferIncomplete());
    // After an incomplete transfer, Repeat shows one "not completed" message and sends no "G".
    r.transfer.Repeat("plate.dxf", r.startHeight.Z());
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_NE(r.notifier.messages[0].text.find("not completed"), std::string::npos);
    EXPECT_EQ(r.model.CountReceived("G"), 0u);
}

TEST(Ttransmisja, LostLinkStopsTheSliceAndRepeatRefusesThePartialJob) {
    TransferRig r;
    r.WriteJob(std::string(5000, 'c'));
    // The hook runs after each received command. At the 1500th, the peer stops acknowledging and
    // the fake clock jumps a second at each reading, so the transfer's waits run out without real
    // time passing.
    r.model.onCommand = [&](const sim::ReceivedCommand&) {
        if (r.model.job.size() == 1500) {
            r.peer.noAckBytes = -1;
            r.clock.autoStep = 1s;
        }
    };
    EXPECT_EQ(r.Run(), Ttransmisja::Failed);
    ASSERT_FALSE(r.notifier.messages.empty());
    EXPECT_EQ(r.notifier.messages.back().text, "No communication with the plotter");
    EXPECT_EQ(r.notifier.messages.back().caption, "Cutting - Start");
    EXPECT_EQ(r.model.job.size(), 1501u);  // partial job held in the controller
    EXPECT_EQ(r.model.CountReceived("@"), 0u);
    EXPECT_EQ(r.transfer.BytesSent(), 1502u);  // one strobe went unanswered, then no more

    // The controller answers again and says it holds a job: Repeat still will not run it.
    r.peer.noAckBytes = 0;
    // Back to a tiny clock step so the status exchanges of Repeat do not time out.
    r.clock.autoStep = 1us;
    r.notifier.messages.clear();
    r.transfer.Repeat("plate.dxf", r.startHeight.Z());
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    // The refusal message is captioned with the file name passed to Repeat.
    EXPECT_EQ(r.notifier.messages[0].caption, "plate.dxf");
    EXPECT_EQ(r.model.CountReceived("G"), 0u);
}

TEST(Ttransmisja, RepeatRunsAWholeStoredJobOrSaysThereIsNone) {
    TransferRig r;
    // With no job sent yet, Repeat offers OK or Cancel and tells the operator to use START.
    r.transfer.Repeat("a.plt", r.startHeight.Z());
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].text, "No file to repeat. Use START command");
    EXPECT_EQ(r.notifier.messages[0].buttons, Buttons::OkCancel);

    r.WriteJob(std::string(100, 'c'));
    ASSERT_EQ(r.Run(), Ttransmisja::Done);
    r.startHeight.Restored(0);
    EXPECT_TRUE(r.transfer.Repeat("a.plt", r.startHeight.Z()));
    EXPECT_EQ(r.model.log.back().bytes, "G");
    // A busyDepth of zero shows every busy indication Repeat raised was lowered again.
    EXPECT_EQ(r.notifier.busyDepth, 0);

    // While the stored job runs, Repeat sends nothing and says why; a go-to to the job's zero
    // that the machine does not take leaves the operator's speed set chosen, and no "G".
    const std::size_t from = r.model.log.size();
    r.model.statusByte |= sim::kStRunning;
    EXPECT_FALSE(r.transfer.Repeat("a.plt", r.startHeight.Z()));
    ASSERT_FALSE(r.notifier.statuses.empty());
    EXPECT_EQ(r.notifier.statuses.back(), "A job runs - hold it or let it end first");
    EXPECT_EQ(r.model.CountReceived("G"), 1u);
    // While the job runs, only "X" commands are logged after the first Repeat.
    for (std::size_t i = from; i < r.model.log.size(); ++i) EXPECT_EQ(r.model.log[i].bytes, "X");
    r.model.statusByte &= static_cast<std::uint8_t>(~sim::kStRunning);
    r.model.busyReads = 1000000;  // busy: the go-to does not start
    EXPECT_FALSE(r.transfer.Repeat("a.plt", r.startHeight.Z()));
    // The last command logged is F with argument 2, and no second "G" follows it.
    EXPECT_EQ(r.model.log.back().bytes, Bytes({'F', 2}));
    EXPECT_EQ(r.model.CountReceived("G"), 1u);
}

TEST(Ttransmisja, RefusesWithoutAMachineOrWhileAJobRuns) {
    TransferRig r;
    r.WriteJob("cc");
    // The ready line held low and one-second clock steps make the status read time out. The
    // transfer fails under the "Get state" caption without opening the job file.
    r.peer.readyHeldLow = true;
    r.clock.autoStep = 1s;
    EXPECT_EQ(r.Run(), Ttransmisja::Failed);
    ASSERT_FALSE(r.notifier.messages.empty());
    EXPECT_EQ(r.notifier.messages.back().caption, "Get state");
    EXPECT_FALSE(r.transfer.Opened());

    TransferRig s;
    s.WriteJob("cc");
    // With the running bit set, the transfer refuses with the "not ready" message and sends
    // nothing.
    s.model.statusByte = sim::kStRunning;
    EXPECT_EQ(s.Run(), Ttransmisja::Failed);
    ASSERT_EQ(s.notifier.messages.size(), 1u);
    EXPECT_EQ(s.notifier.messages[0].text, "Sending the file is impossible\r    the plotter is not ready");
    EXPECT_EQ(s.notifier.messages[0].caption, "Cutting - Start");
    EXPECT_EQ(s.model.CountReceived("@"), 0u);  // nothing was opened, nothing to abort
    EXPECT_TRUE(s.model.job.empty());
}

TEST(Ttransmisja, JobFileThatCannotBeReadEndsTheTransferWithAMessage) {
    TransferRig r;
    std::filesystem::create_directory(r.dir / "out.cnx");  // opens, but every read fails
    EXPECT_EQ(r.Run(), Ttransmisja::Failed);
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    // The read failure is reported once, as an error.
    EXPECT_EQ(r.notifier.messages[0].kind, MessageKind::Error);
    EXPECT_FALSE(r.transfer.Opened());
    EXPECT_TRUE(r.model.job.empty());
}

TEST(Ttransmisja, SizeLimitOfTheControllersMemory) {
    TransferRig r;
    // The limit is inclusive: exactly kMaxJobBytes passes CheckSize, one byte more is refused with
    // the buffer-size message.
    r.WriteJob(std::string(Ttransmisja::kMaxJobBytes, 'c'));
    EXPECT_TRUE(r.transfer.CheckSize(r.dir / "out.cnx"));
    r.WriteJob(std::string(Ttransmisja::kMaxJobBytes + 1, 'c'));
    EXPECT_FALSE(r.transfer.CheckSize(r.dir / "out.cnx"));
    ASSERT_EQ(r.notifier.messages.size(), 1u);
    EXPECT_EQ(r.notifier.messages[0].text, "Out of the plotter buffer size");
    EXPECT_EQ(r.notifier.messages[0].caption, "");
    EXPECT_TRUE(std::filesystem::exists(r.dir / "out.cnx"));  // the refused job is kept
    // The transfer itself refuses it too, before sending a byte.
    EXPECT_EQ(r.Run(), Ttransmisja::Failed);
    EXPECT_TRUE(r.model.job.empty());
    // The limit is 4095 × 1024 = 4193280 bytes, one kilobyte short of 4 MiB.
    EXPECT_EQ(Ttransmisja::kMaxJobBytes, 4193280u);
}

}  // namespace
}  // namespace vellisk
