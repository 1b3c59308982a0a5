// The command layer's readers and setters of the machine state: the status record, the position,
// the base point, the tool, the speed sets, the spindle and the machine's identity, each as the
// link in force carries it.
#include <algorithm>
#include <limits>

#include "machine_link/command_layer.h"
#include "machine_link/commands.h"
#include "machine_link/lpt_transport.h"
#include "machine_link/machine_params.h"
#include "model/numeric.h"

namespace vellisk {

namespace {

using namespace std::chrono_literals;

// Clamps a 64-bit value into the int32 range instead of letting the cast wrap. Speeds multiplied
// by the multiplier pass through it: 40000000 × 100 = 4000000000 comes out as 2147483647.
std::int32_t Saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Divides by the scale, rounds halves to even and clamps to 0..65535. A scale that is zero,
// negative or NaN counts as 1, which the negated test also catches. For example, raw 1000 with
// scale 4 gives 250, and raw 1000 with scale 0 gives 1000.
std::uint16_t SpindleOf(double raw, double scale) {
    if (!(scale > 0)) scale = 1.0;
    const double v = RoundHalfEven(raw / scale);
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// Steps to units, with zero steps per unit giving 0 rather than a division by zero. For example,
// 2500 steps at 25 per unit gives 100.
double PerSteps(std::int32_t steps, double stepsPerUnit) { return stepsPerUnit == 0 ? 0.0 : steps / stepsPerUnit; }

}  // namespace

// Little-endian read in which bytes past the end of the span count as zero, so a short buffer
// gives a partial value and is never read out of bounds. For example, 10 27 00 00 (hex) gives
// 10000.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        if (offset + i < b.size()) v |= static_cast<std::uint32_t>(b[offset + i]) << (8 * i);
    return v;
}

// Same as Le32 for two bytes: missing bytes read as zero.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t offset) {
    std::uint16_t v = 0;
    for (int i = 0; i < 2; ++i)
        if (offset + i < b.size()) v = static_cast<std::uint16_t>(v | (b[offset + i] << (8 * i)));
    return v;
}

// The machine's key bits sit in the second byte of the raw status. They are OR-ed into the pending
// set, so keys seen earlier stay until they are cleared elsewhere; a status with no key bits
// changes nothing.
void KeepMachineKeys(MachineContext& ctx) {
    const auto keys = static_cast<std::uint8_t>((ctx.PlotState.RawStatus >> 8) & kMachineKeyBits);
    if (keys) ctx.PendingMachineKeys.fetch_or(keys);
}

// A record shorter than the minimum size leaves all state untouched and returns false. Otherwise
// every field comes from a fixed offset. The work area is taken as the raw integer, with no step
// conversion. The positions are recomputed last, so PosX/Y/Z match the step counts just read.
bool ApplyStatusRecord(MachineContext& ctx, std::span<const std::uint8_t> r) {
    if (r.size() < kStatusRecordMinSize) return false;
    tplotstate& s = ctx.PlotState;
    const tplotparams& p = ctx.PlotParams;
    auto i32 = [&](std::size_t off) { return static_cast<std::int32_t>(Le32(r, off)); };
    s.OutputByte = r[3];
    s.RawStatus = i32(4);
    s.Status = static_cast<std::uint16_t>(s.RawStatus & 0xFF);
    // Must follow the RawStatus assignment, since the keys are taken from it.
    KeepMachineKeys(ctx);
    s.StepX = i32(8);
    s.StepY = i32(12);
    s.StepZ = i32(16);
    s.BaseX = PerSteps(i32(24), p.StepsX);
    s.BaseY = PerSteps(i32(28), p.StepsY);
    s.BaseZ = PerSteps(i32(32), p.StepsZ);
    ctx.WorkAreaX = i32(40);
    ctx.WorkAreaY = i32(44);
    ctx.WorkAreaZ = i32(48);
    s.RunMinutes = i32(52);
    s.FileCount = i32(56);
    s.SpeedSet = r[62];
    // The four set speeds are scaled by the multiplier and saturated: raw 1200 with multiplier 3
    // gives 3600. The extra speed is capped at 65535 instead.
    for (int k = 0; k < 4; ++k) s.SetSpeeds[k] = Saturate32(static_cast<std::int64_t>(i32(64 + 4 * k)) * p.Multiplier);
    s.ExtraSpeed =
        static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(i32(80)) * p.Multiplier, 65535));
    // Clamping the index to 5 keeps the spindle offset within 92..102; Le16 reads zero for bytes
    // past the record's end.
    s.OutputIndex = std::min<std::uint8_t>(r[90], 5);
    s.SpindleValue = SpindleOf(Le16(r, 92 + 2 * s.OutputIndex), ctx.SpindleScale);
    s.PosX = PerSteps(s.StepX, p.StepsX);
    s.PosY = PerSteps(s.StepY, p.StepsY);
    s.PosZ = PerSteps(s.StepZ, p.StepsZ);
    return true;
}

