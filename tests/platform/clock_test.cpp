/*
 * Checks the timing helpers against a fake clock whose reads advance it by autoStep: when
 * Stopwatch counts as expired around its limit, how BusyDelay calibrates once and then delays by
 * counting clock reads, and how WaitMs spins until the wait has passed.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "sim/fake_clock.h"

namespace vellisk {
namespace {

using namespace std::chrono_literals;

TEST(Stopwatch, RunsOutAfterItsLimitOnTheMonotonicClock) {
    sim::FakeClock clock;
    // With a zero step, reading the clock never moves time, so only Advance does.
    clock.autoStep = 0ns;
    Stopwatch sw(clock);
    EXPECT_FALSE(sw.Expired());
    clock.Advance(1500ms);
    EXPECT_FALSE(sw.Expired());  // the limit itself is not past it
    clock.Advance(1ms);
    EXPECT_TRUE(sw.Expired());
    sw.Start();
    EXPECT_FALSE(sw.Expired());
}

TEST(BusyDelay, CalibratesOnceThenCountsClockReads) {
    sim::FakeClock clock;
    clock.autoStep = 1ms;  // one read per millisecond
    BusyDelay d(clock);
    EXPECT_TRUE(d.CalibrationPending());
    d.DelayMs(0);
    EXPECT_FALSE(d.CalibrationPending());
    EXPECT_NEAR(d.LoopsPerMs(), 1.0, 0.01);

    // At one loop per millisecond, a delay of n ms makes n clock reads.
    d.SetLoopsPerMs(1);
    const auto before = clock.reads;
    d.DelayMs(0.4);  // rounds to no reads
    EXPECT_EQ(clock.reads, before);
    d.DelayMs(3);
    EXPECT_EQ(clock.reads, before + 3);
}

TEST(BusyDelay, WaitMsSpinsUntilTheTimeHasPassed) {
    sim::FakeClock clock;
    clock.autoStep = 1ms;
    BusyDelay d(clock);
    const auto t0 = clock.now;
    d.WaitMs(80);
    EXPECT_GT(clock.now - t0, 80ms);
    EXPECT_LT(clock.now - t0, 85ms);
}

}  // namespace
}  // namespace vellisk
