/*
 * The fixed parameter set of each machine model, the tables that map model codes to sets and to
 * abilities, the conversions between a feed and a step timer, and the ramp tables with their
 * look-ups. A model text goes through ModelCodeOf to a code, and ModelSetOf maps that code to an
 * index into ModelParamSets. Each ramp table is built once, on its first call, by BuildRamp and
 * kept in a function-local static. TableInForce picks the ramp table from a RampContext's link and
 * controller flags, and RampTimerAt and RampIndexOfTimer look up in opposite directions through
 * it.
 */
#include "machine_link/machine_params.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/numeric.h"

namespace vellisk {

namespace {

// The arguments follow the column order of the header comment above kSets.
constexpr tplotparams Set(double tick, std::int32_t mult, double steps, double stepsZ, std::uint16_t maxSpeed,
                          std::uint16_t maxWork, std::uint16_t maxTravel, std::uint16_t maxZ, std::uint16_t maxSmooth,
                          std::uint16_t minFeed, std::int32_t powerMax, std::int32_t powerMin, std::uint8_t link,
                          std::uint8_t direct, std::int32_t accel, std::uint8_t arm, std::int32_t rampDiv,
                          std::uint8_t laser, std::uint8_t zrev, std::int32_t mmDec, std::int32_t speedBarMax) {
    // Both horizontal axes take the same steps; the smoothing factor and the run-up are the same
    // for every model.
    return {.TimerTickUs = tick,
            .Multiplier = mult,
            .StepsX = steps,
            .StepsY = steps,
            .StepsZ = stepsZ,
            .MaxSpeed = maxSpeed,
            .MaxWorkSpeed = maxWork,
            .MaxTravelSpeed = maxTravel,
            .MaxZSpeed = maxZ,
            .MaxSmoothSpeed = maxSmooth,
            .MinFeed = minFeed,
            .PowerMax = powerMax,
            .PowerMin = powerMin,
            .LinkKind = link,
            .DirectSpeedBar = direct,
            .AccelFactor = accel,
            .AccelFactorAlt = 2400,
            .ArmController = arm,
            .RampDivisor = rampDiv,
            .Laser = laser,
            .ZReversed = zrev,
            .MmDecimals = mmDec,
            .SpeedBarMax = speedBarMax,
            .RunUpFactor = 0};
}

// The step factor of the sets whose link column is 0 (sets 0 to 7).
constexpr double kStepsLpt = 0.9794150511187;
// The step factor of most sets whose link column is 1; sets 11 and 12 also use it for Z.
constexpr double kStepsUsb = 0.9796599048814797;

// clang-format off
constexpr std::array<tplotparams, kModelParamSetCount> kSets = {
    //  tick  mult steps       stepsZ           max    work   travel  maxZ  smooth minF pMax  pMin lnk dir accel arm div las zr dec bar
    Set(0.75,   3, kStepsLpt,  5.3333333333333,  2000,  1000,  1000,   180,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 0 BKT
    Set(0.75,   3, kStepsLpt,  5.3333333333333,  1800,  1000,  1000,   180,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 1 DKT
    Set(0.75,   3, kStepsLpt,  1.5,              1000,  1000,  1000,   660,   500,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 2 FKT
    Set(0.75,   3, kStepsLpt,  1.5,              1000,  1000,  1000,   660,   500,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 3 "VW "
    Set(0.75,   3, kStepsLpt,  1.5,              2000,  1000,  1000,   660,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 4 4KT
    Set(0.75,   1, kStepsLpt,  4.5,              2500,  2500,  2500,   660,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 5 HKT
    Set(0.75,   1, kStepsLpt,  4.5,              2500,  2500,     0,   660,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 6 JKT
    Set(0.75,   2, kStepsLpt,  2.0,              1500,  1000,  1000,   660,  2000,  12, 24000, 3000, 0, 1, 1200, 0,  1, 0, 0, 2, 340),  // 7 27W
    Set(0.8,    1, kStepsUsb,  4.5,              2500,  2500,  2500,   500,  2500, 100, 24000, 3000, 1, 1, 1200, 0,  1, 0, 0, 2, 340),  // 8 LKT, LKV
    Set(0.8,    1, kStepsUsb,  1.0,             16000,  8000, 16000,  3000,  5000, 100, 24000, 3000, 1, 0, 1200, 0,  1, 0, 0, 2, 340),  // 9 NKT
    Set(0.8,    1, kStepsUsb,  1.0,             16000,  8000, 16000,  3000,  5000, 100, 24000, 3000, 1, 0, 1200, 0,  1, 0, 0, 2, 340),  // 10 NKV
    Set(0.8,    1, kStepsUsb,  kStepsUsb,       16000,  8000, 16000,  3000,  5000, 100, 24000, 3000, 1, 0, 1200, 0,  1, 0, 0, 2, 340),  // 11 NkV
    Set(0.8,    1, kStepsUsb,  kStepsUsb,       16000,  8000, 16000, 20000,  5000, 100, 24000, 3000, 1, 0, 1200, 0,  1, 0, 0, 2, 340),  // 12 NkV507
    Set(0.0125, 1, 9.787690635367657, 10.0,     16000,  8000, 16000,  3000,  1000,   1, 24000, 3000, 1, 0,  800, 1, 10, 0, 0, 3, 340),  // 13 NKV "484"
    Set(0.8,    1, kStepsUsb,  1.0,             16000,  8000, 16000,  6000,  5000, 100, 24000, 3000, 1, 0, 1200, 0,  1, 0, 0, 2, 340),  // 14 NZS, NZV
    Set(0.8,    1, kStepsUsb,  2.4975,           2500,  2500,  2500,  3000,  2500, 100, 24000, 3000, 1, 1, 1200, 0,  1, 0, 0, 2, 340),  // 15 LkV
    Set(0.0125, 2, 10.0,       10.0,            15000, 15000, 15000, 15000,  4000,   1, 24000, 3000, 1, 0,  600, 1,  2, 0, 0, 3, 340),  // 16 PRV
    Set(0.0125, 2, 10.0,       10.0,             5000,  5000,  5000,  7000,   500,   1, 24000, 3000, 1, 0,  800, 1,  3, 0, 0, 3, 230),  // 17 "NWB 17"
    Set(0.0125, 2, 10.0,       10.0,             5000,  5000,  5000,  5000,   500,   1, 24000, 3000, 1, 0,  800, 1,  3, 0, 0, 3, 230),  // 18 "NWB 21"
    Set(0.0125, 2, 10.0,       10.0,             5000,  5000,  5000,  5000,   500,   1, 24000, 3000, 1, 0,  800, 1,  3, 0, 0, 3, 230),  // 19 "NWB 23"
    Set(0.0125, 1, 10.0,       0.0,             26000, 26000, 26000, 16000,  1000,   1,   100,    0, 1, 0, 1200, 1,  3, 1, 0, 3, 440),  // 20 HYG64
    Set(0.0125, 1, 2.5196850393700787, 0.0,     26000, 26000, 26000, 16000,  1000,   2,   100,    0, 1, 0, 3000, 1,  1, 1, 0, 3, 440),  // 21 HYG17
    Set(0.0125, 1, 2.3703703703703702, 0.0,     25000, 25000, 25000, 16000,  1000,   2,   100,    0, 1, 0, 3000, 1,  1, 1, 0, 3, 440),  // 22 HYG17C
    Set(0.0125, 1, 2.5196850393700787, 7.89,    50000, 50000, 50000,  4000,  1000,   2,   100,    0, 1, 0, 4000, 1,  1, 1, 1, 3, 680),  // 23 HYG09
};
// clang-format on

struct CodeEntry {
    // Compared whole with the model code, so "HYG17" does not match "HYG17C".
    std::string_view code;
    // Index into kSets; sets 13 and 14 have no row and are reached only through ModelSetOf.
    int set;
};

// Compared in this order; LKT and LKV share a set.
constexpr CodeEntry kCodes[] = {
    {"BKT", 0},     {"DKT", 1},     {"FKT", 2},    {"VW ", 3},     {"4KT", 4},     {"HKT", 5},
    {"JKT", 6},     {"LKT", 8},     {"LKV", 8},    {"27W", 7},     {"NKT", 9},     {"NKV", 10},
    {"NkV", 11},    {"NkV507", 12}, {"LkV", 15},   {"PRV", 16},    {"NWB 17", 17}, {"NWB 21", 18},
    {"NWB 23", 19}, {"HYG64", 20},  {"HYG17", 21}, {"HYG17C", 22}, {"HYG09", 23},
};

// What each model can do beyond its parameter set; a model without a row here can do none of it.
constexpr ModelAbilities kNothing{};
// Shared by every row that names it, so a change here reaches all those models.
constexpr ModelAbilities kLubricated{.Lubrication = true, .OutputsBox = true};
// Also returned for an unlisted code containing "HYG".
constexpr ModelAbilities kHygFamily{.HomingStartsWithB1 = true};

// Searched in order by exact code; NZS and NZV have rows here although kCodes does not list them.
constexpr ModelAbilityRow kAbilities[] = {
    {"BKT", {.ZJogDoubled = true}},
    {"DKT", kNothing},
    {"FKT", kNothing},
    {"VW ", {.ZLiftDoubled = true, .ZJogDoubled = true}},
    {"4KT", kNothing},
    {"HKT", kNothing},
    {"JKT", kNothing},
    {"LKT", kNothing},
    {"LKV", kNothing},
    {"27W", kNothing},
    {"NKT", kNothing},
    {"NKV", kLubricated},
    {"NkV", kNothing},
    {"NkV507", kNothing},
    {"LkV", kNothing},
    {"NZS", kNothing},
    {"NZV", {.Lubrication = true, .OutputsBox = true, .ToolMaxMm = 1500}},
    {"PRV", {.SpindleByPackets = true}},
    {"NWB 17", kNothing},
    {"NWB 21", kNothing},
    {"NWB 23", kNothing},
    {"HYG64", kHygFamily},
    {"HYG17", kHygFamily},
    {"HYG17C", kHygFamily},
    {"HYG09", kHygFamily},
};

// Every byte up to the space counts, line ends and tabs included; the unsigned cast keeps bytes
// above 127 out.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    // All blank input gives an empty string.
    return s.substr(b, e - b);
}

// A ramp table is fixed by its first entries and by anchor entries further on. Between two
// consecutive anchors (ia, va) and (ib, vb) the step period follows the power law
// v(i) = va * (ia / i)^p with p = ln(va / vb) / ln(ib / ia), which passes through both anchors and
// falls monotonically, like the square-root law of a constant acceleration.
std::vector<std::uint16_t> BuildRamp(std::size_t count, std::initializer_list<std::uint16_t> first,
                                     std::initializer_list<std::pair<std::size_t, std::uint16_t>> anchors) {
    // The first list is expected to be non-empty and the anchors to rise in index below count with
    // falling values, since t[ib] is written directly.
    std::vector<std::uint16_t> t(count, 0);
    std::copy(first.begin(), first.end(), t.begin());
    // The ramp starts from the last given entry: with eight first entries, ia is 7.
    std::size_t ia = first.size() - 1;
    double va = t[ia];
    for (const auto& [ib, vbRaw] : anchors) {
        const double vb = vbRaw;
        // For the parallel-port table, (7, 1609) to (64, 531): p = ln(3.030) / ln(9.143), about
        // 0.501, so v(8) is about 1609 × 0.935, roughly 1505.
        const double p = std::log(va / vb) / std::log(static_cast<double>(ib) / static_cast<double>(ia));
        for (std::size_t i = ia + 1; i < ib; ++i) {
            const double v = va * std::pow(static_cast<double>(ia) / static_cast<double>(i), p);
            // Rounding is kept between the two anchors so a segment never leaves their range.
            t[i] = static_cast<std::uint16_t>(std::clamp(RoundHalfEven(v), vb, va));
        }
        // The anchor itself is stored exactly, not computed.
        t[ib] = vbRaw;
        // The anchor becomes the start of the next segment.
        ia = ib;
        va = vb;
    }
    // Never rising, even where rounding of neighbours could disagree.
    for (std::size_t i = 1; i < count; ++i) t[i] = std::min(t[i], t[i - 1]);
    // The table falls with the index, as the bisection in RampIndexOfTimer requires.
    return t;
}

}  // namespace

// Indexed by set, 0 to kModelParamSetCount - 1, matching the number comments on the rows of kSets.
const std::array<tplotparams, kModelParamSetCount>& ModelParamSets() { return kSets; }

// Linear search in kCodes; -1 for a code it does not list.
int ModelSetIndex(std::string_view modelCode) {
    for (const auto& e : kCodes)
        if (e.code == modelCode) return e.set;
    return -1;
}

// "BKT 12" gives "BKT"; any text starting "HYG" is trimmed and used whole; "NWB 21..." gives "NWB
// 21"; an "NWB" text shorter than six characters keeps just "NWB", which matches no row.
std::string ModelCodeOf(const std::string& modelText) {
    std::string code = modelText.substr(0, std::min<std::size_t>(3, modelText.size()));
    if (code == "HYG") {
        code = Trim(modelText);
    } else if (code == "NWB" && modelText.size() >= 6) {
        code += modelText.substr(3, 3);
    }
    return code;
}

// The suffix is characters 4 to 6 of a text of at least eight: "NKV 484 " gives set 13. NZS and
// NZV take set 14 whatever kCodes says; other unknown codes stay -1, which SelectMachineModel
// treats as keeping the set in force.
int ModelSetOf(std::string_view modelCode, const std::string& modelText) {
    int set = ModelSetIndex(modelCode);
    const std::string suffix = modelText.size() >= 8 ? modelText.substr(4, 3) : std::string();
    if (modelCode == "NKV" && suffix == "484") set = 13;
    if (modelCode == "NZS" || modelCode == "NZV") set = 14;
    return set;
}

// An exact row wins; only then does a code containing "HYG" anywhere get the HYG abilities.
const ModelAbilities& ModelAbilitiesOf(std::string_view modelCode) {
    for (const auto& row : kAbilities)
        if (row.code == modelCode) return row.can;
    // A model of the HYG family the table does not name yet.
    if (modelCode.find("HYG") != std::string_view::npos) return kHygFamily;
    return kNothing;
}

std::span<const ModelAbilityRow> ModelAbilityTable() { return kAbilities; }

// Sets 17 to 23: the three NWB sets and the four HYG sets.
bool UsesAltRampTable(int setIndex) { return setIndex >= 17 && setIndex <= 23; }

// Set 9 (tick 0.8, older controller), feed 6000: v = 10000, 1000000 / 10000 / 0.8 = 125. Set 16
// (tick 0.0125, StepsX 10): dividend 100000, 100000 / 10000 / 0.0125 = 800. A feed under MinFeed
// gives 0xFFFF.
std::uint32_t SpeedToTimer(const tplotparams& p, std::int32_t feed) {
    if (feed < static_cast<std::int32_t>(p.MinFeed)) return 0xFFFF;
    const double v = static_cast<double>(CheckedMul<std::int32_t>(feed, 100, "feed")) / 60.0;
    const double dividend = p.ArmController ? 1000000.0 / p.StepsX : 1000000.0;
    return RoundTo<std::uint32_t>(dividend / v / p.TimerTickUs, "timer value");
}

// The inverse of SpeedToTimer: set 9, timer 125 gives 600000 / (125 × 0.8) = 6000; set 16, timer
// 800 gives 60000 / 10 = 6000. A timer of zero or below gives MinFeed.
std::int32_t TimerToSpeed(const tplotparams& p, std::int32_t timer) {
    if (timer <= 0) return p.MinFeed;
    const double dividend = p.ArmController ? 600000.0 / p.StepsX : 600000.0;
    return RoundTo<std::int32_t>(dividend / (static_cast<double>(timer) * p.TimerTickUs), "feed");
}

// 256 entries for the parallel link, anchors at every 64th index.
std::span<const std::uint16_t> RampTableLpt() {
    static const std::vector<std::uint16_t> t = BuildRamp(256, {8514, 4257, 3010, 2458, 2128, 1904, 1738, 1609},
                                                          {{64, 531}, {128, 375}, {192, 306}, {255, 265}});
    return t;
}

// 16000 entries for the USB link with the older controller.
std::span<const std::uint16_t> RampTableUsb() {
    static const std::vector<std::uint16_t> t = BuildRamp(16000, {11288, 5644, 3991, 3258, 2822, 2524, 2304, 2133},
                                                          {{4000, 84}, {8000, 56}, {12000, 44}, {15999, 36}});
    return t;
}

// 65536 entries, one per 16-bit index; the first two given entries are equal.
std::span<const std::uint16_t> RampTableArmMain() {
    static const std::vector<std::uint16_t> t = BuildRamp(65536, {10234, 10234, 9213, 7668, 6875, 6282, 5840, 5488},
                                                          {{16384, 308}, {32768, 235}, {49152, 193}, {65535, 159}});
    return t;
}

// The table of sets 17 to 23 (UsesAltRampTable), same size and last anchor as the main one.
std::span<const std::uint16_t> RampTableArmAlt() {
    static const std::vector<std::uint16_t> t =
        BuildRamp(65536, {40920, 40920, 28935, 23625, 20460, 18300, 16705, 15466},
                  {{16384, 320}, {32768, 226}, {49152, 185}, {65535, 159}});
    return t;
}

namespace {

// The table that ramp look-ups use for the link and set in force, and how many ramp indexes
// share one entry of it (the newer controller's divisor).
struct RampTableInForce {
    // The span refers to a static table or to the context's table, so it outlives the call.
    std::span<const std::uint16_t> table;
    // One entry per index unless the newer controller's divisor groups them.
    std::int64_t indexesPerEntry = 1;
};

// Parallel link: the parallel-port table; USB link with the older controller: the USB table; newer
// controller: the context's table (the main one when empty) with RampDivisor + 1 indexes per
// entry, a negative divisor counting as 0.
RampTableInForce TableInForce(const RampContext& r) {
    if (!r.ArmLink) return {RampTableLpt()};
    if (!r.ArmController) return {RampTableUsb()};
    return {r.ArmTable.empty() ? RampTableArmMain() : r.ArmTable,
            static_cast<std::int64_t>(std::max(r.RampDivisor, 0)) + 1};
}

}  // namespace

// With a divisor of 2 (three indexes per entry), index 10 reads entry 3; an index past the end
// reads the last entry, and a negative one reads entry 0 after clamping.
std::uint16_t RampTimerAt(const RampContext& r, std::int32_t index) {
    const RampTableInForce t = TableInForce(r);
    const auto last = static_cast<std::int64_t>(t.table.size()) - 1;
    const std::int64_t k = std::clamp<std::int64_t>(index / t.indexesPerEntry, 0, last);
    return t.table[static_cast<std::size_t>(k)];
}

// Parallel-port table, timer 1609: entries 0 to 6 are above it, so j is 7; a timer above the first
// entry gives 0.
std::int32_t RampIndexOfTimer(const RampContext& r, std::int32_t timer) {
    const RampTableInForce t = TableInForce(r);
    const auto scale = CheckedCast<std::int32_t>(t.indexesPerEntry, "ramp divisor");
    // The table falls with the index: the first entry not above the timer is found by bisection.
    auto it = std::partition_point(t.table.begin(), t.table.end(),
                                   [timer](std::uint16_t v) { return static_cast<std::int32_t>(v) > timer; });
    // The position of the first entry not above the timer.
    std::int32_t j = static_cast<std::int32_t>(it - t.table.begin());
    // A timer below every entry maps to the last entry.
    if (it == t.table.end()) j = static_cast<std::int32_t>(t.table.size()) - 1;
    // The first index of that entry's group, so RampTimerAt of the result reads the same entry
    // back.
    return CheckedMul(j, scale, "ramp index");
}

}  // namespace vellisk