// Only the parallel port and USB read step counts here. On any other link the counts stay as the
// status record last set them, and only the positions are recomputed from them.
bool CommandLayer::ReadPosition() {
    Transport& t = Active();
    tplotstate& s = ctx_.PlotState;
    const tplotparams& p = ctx_.PlotParams;
    if (t.Kind() == LinkKind::ParallelPort) {
        std::uint8_t b[9];
        if (!LptExchange("E", b, 9)) return false;
        s.StepX = Int24FromBytes(b[0], b[1], b[2]);
        s.StepY = Int24FromBytes(b[3], b[4], b[5]);
        s.StepZ = Int24FromBytes(b[6], b[7], b[8]);
    } else if (t.Kind() == LinkKind::Usb) {
        UsbStateString str;
        if (!ReadUsbString(10, str)) return false;
        s.StepX = static_cast<std::int32_t>(Le32(str, 6));
        s.StepY = static_cast<std::int32_t>(Le32(str, 10));
        s.StepZ = static_cast<std::int32_t>(Le32(str, 14));
    }
    // Runs for every link kind, so positions always follow the current step counts.
    s.PosX = PerSteps(s.StepX, p.StepsX);
    s.PosY = PerSteps(s.StepY, p.StepsY);
    s.PosZ = PerSteps(s.StepZ, p.StepsZ);
    return true;
}

// USB reads the base from state string 11 at offsets 2, 6 and 10. The parallel port also rounds it
// to whole units. Any other link keeps the base from the last status record and still returns
// true.
bool CommandLayer::ReadBase() {
    Transport& t = Active();
    tplotstate& s = ctx_.PlotState;
    const tplotparams& p = ctx_.PlotParams;
    if (t.Kind() == LinkKind::Usb) {
        UsbStateString str;
        if (!ReadUsbString(11, str)) return false;
        s.BaseX = PerSteps(static_cast<std::int32_t>(Le32(str, 2)), p.StepsX);
        s.BaseY = PerSteps(static_cast<std::int32_t>(Le32(str, 6)), p.StepsY);
        s.BaseZ = PerSteps(static_cast<std::int32_t>(Le32(str, 10)), p.StepsZ);
    } else if (t.Kind() == LinkKind::ParallelPort) {
        // On this link the base point is a whole number of 0.01 mm; X, Y and Z are taken
        // together or not at all.
        std::uint8_t b[6], z[3];
        if (!LptExchange("Z", b, 6) || !LptExchange("O", z, 3)) return false;
        s.BaseX = RoundHalfEven(PerSteps(Int24FromBytes(b[0], b[1], b[2]), p.StepsX));
        s.BaseY = RoundHalfEven(PerSteps(Int24FromBytes(b[3], b[4], b[5]), p.StepsY));
        s.BaseZ = RoundHalfEven(PerSteps(Int24FromBytes(z[0], z[1], z[2]), p.StepsZ));
    }
    return true;
}

