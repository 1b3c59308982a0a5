/*
 * Simulates the machine's controller for tests: Receive logs each command, runs the onCommand
 * hook, feeds announced pixel packets into burnLines, stores job commands, and passes every other
 * command to ReplyTo, which changes state or builds the parallel-port reply. The "X" reply,
 * UsbString(10) and StatusRecord all go through ReadStatusByte, so each of them drains the job
 * buffer and uses up one-shot counters. Raster lines depend on order: "SBD" opens a line and its
 * pixel count, and "SBS" makes the next move decide whether that line is reversed.
 */
#include "sim/controller_model.h"

#include <algorithm>
#include <span>

#include "machine_link/commands.h"

namespace vellisk::sim {

// The value is cast to unsigned before shifting, so negatives give two's-complement bytes:
// 0x012345 with n=3 gives 45 23 01, and -1 gives FF FF FF.
std::string LittleEndian(std::int64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
    return s;
}

// Bytes past the end count as zero, so a short command yields a partial value and no error; the
// callers here pass n from 2 to 4.
std::uint32_t ReadLittleEndian(std::string_view bytes, std::size_t offset, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (offset + i < bytes.size())
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return v;
}

namespace {

// The low n bytes of v into out from offset off, low byte first (what does not fit is dropped).
void PutLittleEndian(std::span<std::uint8_t> out, std::size_t off, std::int64_t v, int n) {
    for (int i = 0; i < n && off + i < out.size(); ++i)
        out[off + i] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
}

// Cuts or pads with spaces to exactly 8 characters, for example "BKT" becomes "BKT" plus five
// spaces.
std::string Text8(const std::string& s) {
    std::string t = s.substr(0, 8);
    t.resize(8, ' ');
    return t;
}

bool IsJobCommand(std::string_view c) {
    if (c.empty()) return false;
    const auto b = static_cast<unsigned char>(c[0]);
    // Job commands start with a byte from 0x60 to 0x7A, the backtick and the lower-case letters.
    return b >= 0x60 && b <= 0x7A;
}

// Upper-cases ASCII letters only, whatever the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Sign-extends a 24-bit value: 0xFFFFFE gives -2, and 0x7FFFFF stays 8388607.
std::int32_t Signed24(std::uint32_t v) {
    v &= 0xFFFFFF;
    return (v & 0x800000) ? static_cast<std::int32_t>(v) - 0x1000000 : static_cast<std::int32_t>(v);
}

}  // namespace

ControllerModel::ControllerModel() { outValues = {1000, 2000, 3000, 40, 50, 60}; }

bool ControllerModel::BufferFull() const {
    // The stuck switch wins, and a capacity of 0 never reads full. Commands still on their way
    // count as held: capacity 10, count 8 and 2 on the way reads full.
    return bufferStuckFull || (bufferCapacity > 0 && bufferCount + jobOnItsWay >= bufferCapacity);
}

bool ControllerModel::TakesPixelPacket(std::string_view bytes) const {
    // For example, with one packet still due, a two-byte "SX" is taken as the status request
    // rather than as pixels.
    return pixelPacketsDue > 0 && !(pixelPacketsDue == 1 && bytes == "SX");
}

std::uint8_t ControllerModel::ReadStatusByte() {
    ++statusReads;
    pixelPacketsDue = 0;  // the burn reads the status only after a line's pixels
    // Drains at most what is held, so a count of 3 with a drain of 5 gives 0 and the unsigned
    // count never wraps.
    bufferCount -= std::min(bufferCount, drainPerStatusRead);
    std::uint8_t st = statusByte;
    // Each counter adds its bit to this read's copy only and counts down, so busyReads=2 gives two
    // busy reads; statusByte itself is unchanged.
    if (busyReads > 0) {
        st |= kStBusy;
        --busyReads;
    }
    if (runningReads > 0) {
        st |= kStRunning;
        --runningReads;
    }
    if (notReadyReads > 0) {
        st |= kStNotReady;
        --notReadyReads;
    }
    // Pressed keys show on this read only and are cleared afterwards.
    lastKeyByte = keyByte | static_cast<std::uint8_t>(pressKeysOnce);
    pressKeysOnce = 0;
    // Checked after the drain, so the full bit reflects the buffer as this read leaves it.
    if (BufferFull()) {
        lastKeyByte |= kKeyBufferFull;
        ++bufferFullReads;
    }
    return st;
}

std::size_t ControllerModel::CommandLength(std::string_view pending, LinkKind link) const {
    if (pending.empty()) return 0;
    const auto b = static_cast<unsigned char>(pending[0]);
    const char up = Upper(static_cast<char>(b));
    const bool lpt = link == LinkKind::ParallelPort;
    // "[" has length 5 on every link; "U" and "N" in either case have fixed lengths everywhere
    // except the parallel port.
    if (b == '[') return 5;
    if (!lpt) {
        if (up == 'U') return 9;
        if (up == 'N') return 5;
    }
    CommandLengthTable t;
    // The controller's width table applies only to armController on a link other than the parallel
    // port.
    t.SetController(armController && !lpt);
    const std::size_t n = t.LengthOf(b);
    // An unknown byte counts as length 1, so a caller cutting a stream always moves forward.
    return n == 0 ? 1 : n;
}

void ControllerModel::ApplyMove(std::string_view c) {
    // Layout: direction at byte 1, unsigned 24-bit X, Y and Z distances at 5, 8 and 11; bits 1, 2
    // and 4 of the direction negate them, so dir 0x03 with dx=100 takes 100 off stepX.
    if (c.size() < 14) return;
    const auto dir = static_cast<unsigned char>(c[1]);
    const auto dx = static_cast<std::int32_t>(ReadLittleEndian(c, 5, 3));
    const auto dy = static_cast<std::int32_t>(ReadLittleEndian(c, 8, 3));
    const auto dz = static_cast<std::int32_t>(ReadLittleEndian(c, 11, 3));
    stepX += (dir & 1) ? -dx : dx;
    stepY += (dir & 2) ? -dy : dy;
    stepZ += (dir & 4) ? -dz : dz;
    // max keeps a longer busy period already running from being cut short.
    busyReads = std::max(busyReads, busyReadsPerMove);
    // After "SBS", a move with a leftward X reverses the line just burned so that burnLines stays
    // left to right; the flag then clears, whatever the direction.
    if (rasterMoveNext_ && !burnLines.empty() && (dir & 1))
        std::reverse(burnLines.back().begin(), burnLines.back().end());
    rasterMoveNext_ = false;
}

std::string ControllerModel::Receive(std::string_view command, LinkKind link) {
    // Logged before the empty check, so the log and the hook see every command, and the hook can
    // change switches before this command is applied.
    log.push_back({std::string(command), link});
    if (onCommand) onCommand(log.back());
    if (command.empty()) return {};
    // Checked before the job test, so a pixel packet whose first byte is a lower-case letter is
    // not taken as a job command; burnLines has a line because "SBD" appended one.
    if (TakesPixelPacket(command)) {
        --pixelPacketsDue;
        burnLines.back().append(command);
        return {};
    }
    // Any command that is not a pixel packet cancels the rest of the announced packets.
    pixelPacketsDue = 0;
    const bool lpt = link == LinkKind::ParallelPort;
    if (IsJobCommand(command)) {
        job.emplace_back(command);
        // The parallel port only marks a stored job; the newer links count it into the buffer, and
        // once bufferSize is reached (0 meaning no limit) each further command only adds an
        // overflow.
        if (lpt) {
            statusByte |= kStJobStored;
        } else {
            if (bufferSize > 0 && bufferCount >= bufferSize)
                ++overflowCount;
            else
                ++bufferCount;
        }
        return {};
    }
    return ReplyTo(command);
}

std::string ControllerModel::ReplyTo(std::string_view c) {
    const char op = c[0];
    // Bytes past the end read as 0, so a short command acts as if zero-padded; c itself is not
    // empty because Receive checks that first.
    auto arg = [&](std::size_t i) -> std::uint8_t { return i < c.size() ? static_cast<std::uint8_t>(c[i]) : 0; };
    // Texts that begin with "S" (and a following capital) are packets of the newer controller.
    if (c.size() >= 3 && c.substr(0, 3) == "SLS") {
        statusByte |= kStSpindle;
        return {};
    }
    if (c.size() >= 3 && c.substr(0, 3) == "SLC") {
        statusByte &= ~kStSpindle;
        return {};
    }
    if (c.size() >= 7 && c.substr(0, 3) == "SBD") {
        // A 4-byte pixel-packet count, and a new empty line to collect them.
        pixelPacketsDue = ReadLittleEndian(c, 3, 4);
        burnLines.emplace_back();
        return {};
    }
    if (c == "SBS") {
        rasterMoveNext_ = true;
        return {};
    }
    if (c.size() >= 7 && c.substr(0, 3) == "SIP") {
        for (int i = 0; i < 4; ++i) ip[i] = arg(3 + i);
        return {};
    }
    switch (op) {
        case 'X': return std::string(1, static_cast<char>(ReadStatusByte()));
        // Three 3-byte positions; a negative position is sent as the low 24 bits of its two's
        // complement.
        case 'E': return LittleEndian(stepX, 3) + LittleEndian(stepY, 3) + LittleEndian(stepZ, 3);
        case 'Z': return LittleEndian(baseX, 3) + LittleEndian(baseY, 3);
        case 'O': return LittleEndian(baseZ, 3);
        case 'U':
            // Nine bytes or more carry two 4-byte values; otherwise two 24-bit values,
            // sign-extended, so FE FF FF gives -2.
            if (c.size() >= 9) {
                baseX = static_cast<std::int32_t>(ReadLittleEndian(c, 1, 4));
                baseY = static_cast<std::int32_t>(ReadLittleEndian(c, 5, 4));
            } else {
                baseX = Signed24(ReadLittleEndian(c, 1, 3));
                baseY = Signed24(ReadLittleEndian(c, 4, 3));
            }
            return {};
        case 'N':
            baseZ = c.size() >= 5 ? static_cast<std::int32_t>(ReadLittleEndian(c, 1, 4))
                                  : Signed24(ReadLittleEndian(c, 1, 3));
            return {};
        case 'V': {
            const std::uint8_t set = arg(1);
            // Six bytes or more carry a 4-byte value, otherwise 2 bytes; a set index of 4 or more
            // is ignored.
            const std::int32_t v = c.size() >= 6 ? static_cast<std::int32_t>(ReadLittleEndian(c, 2, 4))
                                                 : static_cast<std::int32_t>(ReadLittleEndian(c, 2, 2));
            if (set < 4) speeds[set] = v;
            return {};
        }
        case 'I': {
            const std::uint8_t i = arg(1);
            // Indexes 4 and up report extraSpeed; the reply always begins with the current speed
            // set.
            const std::int32_t v = i < 4 ? speeds[i] : extraSpeed;
            return std::string(1, static_cast<char>(speedSet)) + LittleEndian(v, 2);
        }
        case 'J':
            return std::string(1, static_cast<char>(outputIndex)) +
                   std::string(1, static_cast<char>(outValues[std::min<std::size_t>(outputIndex, 5)] & 0xFF));
        case 'T':
            if (arg(1) < 6) outValues[arg(1)] = arg(2);
            return {};
        case 'R':
            // Only the pair 1, 2 sets the spindle bit and a first argument of 0 clears it; any
            // other pair leaves it as it was.
            if (arg(1) == 1 && arg(2) == 2)
                statusByte |= kStSpindle;
            else if (arg(1) == 0)
                statusByte &= ~kStSpindle;
            return {};
        case 'H':
            // 0 to 2 give 8-character texts; 3 gives three 2-byte work-area values; 4 gives 3-byte
            // minutes plus a 2-byte job count.
            switch (arg(1)) {
                case 0: return Text8(producer);
                case 1: return Text8(model);
                case 2: return Text8(productionDate);
                case 3:
                    return LittleEndian(workArea[0], 2) + LittleEndian(workArea[1], 2) + LittleEndian(workArea[2], 2);
                case 4: return LittleEndian(runMinutes, 3) + LittleEndian(jobCount, 2);
                default: return {};
            }
        case 'F':
            if (arg(1) < 4) speedSet = arg(1);
            return {};
        case 'A': ApplyMove(c); return {};
        case 'Y': busyReads = 0; return {};
        case '[':
            inverterParams.emplace_back(static_cast<std::uint16_t>(ReadLittleEndian(c, 1, 2)),
                                        static_cast<std::uint16_t>(ReadLittleEndian(c, 3, 2)));
            return {};
        case '@':
            // Clears the job, buffer count, stored and running bits and the running counter; the
            // overflow and full-read counts are kept.
            job.clear();
            bufferCount = 0;
            statusByte &= ~(kStJobStored | kStRunning);
            runningReads = 0;
            return {};
        case 'G':
            // Without runningReadsAfterStart the start leaves the running counter as it was.
            if (runningReadsAfterStart > 0) runningReads = runningReadsAfterStart;
            return {};
        case 'Q':  // the job stops (hold)
            runningReads = 0;
            return {};
        case 'K':  // the held job goes on
            if (runningReadsAfterStart > 0) runningReads = runningReadsAfterStart;
            return {};
        default: return {};
    }
}

// Each index has a fixed layout of 4-byte values (2-byte for the older speed widths), and bytes
// that would run past the string are dropped; only index 10 is a status read with its side
// effects.
UsbStateString ControllerModel::UsbString(int index) {
    UsbStateString s{};
    auto put = [&](std::size_t off, std::int64_t v, int n) { PutLittleEndian(s, off, v, n); };
    switch (index) {
        case 10: {
            const std::uint8_t st = ReadStatusByte();
            s[1] = outputByte;
            s[2] = st;
            s[3] = lastKeyByte;
            put(6, stepX, 4);
            put(10, stepY, 4);
            put(14, stepZ, 4);
            break;
        }
        case 11:
            put(2, baseX, 4);
            put(6, baseY, 4);
            put(10, baseZ, 4);
            break;
        case 12:
            s[0] = speedSet;
            if (armController) {
                for (int i = 0; i < 4; ++i) put(2 + 4 * i, speeds[i], 4);
                put(18, extraSpeed, 4);
            } else {
                for (int i = 0; i < 4; ++i) put(2 + 2 * i, speeds[i], 2);
                put(12, extraSpeed, 2);
            }
            break;
        case 13:
            s[0] = outputIndex;
            for (int i = 0; i < 6; ++i) put(2 + 2 * i, outValues[i], 2);
            break;
        case 14:
            put(2, workArea[0], 4);
            put(6, workArea[1], 4);
            put(10, workArea[2], 4);
            put(14, runMinutes, 4);
            put(18, jobCount, 4);
            break;
        case 15:
            // A version shorter than three characters leaves the whole string at zero.
            if (firmwareVersion.size() >= 3) {
                s[3] = 'v';
                s[7] = static_cast<std::uint8_t>(firmwareVersion[0]);
                s[9] = static_cast<std::uint8_t>(firmwareVersion[1]);
                s[10] = static_cast<std::uint8_t>(firmwareVersion[2]);
            }
            break;
        default: break;
    }
    return s;
}

std::vector<std::uint8_t> ControllerModel::StatusRecord() {
    // One status read followed by positions, base point, work area, counters, speeds and outputs
    // at fixed offsets, always in 4-byte speed widths.
    std::vector<std::uint8_t> r(kStatusRecordMinSize, 0);
    auto put = [&](std::size_t off, std::int64_t v, int n) { PutLittleEndian(r, off, v, n); };
    const std::uint8_t st = ReadStatusByte();
    r[3] = outputByte;
    r[4] = st;
    r[5] = lastKeyByte;
    put(8, stepX, 4);
    put(12, stepY, 4);
    put(16, stepZ, 4);
    put(24, baseX, 4);
    put(28, baseY, 4);
    put(32, baseZ, 4);
    put(40, workArea[0], 4);
    put(44, workArea[1], 4);
    put(48, workArea[2], 4);
    put(52, runMinutes, 4);
    put(56, jobCount, 4);
    r[62] = speedSet;
    for (int i = 0; i < 4; ++i) put(64 + 4 * i, speeds[i], 4);
    put(80, extraSpeed, 4);
    r[90] = outputIndex;
    for (int i = 0; i < 6; ++i) put(92 + 2 * i, outValues[i], 2);
    return r;
}

std::string ControllerModel::IdentityReply() const {
    // The producer tag starts at offset 3 and each field takes 8 + 13 = 21 bytes, so the model is
    // at 24 and the date at 45.
    std::string r = "xyz";
    r += "DRANHOLT";
    r += std::string(13, '.');
    r += Text8(model);
    r += std::string(13, '.');
    r += Text8(productionDate);
    return r;
}

std::string ControllerModel::StreamedJob(std::size_t from) const {
    std::string out;
    // A fresh follower each call, so it only sees the log from `from` on and stops taking after
    // the first end-of-job packet.
    StreamedJobFollower job;
    for (std::size_t i = from; i < log.size(); ++i)
        if (job.Take(log[i].bytes)) out += log[i].bytes;
    return out;
}

std::vector<std::string> ControllerModel::Received(LinkKind link) const {
    std::vector<std::string> out;
    for (const auto& c : log)
        if (c.link == link) out.push_back(c.bytes);
    return out;
}

std::size_t ControllerModel::CountReceived(std::string_view prefix) const {
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const ReceivedCommand& c) {
        // substr clamps, so a command shorter than the prefix never matches, and an empty prefix
        // counts every command.
        return std::string_view(c.bytes).substr(0, prefix.size()) == prefix;
    }));
}

}  // namespace vellisk::sim
