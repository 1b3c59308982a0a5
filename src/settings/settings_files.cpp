/*
 * Reads and writes the program's three configuration files: the fixed 448-byte binary record of
 * window-level state, the settings text files and the four-line IP address file. EachField lists
 * the record's fields once, and RecordWriter and RecordReader both walk that list, so encoding and
 * decoding cannot drift apart. DecodeGlobalState accepts a record only when every field is whole;
 * SalvageGlobalState keeps whatever fields are whole, and ReadGlobalStateFile falls back to it
 * when decoding fails. Settings text first goes through SettingsFileUtf8; ApplySettingsText then
 * splits each line, checks the value against the setting's definition and writes it through
 * SettingsByName, reporting bad lines and settings the file never names.
 */
#include "settings/settings_files.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "model/core_error.h"
#include "model/numeric.h"
#include "platform/utf8.h"
#include "platform/whole_file.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/settings_by_name.h"

namespace vellisk {

namespace {

// The longest prefix of s of at most cap bytes that does not end inside a UTF-8 character.
std::size_t Utf8Cut(const std::string& s, std::size_t cap) {
    // A string that already fits is kept whole.
    if (s.size() <= cap) return s.size();
    // Starting at the byte just past the cap, step back over UTF-8 continuation bytes (10xxxxxx)
    // so the cut lands before a lead byte. For example, with a two-byte character at bytes 79 and
    // 80 and cap 80, s[80] is a continuation byte, n becomes 79, and the whole character is
    // dropped.
    std::size_t n = cap;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// The record's fields at their offsets, in one list that the writer and the reader both walk.
template <typename State, typename Io>
void EachField(State& g, Io& io) {
    // Each text takes one length byte plus its capacity: 0 + 1 + 80 = 81 and 81 + 81 = 162, so
    // bytes 162 and 163 are padding. 177 + 1 + 255 = 433 pads to 436, and 436 + 4 = 440 plus the
    // 8-byte real ends at 448, kGlobalStateSize.
    io.Text(0, kFolderCapacity, g.OpenDir);
    io.Text(81, kFolderCapacity, g.SaveDir);
    io.Int32(164, g.Unused164);
    io.Int32(168, g.SaveFilterIndex);
    io.Flag(172, g.Kierunek);
    io.Flag(173, g.Kolejnosc);
    io.Flag(174, g.Punktywej);
    io.Flag(175, g.Warstwy);
    io.Byte(176, g.Unused176);
    io.Text(177, kSettingsPathCapacity, g.SettingsPath);
    io.Int32(436, g.OpenFilterIndex);
    io.Real(440, g.StartZ);
}

// Puts fields into the record, little-endian; a text longer than its field is cut at a
// character boundary.
struct RecordWriter {
    // The record is expected to be at least kGlobalStateSize bytes and already zeroed;
    // EncodeGlobalState value-initializes it, so padding and text tails stay zero.
    std::uint8_t* rec;

    void Text(std::size_t off, std::size_t cap, const std::string& s) {
        const std::size_t n = Utf8Cut(s, cap);
        // n is at most cap, and no capacity exceeds 255, so the length always fits in one byte.
        rec[off] = static_cast<std::uint8_t>(n);
        std::memcpy(rec + off + 1, s.data(), n);
    }
    // A negative value keeps its two's-complement bits through the unsigned cast; only the low
    // four bytes are written.
    void Int32(std::size_t off, std::int32_t v) { Put(off, static_cast<std::uint32_t>(v), 4); }
    void Flag(std::size_t off, bool v) { rec[off] = v ? 1 : 0; }
    void Byte(std::size_t off, std::uint8_t v) { rec[off] = v; }
    // bit_cast writes the double's exact bit pattern, so a read gives back the same value.
    void Real(std::size_t off, double v) { Put(off, std::bit_cast<std::uint64_t>(v), 8); }
    void Put(std::size_t off, std::uint64_t u, int size) {
        // Little-endian: byte i holds bits 8i..8i+7, so the int32 1 becomes 01 00 00 00.
        for (int i = 0; i < size; ++i) rec[off + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
};

// Takes the fields that are whole out of the bytes there are: those that lie inside them and
// hold a valid value (a text length within its field, a finite start height). The others keep
// what they had, and the reader notes which kind of field was not whole.
struct RecordReader {
    // For Decode this is exactly 448 bytes; for Salvage it may be shorter, and Whole guards every
    // access.
    std::span<const std::uint8_t> rec;
    bool textsFit = true;  // every text length was within its field
    bool startZWhole = true;

    bool Whole(std::size_t off, std::size_t size) const { return off + size <= rec.size(); }
    std::uint64_t Get(std::size_t off, int size) const {
        std::uint64_t u = 0;
        for (int i = 0; i < size; ++i) u |= std::uint64_t(rec[off + i]) << (8 * i);
        return u;
    }
    void Text(std::size_t off, std::size_t cap, std::string& out) {
        // The length byte must be within the capacity and the bytes it claims must lie inside rec;
        // otherwise out keeps its value and the failure is recorded.
        if (off < rec.size() && rec[off] <= cap && Whole(off, 1 + rec[off]))
            out.assign(reinterpret_cast<const char*>(rec.data() + off + 1), rec[off]);
        else
            textsFit = false;
    }
    // A number that runs past the end keeps its default; unlike texts, this is not recorded
    // anywhere.
    void Int32(std::size_t off, std::int32_t& v) const {
        if (Whole(off, 4)) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(Get(off, 4)));
    }
    void Flag(std::size_t off, bool& v) const {
        if (Whole(off, 1)) v = rec[off] != 0;
    }
    void Byte(std::size_t off, std::uint8_t& v) const {
        if (Whole(off, 1)) v = rec[off];
    }
    void Real(std::size_t off, double& v) {
        // A NaN or infinite height is treated the same as one that was cut off.
        const bool whole = Whole(off, 8) && std::isfinite(std::bit_cast<double>(Get(off, 8)));
        if (whole) v = std::bit_cast<double>(Get(off, 8));
        // The flag stays false once any read fails.
        startZWhole = startZWhole && whole;
    }
};

// Any state other than checked or grayed is written as unchecked.
const char* CheckText(int state) {
    switch (state) {
        case kChecked: return "cbChecked";
        case kGrayed: return "cbGrayed";
        default: return "cbUnchecked";
    }
}

}  // namespace

std::array<std::uint8_t, kGlobalStateSize> EncodeGlobalState(const GlobalState& g) {
    std::array<std::uint8_t, kGlobalStateSize> rec{};
    RecordWriter writer{rec.data()};
    EachField(g, writer);
    return rec;
}

bool DecodeGlobalState(std::span<const std::uint8_t> bytes, GlobalState* out, std::string* problem) {
    // Extra bytes past 448 are not an error; first() below ignores them.
    if (bytes.size() < kGlobalStateSize) {
        if (problem) *problem = "the record is " + std::to_string(bytes.size()) + " bytes long, not 448";
        return false;
    }
    // Decoding goes into a local record, so *out changes only on success. Texts are checked before
    // the height, so when both are bad the text problem is the one reported.
    GlobalState g;
    RecordReader reader{bytes.first(kGlobalStateSize)};
    EachField(g, reader);
    if (!reader.textsFit) {
        if (problem) *problem = "a text length is larger than its field";
        return false;
    }
    if (!reader.startZWhole) {
        // the job would start at no height at all
        if (problem) *problem = "the job start height is not a number";
        return false;
    }
    *out = std::move(g);
    return true;
}

void WriteGlobalStateFile(const std::filesystem::path& programDir, const GlobalState& g) {
    const auto rec = EncodeGlobalState(g);
    std::string why;
    if (!WriteWholeFile(programDir / kGlobalStateFileName,
                        std::string(reinterpret_cast<const char*>(rec.data()), rec.size()), &why))
        throw CoreError::io(why);
}

GlobalState SalvageGlobalState(std::span<const std::uint8_t> bytes, bool* startZWhole) {
    GlobalState g;
    RecordReader reader{bytes};
    EachField(g, reader);
    if (startZWhole) *startZWhole = reader.startZWhole;
    return g;
}

GlobalFileStatus ReadGlobalStateFile(const std::filesystem::path& programDir, GlobalState* out, std::string* problem,
                                     bool* startZWhole) {
    // Set first so that the Missing path and the Read path both leave it true.
    if (startZWhole) *startZWhole = true;
    const auto path = programDir / kGlobalStateFileName;
    std::error_code ec;
    // exists returns false when the check itself fails, so an error at this point is treated as a
    // missing file.
    if (!std::filesystem::exists(path, ec)) return GlobalFileStatus::Missing;
    std::string bytes, why;
    if (!ReadWholeFile(path, &bytes, &why, kSmallFileLimit)) {
        if (problem) *problem = "the file cannot be read: " + why;
        *out = GlobalState{};
        if (startZWhole) *startZWhole = false;
        return GlobalFileStatus::Damaged;
    }
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!DecodeGlobalState(view, out, problem)) {
        *out = SalvageGlobalState(view, startZWhole);
        return GlobalFileStatus::Damaged;
    }
    return GlobalFileStatus::Read;
}

// ---- settings files ----

std::string SettingValueText(const Settings& s, const std::string& name, char sep) {
    switch (s.KindOf(name)) {
        case SettingKind::Flag: return CheckText(SettingsByName::CheckState(s, name));
        case SettingKind::Choice: return std::to_string(SettingsByName::Choice(s, name));
        case SettingKind::Number: return FormatPlainNumber(SettingsByName::Number(s, name), sep);
    }
    // Reached only for a kind outside the three handled above.
    return {};
}

std::string SettingsFileText(const Settings& s, char sep) {
    std::string text;
    // Each line is "name := value" ending in CR LF; SplitSettingsLine reads this form back.
    for (const auto& name : s.Names()) text += name + " := " + SettingValueText(s, name, sep) + "\r\n";
    return text;
}

void SplitSettingsLine(std::string_view line, std::string* name, std::string* value) {
    std::size_t i = 0;
    // For "WorkSpeed := 1200\r" the name is "WorkSpeed", the separators " := " are skipped and the
    // value is "1200". Any text after a space in the value is ignored.
    while (i < line.size() && line[i] != ' ' && line[i] != ':' && line[i] != '=' && line[i] != '\r' && line[i] != '\n')
        ++i;
    *name = std::string(line.substr(0, i));
    while (i < line.size() && (line[i] == ' ' || line[i] == ':' || line[i] == '=')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != '\r' && line[j] != '\n' && line[j] != ' ') ++j;
    *value = std::string(line.substr(i, j - i));
}

std::string SettingsFileUtf8(std::string_view bytes, bool* utf16) {
    if (utf16) *utf16 = false;
    // Indexes past the end give 0x100, which matches no byte, so short input never reads out of
    // range.
    auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0x100u; };
    // A UTF-8 byte order mark returns early and leaves *utf16 false.
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return std::string(bytes.substr(3));
    const bool le = at(0) == 0xFF && at(1) == 0xFE;
    const bool be = at(0) == 0xFE && at(1) == 0xFF;
    // Without a mark, an ASCII first character followed by a zero byte is taken as UTF-16LE (for
    // example "W\0"); the reverse order is taken as UTF-16BE.
    const bool bareLe = at(0) > 0 && at(0) < 0x80 && at(1) == 0;
    const bool bareBe = at(0) == 0 && at(1) > 0 && at(1) < 0x80;
    if (!le && !be && !bareLe && !bareBe) return std::string(bytes);
    if (utf16) *utf16 = true;
    // The two-byte mark is dropped; the unmarked forms are converted from their first byte.
    return Utf16ToUtf8(bytes.substr(le || be ? 2 : 0), {.bigEndian = be || bareBe});
}

SettingsTextReport ApplySettingsText(Settings& s, std::string_view bytes, char sep) {
    SettingsTextReport report;
    const std::string utf8 = SettingsFileUtf8(bytes, &report.utf16);
    const std::string_view text = utf8;
    // Names that were seen, even on rejected lines, so such names do not also show up as missing.
    std::set<std::string, std::less<>> named;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // the writer ends every line: a last line without its end was cut inside
        const bool cut = end == std::string_view::npos;
        // A last line without its line end is still parsed, but it is rejected below.
        if (cut) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // On the last line pos becomes size + 1, which ends the loop.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string name, value;
        SplitSettingsLine(line, &name, &value);
        const SettingDefinition* def = Settings::FindDefinition(name);
        // Unknown or empty names are skipped and not reported.
        if (!def) continue;
        named.insert(name);
        bool ok = !cut;
        switch (def->kind) {
            case SettingKind::Flag: {
                const int state = value == "cbChecked"     ? kChecked
                                  : value == "cbGrayed"    ? kGrayed
                                  : value == "cbUnchecked" ? kUnchecked
                                                           : -1;
                ok = ok && state >= 0;
                if (ok) SettingsByName::SetCheckState(s, name, state);
                break;
            }
            case SettingKind::Choice: {
                const auto index = ParseIntegerText(value);
                // A choice index is checked against the definition's range only.
                ok = ok && index && *index >= def->minimum && *index <= def->maximum;
                if (ok) SettingsByName::SetChoice(s, name, static_cast<int>(*index));
                break;
            }
            case SettingKind::Number: {
                // Out of range is outside the field's own range and the machine's range in force
                // both: a file from a machine with other limits is still limited to this one's
                // as the field does it, and the program's own defaults always read back.
                const auto v = ParseNumberText(value, sep);
                // The value is accepted when it lies within either range, and SetNumber then
                // limits it to the range in force. For example, with a field range of 0..100 and a
                // machine range of 0..50, 80 is stored as 50, while 120 fails both checks and is
                // reported.
                ok = ok && v && std::isfinite(*v) &&
                     (LimitToRange(*v, def->minimum, def->maximum) == *v ||
                      LimitToRange(*v, SettingsByName::Minimum(s, name), SettingsByName::Maximum(s, name)) == *v);
                if (ok) SettingsByName::SetNumber(s, name, *v);
                break;
            }
        }
        if (!ok) report.lines.push_back({lineNo, name, value});
    }
    // Missing settings are listed in definition order.
    for (const auto& d : Settings::Definitions())
        if (!named.contains(d.name)) report.missing.push_back(d.name);
    return report;
}