// Converts the base back to steps, e.g. BaseX 150 with StepsX 2 gives 300. A value outside int32
// throws CoreError. The ARM link takes 4-byte fields and the others 3-byte. The 10 ms pause
// follows the send whether or not it succeeded.
bool CommandLayer::SendBaseXY() {
    const tplotstate& s = ctx_.PlotState;
    const tplotparams& p = ctx_.PlotParams;
    const std::int32_t x = RoundTo<std::int32_t>(s.BaseX * p.StepsX, "base point X");
    const std::int32_t y = RoundTo<std::int32_t>(s.BaseY * p.StepsY, "base point Y");
    const int r = ctx_.ArmLink ? SendCommand("U" + IntToBytes4(x) + IntToBytes4(y))
                               : SendCommand("U" + IntToBytes3(x) + IntToBytes3(y));
    clock_.Sleep(10ms);
    return r == kLinkOk;
}

// The Z counterpart of SendBaseXY, sent as "N" with the same field width rule and without the
// pause.
bool CommandLayer::SendBaseZ() {
    const std::int32_t z = RoundTo<std::int32_t>(ctx_.PlotState.BaseZ * ctx_.PlotParams.StepsZ, "base point Z");
    return SendCommand("N" + (ctx_.ArmLink ? IntToBytes4(z) : IntToBytes3(z))) == kLinkOk;
}

// USB clamps the output index to 5 and picks that output's 16-bit value from state string 13. The
// parallel port answers "J" with the index and a one-byte value.
bool CommandLayer::ReadToolState() {
    Transport& t = Active();
    tplotstate& s = ctx_.PlotState;
    if (t.Kind() == LinkKind::Usb) {
        UsbStateString str;
        if (!ReadUsbString(13, str)) return false;
        s.OutputIndex = std::min<std::uint8_t>(str[0], 5);
        s.SpindleValue = SpindleOf(Le16(str, 2 + 2 * s.OutputIndex), ctx_.SpindleScale);
    } else if (t.Kind() == LinkKind::ParallelPort) {
        std::uint8_t b[2];
        if (!LptExchange("J", b, 2)) return false;
        s.OutputIndex = b[0];
        s.SpindleValue = SpindleOf(b[1], ctx_.SpindleScale);
    }
    return true;
}

// On the parallel port each of the five items is asked on its own. A failed one keeps its old
// value and clears the result, but the later ones are still asked. Set 2 is never scaled by the
// multiplier, and set 3 is unscaled for models starting with 'T'. On USB without an ARM
// controller, values are also multiplied by StepsX: 50 with multiplier 2 and StepsX 4 gives 400.
bool CommandLayer::ReadSpeeds() {
    Transport& t = Active();
    tplotstate& s = ctx_.PlotState;
    const tplotparams& p = ctx_.PlotParams;
    const std::int64_t M = p.Multiplier;
    const double S = p.StepsX;
    bool answered = true;
    if (t.Kind() == LinkKind::ParallelPort) {
        // Every reply starts with the controller's current speed set.
        auto ask = [&](int index, std::int32_t& value) {
            std::uint8_t b[3];
            if (!LptExchange(Bytes({'I', index}), b, 3)) return answered = false;
            s.SpeedSet = b[0];
            value = b[1] | (b[2] << 8);
            return true;
        };
        std::int32_t v = 0;
        const bool setThreePlain = !s.Model.empty() && s.Model[0] == 'T';
        // The multiplier is 64-bit, so v × M cannot overflow before Saturate32 clamps it.
        if (ask(1, v)) s.SetSpeeds[1] = Saturate32(v * M);
        if (ask(0, v)) s.SetSpeeds[0] = Saturate32(v * M);
        if (ask(2, v)) s.SetSpeeds[2] = v;
        if (ask(3, v)) s.SetSpeeds[3] = setThreePlain ? v : Saturate32(v * M);
        if (ask(255, v)) s.ExtraSpeed = v;
    } else if (t.Kind() == LinkKind::Usb) {
        UsbStateString str;
        if (!ReadUsbString(12, str)) return false;
        s.SpeedSet = str[0];
        if (p.ArmController) {
            for (int k = 0; k < 4; ++k)
                s.SetSpeeds[k] = Saturate32(static_cast<std::int32_t>(Le32(str, 2 + 4 * k)) * M);
            s.ExtraSpeed =
                static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int32_t>(Le32(str, 18)) * M, 65535));
        } else {
            auto scaled = [&](std::size_t off, bool withM) {
                return RoundTo<std::int32_t>(Le16(str, off) * (withM ? static_cast<double>(M) : 1.0) * S, "speed");
            };
            s.SetSpeeds[0] = scaled(2, true);
            s.SetSpeeds[1] = scaled(4, true);
            s.SetSpeeds[2] = scaled(6, false);
            s.SetSpeeds[3] = scaled(8, true);
            s.ExtraSpeed = scaled(12, true);
        }
    }
    // A speed set outside 0..3 leaves Speed as it was.
    if (s.SpeedSet <= 3) s.Speed = s.SetSpeeds[s.SpeedSet];
    // False if any parallel-port question went unanswered. A failed USB read has already returned
    // false, before Speed is touched.
    return answered;
}

