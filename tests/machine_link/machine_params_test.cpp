/*
 * Checks the machine parameter sets, the code lookup that picks a set, the feed-to-timer
 * conversions, and the acceleration ramp tables with their lookups. An invariants loop runs over
 * every set, and spot values then pin single entries. The lookup tests show that codes match
 * exactly, including trailing spaces and letter case. SpeedToTimer and TimerToSpeed are checked at
 * both clamps and on a round trip. The ramp tests check each table's size, first entries, anchors
 * and non-rising periods before RampTimerAt and RampIndexOfTimer are tried against the same tables
 * for each RampContext kind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "machine_link/machine_params.h"
#include "model/core_error.h"

using namespace vellisk;

TEST(ParameterSets, InvariantsAndSamples) {
    const auto& sets = ModelParamSets();
    for (int i = 0; i < kModelParamSetCount; ++i) {
        const tplotparams& p = sets[i];
        // The streamed index names the failing set in the message, so one bad row does not hide
        // among the others.
        EXPECT_EQ(p.StepsY, p.StepsX) << i;
        EXPECT_EQ(p.AccelFactorAlt, 2400) << i;
        EXPECT_EQ(p.RunUpFactor, 0) << i;
        EXPECT_TRUE(p.Multiplier >= 1 && p.Multiplier <= 3) << i;
    }
    EXPECT_EQ(sets[0].MaxSpeed, 2000);
    EXPECT_EQ(sets[1].MaxSpeed, 1800);
    EXPECT_EQ(sets[6].MaxTravelSpeed, 0);
    EXPECT_EQ(sets[12].MaxZSpeed, 20000);
    EXPECT_DOUBLE_EQ(sets[13].StepsX, 9.787690635367657);
    EXPECT_EQ(sets[13].RampDivisor, 10);
    EXPECT_EQ(sets[16].RampDivisor, 2);
    EXPECT_EQ(sets[17].MaxZSpeed, 7000);
    EXPECT_EQ(sets[17].SpeedBarMax, 230);
    EXPECT_EQ(sets[20].Laser, 1);
    EXPECT_EQ(sets[20].StepsZ, 0.0);
    EXPECT_EQ(sets[22].MaxSpeed, 25000);
    EXPECT_EQ(sets[23].ZReversed, 1);
    EXPECT_EQ(sets[23].SpeedBarMax, 680);
    EXPECT_DOUBLE_EQ(sets[23].StepsZ, 7.89);
    for (int i = 0; i < kModelParamSetCount; ++i) {
        // Sets 14 and 15 fall between the two rules: LinkKind is 1 from set 8 on, but
        // ArmController is 0 for them.
        EXPECT_EQ(sets[i].LinkKind, i >= 8 ? 1 : 0) << i;
        EXPECT_EQ(sets[i].ArmController, (i == 13 || i >= 16) ? 1 : 0) << i;
    }
}

TEST(ParameterSets, CodesCaseSensitive) {
    EXPECT_EQ(ModelSetIndex("BKT"), 0);
    // The match is exact: "VW " with its trailing space finds set 3, while "VW" finds nothing.
    EXPECT_EQ(ModelSetIndex("VW "), 3);
    EXPECT_EQ(ModelSetIndex("VW"), -1);
    EXPECT_EQ(ModelSetIndex("LKT"), 8);
    // Two codes may share one set; LKT and LKV both give 8.
    EXPECT_EQ(ModelSetIndex("LKV"), 8);
    EXPECT_EQ(ModelSetIndex("27W"), 7);
    // Case matters: "NkV" gives 11 and "nkv" gives -1.
    EXPECT_EQ(ModelSetIndex("NkV"), 11);
    EXPECT_EQ(ModelSetIndex("nkv"), -1);
    EXPECT_EQ(ModelSetIndex("NWB 21"), 18);
    EXPECT_EQ(ModelSetIndex("HYG17C"), 22);
    EXPECT_EQ(ModelSetIndex("NZS"), -1);  // chosen by the selection, not by the code table
}

// Every row names a model the selection knows (a mistyped code would leave its model able to do
// nothing), once, and every parameter set belongs to a model of the table.
TEST(ModelAbilities, OneRowForEachModel) {
    std::set<std::string_view> codes;
    std::set<int> sets;
    for (const ModelAbilityRow& row : ModelAbilityTable()) {
        // insert(...).second is false for a code already seen, so a duplicate row fails and names
        // its code.
        EXPECT_TRUE(codes.insert(row.code).second) << row.code;
        const int set = ModelSetOf(row.code, std::string(row.code));
        EXPECT_GE(set, 0) << row.code;
        sets.insert(set);
        // Appending " 484 " to the model text reaches the variant set, which the plain code alone
        // does not select.
        sets.insert(ModelSetOf(row.code, std::string(row.code) + " 484 "));  // NKV's variant
    }
    // The distinct results of the plain and variant lookups over all rows must number exactly
    // kModelParamSetCount.
    EXPECT_EQ(sets.size(), static_cast<std::size_t>(kModelParamSetCount));
    // A code absent from the table still gets its family's abilities.
    EXPECT_TRUE(ModelAbilitiesOf("HYG99").HomingStartsWithB1);  // the family, also unnamed
}

TEST(SpeedConversion, SpeedToTimer) {
    const auto& s = ModelParamSets();
    // The same feed gives different timers per set: 1000 gives 800 on set 0 and 4800 on set 16, so
    // set 0 behaves as about 800000 / feed.
    EXPECT_EQ(SpeedToTimer(s[0], 1000), 800u);
    EXPECT_EQ(SpeedToTimer(s[16], 1000), 4800u);
    // At MinFeed the value is converted and no longer fits 16 bits.
    EXPECT_EQ(SpeedToTimer(s[0], 12), 66667u);
    // By that rule 11 would give 72727, but a feed below the set's minimum saturates at 65535, as
    // a negative feed does.
    EXPECT_EQ(SpeedToTimer(s[0], 11), 65535u);
    EXPECT_EQ(SpeedToTimer(s[0], -5), 65535u);
    // Set 9's floor is 100, so 99 is already below it.
    EXPECT_EQ(SpeedToTimer(s[9], 99), 65535u);
    EXPECT_EQ(SpeedToTimer(s[9], 100), 7500u);  // 1e6 / 166.67 / 0.8
    // Newer controller at its MinFeed: ticks per motor step, far above 16 bits.
    EXPECT_EQ(SpeedToTimer(s[16], 1), 4800000u);
    // HYG17 at 3000 mm/min: 1e6 / 2.51969 / 5000 / 0.0125 = 6350.
    EXPECT_EQ(SpeedToTimer(s[21], 3000), 6350u);
    // feed x 100 must fit 32 bits.
    EXPECT_THROW(SpeedToTimer(s[0], 30000000), CoreError);
}

TEST(SpeedConversion, TimerToSpeed) {
    const auto& s = ModelParamSets();
    // A zero or negative timer returns the set's minimum feed: 12 for set 0, 100 for set 9.
    EXPECT_EQ(TimerToSpeed(s[0], 0), 12);
    EXPECT_EQ(TimerToSpeed(s[0], -3), 12);
    EXPECT_EQ(TimerToSpeed(s[9], 0), 100);
    EXPECT_EQ(TimerToSpeed(s[0], 800), 1000);
    EXPECT_EQ(TimerToSpeed(s[16], 4800), 1000);
    EXPECT_EQ(TimerToSpeed(s[9], 7500), 100);
    // 600000 / (1600 x 0.75) = 500 exactly; 600000 / (3 x 0.75) = 266666.67.
    EXPECT_EQ(TimerToSpeed(s[0], 1600), 500);
    // The result is rounded, not capped: 266666.67 becomes 266667.
    EXPECT_EQ(TimerToSpeed(s[0], 3), 266667);
    // Round trip over the older sets.
    for (int feed : {100, 250, 1000, 2000})
        EXPECT_NEAR(TimerToSpeed(s[9], static_cast<std::int32_t>(SpeedToTimer(s[9], feed))), feed, 1);
}

TEST(RampTables, SizesAnchorsAndMonotony) {
    struct Expect {
        // t is the table under test, first its expected leading entries, and anchors are (index,
        // value) pairs spread up to the last index.
        std::span<const std::uint16_t> t;
        std::size_t size;
        std::vector<std::uint16_t> first;
        std::vector<std::pair<std::size_t, std::uint16_t>> anchors;
    };
    const Expect all[] = {
        {RampTableLpt(),
         256,
         {8514, 4257, 3010, 2458, 2128, 1904, 1738, 1609},
         {{64, 531}, {128, 375}, {192, 306}, {255, 265}}},
        {RampTableUsb(),
         16000,
         {11288, 5644, 3991, 3258, 2822, 2524, 2304, 2133},
         {{4000, 84}, {8000, 56}, {12000, 44}, {15999, 36}}},
        {RampTableArmMain(),
         65536,
         {10234, 10234, 9213, 7668, 6875, 6282, 5840, 5488},
         {{16384, 308}, {32768, 235}, {49152, 193}, {65535, 159}}},
        {RampTableArmAlt(),
         65536,
         {40920, 40920, 28935, 23625, 20460, 18300, 16705, 15466},
         {{16384, 320}, {32768, 226}, {49152, 185}, {65535, 159}}},
    };
    for (const auto& e : all) {
        // ASSERT stops this table before the loops below index past a table of the wrong size.
        ASSERT_EQ(e.t.size(), e.size);
        for (std::size_t i = 0; i < e.first.size(); ++i) EXPECT_EQ(e.t[i], e.first[i]) << i;
        for (const auto& [i, v] : e.anchors) EXPECT_EQ(e.t[i], v) << i;
        // Ties are allowed: ArmMain and ArmAlt repeat their first value.
        for (std::size_t i = 1; i < e.t.size(); ++i) ASSERT_LE(e.t[i], e.t[i - 1]) << i;
    }
    // Close to the square-root law of constant acceleration near the start.
    EXPECT_NEAR(RampTableUsb()[16], 5644 / 4.0, 5644 / 4.0 * 0.15);
    // With period proportional to 1/sqrt(n), index 16 is a quarter of index 1 (sqrt 16 = 4),
    // within 15%.
    EXPECT_NEAR(RampTableLpt()[16], 4257 / 4.0, 4257 / 4.0 * 0.15);
}

TEST(RampLookups, ParallelPortAndUsb) {
    // A default RampContext uses the 256-entry parallel-port table.
    RampContext lpt;
    EXPECT_EQ(RampTimerAt(lpt, 0), 8514);
    EXPECT_EQ(RampTimerAt(lpt, -4), 8514);
    EXPECT_EQ(RampTimerAt(lpt, 64), 531);
    // The index clamps at both ends: negatives read entry 0, and anything past 255 reads 265.
    EXPECT_EQ(RampTimerAt(lpt, 10000), 265);
    EXPECT_EQ(RampIndexOfTimer(lpt, 531), 64);
    // A timer above the first period maps to 0, and one below the last maps to 255.
    EXPECT_EQ(RampIndexOfTimer(lpt, 100000), 0);
    EXPECT_EQ(RampIndexOfTimer(lpt, 10), 255);
    EXPECT_EQ(RampIndexOfTimer(lpt, 4257), 1);

    RampContext usb;
    // ArmLink alone selects the 16000-entry USB table.
    usb.ArmLink = true;
    EXPECT_EQ(RampTimerAt(usb, 4000), 84);
    EXPECT_EQ(RampTimerAt(usb, 99999), 36);
    EXPECT_EQ(RampIndexOfTimer(usb, 5644), 1);
    EXPECT_EQ(RampIndexOfTimer(usb, 0), 15999);
    // The first index whose period is not above the timer.
    const auto t = RampTableUsb();
    // 100 lies below the first entry, so j is at least 1 and t[j - 1] is in range.
    const std::int32_t j = RampIndexOfTimer(usb, 100);
    EXPECT_LE(t[j], 100);
    EXPECT_GT(t[j - 1], 100);
}

TEST(RampLookups, NewerControllerScalesByDivisor) {
    RampContext arm;
    arm.ArmLink = true;
    arm.ArmController = true;
    arm.RampDivisor = 2;  // one entry covers three indices
    arm.ArmTable = RampTableArmMain();
    EXPECT_EQ(RampTimerAt(arm, 5), 10234);  // 5 div 3 = 1
    EXPECT_EQ(RampTimerAt(arm, 6), 9213);   // 6 div 3 = 2
    // 3 × 16384 falls in entry 16384, whose period is 308.
    EXPECT_EQ(RampTimerAt(arm, 3 * 16384), 308);
    EXPECT_EQ(RampTimerAt(arm, 0x7FFFFFFF), 159);
    EXPECT_EQ(RampTimerAt(arm, -10), 10234);
    EXPECT_EQ(RampIndexOfTimer(arm, 9213), 6);  // j = 2, times 3
    // The reverse lookup multiplies the entry index back by 3, so the last entry gives 65535 × 3.
    EXPECT_EQ(RampIndexOfTimer(arm, 1), 65535 * 3);

    arm.ArmTable = RampTableArmAlt();
    // A divisor of 0 means one index per entry, so index 2 reads entry 2 directly.
    arm.RampDivisor = 0;
    EXPECT_EQ(RampTimerAt(arm, 2), 28935);
    EXPECT_EQ(RampIndexOfTimer(arm, 40920), 0);

    // a divisor below zero is taken as none (no division by zero)
    arm.RampDivisor = -1;
    EXPECT_EQ(RampTimerAt(arm, 2), 28935);
    EXPECT_EQ(RampIndexOfTimer(arm, 28935), 2);
    arm.RampDivisor = 0x7FFFFFFF;
    // With the largest divisor, even the largest index lands in entry 0. The reverse lookup, which
    // would multiply entry 2 back beyond the int32 range, throws CoreError instead.
    EXPECT_EQ(RampTimerAt(arm, 0x7FFFFFFF), 40920);
    EXPECT_THROW(RampIndexOfTimer(arm, 28935), CoreError);
}