void SetFromNumber(Settings& s, std::string_view name, double value) {
    switch (s.KindOf(name)) {
        case SettingKind::Flag: SettingsByName::SetFlag(s, name, value != 0); break;
        // The double is truncated toward zero before the choice is range-limited.
        case SettingKind::Choice: SettingsByName::SetChoice(s, name, static_cast<int>(value)); break;
        case SettingKind::Number: SettingsByName::SetNumber(s, name, value); break;
    }
}

// ---- the IP address file ----

std::string IpFileText(const Settings& s) {
    std::string text;
    for (NumberKey n : setting::kControllerIp) {
        std::string v = std::to_string(RoundTo<long long>(s.Number(n), n.file));
        // Pads to three characters, so 7 is written as "  7".
        if (v.size() < 3) v.insert(0, 3 - v.size(), ' ');
        text += v + "\r\n";
    }
    return text;
}

bool ApplyIpFileText(Settings& s, std::string_view bytes) {
    const std::string utf8 = SettingsFileUtf8(bytes);
    const std::string_view text = utf8;
    std::array<long long, 4> octets{};
    int read = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // After four octets, only blank or all-space lines are allowed.
        if (read == 4) {
            if (line.find_first_not_of(' ') != std::string_view::npos) return false;
            continue;
        }
        const auto v = ParseIntegerText(line);
        if (!v || *v < 0 || *v > 255) return false;
        octets[static_cast<std::size_t>(read++)] = *v;
    }
    // Nothing is written until all four octets have been validated, so the stored address changes
    // either completely or not at all.
    if (read != 4) return false;
    for (int i = 0; i < 4; ++i)
        s.SetNumber(setting::kControllerIp[i], static_cast<double>(octets[static_cast<std::size_t>(i)]));
    return true;
}

std::string PlotterIpText(const Settings& s) {
    std::string ip;
    for (NumberKey n : setting::kControllerIp) {
        if (!ip.empty()) ip += '.';
        ip += std::to_string(RoundTo<long long>(s.Number(n), n.file));
    }
    return ip;
}

}  // namespace vellisk