bool CommandLayer::SetSpeed(std::int32_t speed) {
    // The speed set in force comes with the status; without an answer the last one known is used.
    (void)ReadStatus();
    return SetSpeedOfSet(ctx_.PlotState.SpeedSet, speed);
}

// A set above 3 sends nothing. The ARM controller takes speed divided by the multiplier in integer
// division, with a multiplier below 1 counting as 1. Others take speed/StepsX, divided by the
// multiplier except for set 2: speed 1200, StepsX 4 and multiplier 3 on set 0 sends 100. Values
// outside 0..65535 throw before sending.
bool CommandLayer::SetSpeedOfSet(std::uint8_t set, std::int32_t speed) {
    const tplotparams& p = ctx_.PlotParams;
    if (set > 3) return false;
    const std::string head = Bytes({'V', set});
    int r;
    if (p.ArmController) {
        r = SendCommand(head + IntToBytes4(static_cast<std::int32_t>(speed / std::max(1, p.Multiplier))));
    } else {
        if (p.StepsX == 0) throw CoreError(CoreError::Kind::Range, "speed: no steps per 0.01 mm");
        const std::int32_t sv = RoundTo<std::int32_t>(speed / p.StepsX, "speed");
        const std::int32_t v = set == 2 ? sv : sv / std::max(1, p.Multiplier);
        if (v < 0 || v > 65535) throw CoreError(CoreError::Kind::Range, "speed out of range: " + std::to_string(v));
        r = SendCommand(head + IntToBytes2(v));
    }
    // The speeds as the machine has them now (kept as they were when it does not answer).
    (void)ReadSpeeds();
    // Reports only the send; the refresh's own result is ignored.
    return r == kLinkOk;
}

// With the spindle-on status bit set, the "R" form carries 0 and the current output index;
// otherwise it carries 1 and 2.
bool CommandLayer::ToggleSpindle() {
    const bool on = (ctx_.PlotState.Status & kStatusSpindleOn) != 0;
    // Some models (PRV) switch their spindle with packets; the others with "R".
    int r;
    if (ModelAbilitiesOf(ctx_.ModelCode).SpindleByPackets)
        r = SendCommand(PadPacket(on ? "SLC" : "SLS"));
    else if (on)
        r = SendCommand(Bytes({'R', 0, ctx_.PlotState.OutputIndex}));
    else
        r = SendCommand(Bytes({'R', 1, 2}));
    return r == kLinkOk;
}

// For a laser, the stored value itself is capped at 255. An output index above 3 sends nothing and
// reports success.
bool CommandLayer::SendSpindleValue() {
    tplotstate& s = ctx_.PlotState;
    if (ctx_.PlotParams.Laser && s.SpindleValue >= 256) s.SpindleValue = 255;
    if (s.OutputIndex > 3) return true;
    // The command carries one byte; a larger value is sent as the largest one.
    const int value = std::min<int>(s.SpindleValue, 255);
    return SendCommand(Bytes({'T', s.OutputIndex, value})) == kLinkOk;
}

bool CommandLayer::StopMotion() { return SendCommand("Y") == kLinkOk; }

// Holds the link mutex across the transport's identity read, so no other exchange interleaves with
// it. On failure the identity fields keep their old values.
bool CommandLayer::ReadIdentity(Transport& t) {
    LinkIdentity id;
    std::unique_lock<std::mutex> exchange(linkMutex_);
    if (!t.ReadIdentity(id)) return false;
    tplotstate& s = ctx_.PlotState;
    s.Producer = id.Producer;
    s.Model = id.Model;
    s.ProductionDate = id.ProductionDate;
    return true;
}

// The result says only whether the machine named itself; work area, run time, file count and
// firmware are filled in as far as their reads succeed. Over Ethernet only the identity is read
// here.
bool CommandLayer::ReadMachineInfo() {
    Transport& t = Active();
    tplotstate& s = ctx_.PlotState;
    bool named = false;
    switch (t.Kind()) {
        case LinkKind::Ethernet: named = ReadIdentity(t); break;
        case LinkKind::Usb: {
            UsbStateString str;
            if (ReadUsbString(14, str) && t.MachinePresent()) {
                named = ReadIdentity(t);
                ctx_.WorkAreaX = static_cast<std::int32_t>(Le32(str, 2));
                ctx_.WorkAreaY = static_cast<std::int32_t>(Le32(str, 6));
                ctx_.WorkAreaZ = static_cast<std::int32_t>(Le32(str, 10));
                s.RunMinutes = static_cast<std::int32_t>(Le32(str, 14));
                s.FileCount = static_cast<std::int32_t>(Le32(str, 18));
            }
            if (ReadUsbString(15, str)) {
                // If byte 3 is 'v', the version comes from the digits at 7, 9 and 10, so '2', '1',
                // '5' gives 215; otherwise it is set to 300.
                if (str[3] == 'v')
                    ctx_.FirmwareVersion = 100 * (str[7] - '0') + 10 * (str[9] - '0') + (str[10] - '0');
                else
                    ctx_.FirmwareVersion = 300;
            }
            break;
        }
        case LinkKind::ParallelPort: {
            std::uint8_t b[8];
            auto text = [&](int which, std::string& out) {
                if (!LptExchange(Bytes({'H', which}), b, 8)) return false;
                // All eight bytes are kept as they came, padding included.
                out.assign(reinterpret_cast<const char*>(b), 8);
                return true;
            };
            // A missing identity text fails the whole read. After that, a failed run-time or
            // work-area exchange still returns true with those fields unchanged.
            if (!text(0, s.Producer) || !text(1, s.Model) || !text(2, s.ProductionDate)) return false;
            named = true;
            if (!LptExchange(Bytes({'H', 4}), b, 5)) return named;
            s.RunMinutes = Int24FromBytes(b[0], b[1], b[2]);
            s.FileCount = b[3] | (b[4] << 8);
            if (!LptExchange(Bytes({'H', 3}), b, 6)) return named;
            ctx_.WorkAreaX = b[0] | (b[1] << 8);
            ctx_.WorkAreaY = b[2] | (b[3] << 8);
            ctx_.WorkAreaZ = b[4] | (b[5] << 8);
            break;
        }
    }
    return named;
}

// Running from memory takes precedence over the stored-job check. A stored job on an idle machine
// shows no message.
void CommandLayer::ShowFileWorkStatus() {
    const auto st = ctx_.PlotState.Status;
    if (st & kStatusRunningFromMemory)
        notifier_.Message(env_.Text(TextId::PlotterWorkingFromFile), MessageKind::Error);
    else if ((st & kStatusJobStored) == 0)
        notifier_.Message(env_.Text(TextId::NoFileToWork), MessageKind::Error);
}

}  // namespace vellisk
