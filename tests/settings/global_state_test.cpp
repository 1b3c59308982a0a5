/*
 * Tests the 448-byte global state record and the file that holds it. EncodeGlobalState fixes the
 * byte layout, DecodeGlobalState has to give back every field or refuse the record, and
 * ConfigDialog loads, salvages, keeps aside and rewrites Quarnell.cfg through LoadGlobalState,
 * SaveGlobal, Create and LoadKonfig. The dialog fixtures make one TempDir both the program folder
 * and the current folder, so the relative default settings path resolves there. Every report goes
 * into a RecordingNotifier, so each test can count its messages. The last two tests start from
 * another current folder, to show that settings are read from the program folder and nothing is
 * written beside the current folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "machine_link/machine_context.h"
#include "platform/whole_file.h"
#include "settings/config_dialog.h"
#include "settings/settings_files.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// Copies exactly rec.size() bytes into a std::string, so the record's zero bytes survive; that
// lets it go to WriteFileBytes and be compared with ReadFileBytes.
std::string Bytes(const std::array<std::uint8_t, kGlobalStateSize>& rec) {
    return std::string(reinterpret_cast<const char*>(rec.data()), rec.size());
}

}  // namespace

TEST(GlobalStateRecord, DefaultRecordByteByByte) {
    const auto rec = EncodeGlobalState(GlobalState{});
    // want{} zero-fills the array, so only the bytes set below may differ from zero in a default
    // record, and any stray byte fails with its index.
    std::array<std::uint8_t, kGlobalStateSize> want{};
    want[164] = 1;  // unused word, 1 by default
    want[168] = 1;  // save filter index
    want[172] = 1;  // "direction"
    const std::string path = "Settings.vks";
    // The settings path is a length byte at 177 followed by its bytes from 178: "Settings.vks" has
    // 12 characters, so byte 177 is 12 and bytes 178 to 189 hold the text.
    want[177] = static_cast<std::uint8_t>(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) want[178 + i] = static_cast<std::uint8_t>(path[i]);
    want[436] = 1;  // open filter index
    for (std::size_t i = 0; i < kGlobalStateSize; ++i) EXPECT_EQ(rec[i], want[i]) << "byte " << i;
}

TEST(GlobalStateRecord, EveryFieldRoundTrips) {
    GlobalState g;
    // Eighty bytes fill OpenDir's field exactly, which tests its upper edge.
    g.OpenDir = std::string(80, 'o');
    // The non-ASCII bytes must pass through the record unchanged.
    g.SaveDir =
        "/home/operator/Zapisane \xc5\x82\xc3\xb3"
        "d\xc5\xba";
    g.Unused164 = -7;
    g.SaveFilterIndex = 4;
    g.Kierunek = false;
    g.Kolejnosc = true;
    g.Punktywej = true;
    g.Warstwy = true;
    g.Unused176 = 9;
    // 255 is the largest length a single length byte can state.
    g.SettingsPath = std::string(255, 's');
    // Four distinct bytes show their order in the record: byte 436 holding 0x04 means the lowest
    // byte comes first.
    g.OpenFilterIndex = 0x01020304;
    // -12.375 is exact in binary, so the round trip can compare with ==.
    g.StartZ = -12.375;
    const auto rec = EncodeGlobalState(g);
    EXPECT_EQ(rec[440 + 7], 0xC0);  // sign and exponent of a negative f64, little-endian
    EXPECT_EQ(rec[436], 0x04);
    GlobalState back;
    std::string problem;
    ASSERT_TRUE(DecodeGlobalState(rec, &back, &problem)) << problem;
    EXPECT_EQ(back, g);
}

TEST(GlobalStateRecord, TooLongTextsAreCutAtACharacterBoundary) {
    GlobalState g;
    g.OpenDir = std::string(79, 'a') + "\xc5\x82" + "b";  // a 2-byte character across the 80th byte
    const auto rec = EncodeGlobalState(g);
    // The encoder drops the whole two-byte character rather than split it, so the length is 79 and
    // byte 80, the field's last, stays zero.
    EXPECT_EQ(rec[0], 79);
    EXPECT_EQ(rec[80], 0);
}

TEST(GlobalStateRecord, ShortOrOversizedRecordsAreRefused) {
    auto rec = EncodeGlobalState(GlobalState{});
    GlobalState out;
    out.OpenDir = "kept";
    std::string problem;
    // One byte short of the record. A refused decode must leave *out as it was, which the "kept"
    // value shows.
    EXPECT_FALSE(DecodeGlobalState(std::span(rec).first(447), &out, &problem));
    EXPECT_EQ(out.OpenDir, "kept");
    rec[81] = 81;  // SaveDir length beyond its 80 bytes
    EXPECT_FALSE(DecodeGlobalState(rec, &out, &problem));
    rec[81] = 0;
    for (std::size_t i = 440; i < 448; ++i) rec[i] = 0xFF;  // a NaN start height
    EXPECT_FALSE(DecodeGlobalState(rec, &out, &problem));
    EXPECT_NE(problem.find("height"), std::string::npos);
    // Bytes 446 and 447 hold the top of the little-endian double: 0x7FF0 with a zero mantissa is
    // infinity.
    rec[446] = 0xF0;
    rec[447] = 0x7F;  // an infinite one
    for (std::size_t i = 440; i < 446; ++i) rec[i] = 0;
    EXPECT_FALSE(DecodeGlobalState(rec, &out, &problem));
    EXPECT_EQ(out.OpenDir, "kept");
    for (std::size_t i = 440; i < 448; ++i) rec[i] = 0;
    rec[177] = 255;  // the largest settings path is fine
    EXPECT_TRUE(DecodeGlobalState(rec, &out, &problem));
    EXPECT_EQ(out.SettingsPath.size(), 255u);
}

// MachineRig supplies ctx, env and startHeight, which each test passes to its own ConfigDialog;
// settings start at their defaults.
class GlobalStateFile : public ::testing::Test, public test::MachineRig {
protected:
    GlobalStateFile() : here(dir.path()) { env.ProgramDir = dir.path(); }
    test::TempDir dir;
    test::CurrentFolder here;  // the default settings path is relative
    Settings settings;
    test::RecordingNotifier notifier;
};

TEST_F(GlobalStateFile, FirstStartWritesTheDefaultRecordWithTheLiveValues) {
    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    // With no Quarnell.cfg present, LoadGlobalState writes a record and reports nothing, because a
    // first start is not damage.
    dlg.LoadGlobalState();
    EXPECT_TRUE(notifier.messages.empty());
    const std::string b = test::ReadFileBytes(dir / "Quarnell.cfg");
    ASSERT_EQ(b.size(), 448u);
    // The expected bytes are whole 16-byte slices of the file, so a field that moves inside the
    // record shows up here.
    const std::string row160("\0\0\0\0\x01\0\0\0\x01\0\0\0\0\0\x01\x01", 16);
    EXPECT_EQ(b.substr(160, 16), row160);
    EXPECT_EQ(b.substr(176, 14), std::string("\0\x0CSettings.vks", 14));
    const std::string row432("\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\x34\x40", 16);
    EXPECT_EQ(b.substr(432, 16), row432);
    EXPECT_EQ(startHeight.Z(), 20.0);
    EXPECT_TRUE(dlg.Live.Warstwy);
}

TEST_F(GlobalStateFile, ReadsTheFirst448BytesOfALongerFileAndAppliesThem) {
    GlobalState g;
    g.OpenFilterIndex = 3;
    g.StartZ = 33.5;
    g.Kierunek = false;
    g.Kolejnosc = true;
    // Bytes after the record are ignored, unlike a record that is too short.
    test::WriteFileBytes(dir / "Quarnell.cfg", Bytes(EncodeGlobalState(g)) + "trailing");
    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    // Set before loading, so the test can show that LoadGlobalState brings SpindleScale to 1
    // whatever it held.
    ctx.SpindleScale = 3;
    dlg.LoadGlobalState();
    EXPECT_EQ(startHeight.Z(), 33.5);
    EXPECT_EQ(ctx.SpindleScale, 1.0);
    EXPECT_EQ(dlg.Live.OpenFilterIndex, 3);
    EXPECT_TRUE(dlg.Live.Kolejnosc);
    EXPECT_FALSE(dlg.Live.Kierunek);
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(GlobalStateFile, DamagedFileIsReportedOnceKeptAsideAndReplacedAtExit) {
    auto rec = EncodeGlobalState(GlobalState{});
    rec[177] = 200;  // fine
    rec[0] = 120;    // OpenDir longer than its field
    rec[81] = 3;
    rec[82] = 'a', rec[83] = 'b', rec[84] = 'c';
    // One field is damaged and the others are whole; the salvage keeps the whole fields instead of
    // rejecting the record.
    test::WriteFileBytes(dir / "Quarnell.cfg", Bytes(rec));
    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    dlg.LoadGlobalState();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(dlg.Global.OpenDir, "");     // the damaged field takes its default
    EXPECT_EQ(dlg.Global.SaveDir, "abc");  // the whole ones are kept
    EXPECT_EQ(dlg.Global.SettingsPath.size(), 200u);
    // On load the damaged file stays in place, and a byte-for-byte copy of it goes to
    // Quarnell.cfg.bad.
    EXPECT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg"), Bytes(rec));
    EXPECT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg.bad"), Bytes(rec));

    // Five bytes hold no whole field, so every field takes its default.
    test::WriteFileBytes(dir / "Quarnell.cfg", "short");
    notifier.messages.clear();
    dlg.LoadGlobalState();
    EXPECT_EQ(notifier.messages.size(), 1u);
    GlobalState defaults;
    // GlobalState{} has a zero StartZ (its bytes are zero in DefaultRecordByteByByte), but a lost
    // height becomes 20.
    defaults.StartZ = 20;  // a lost start height is not the table's
    EXPECT_EQ(dlg.Global, defaults);
    EXPECT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg"), "short");
    // Only SaveGlobal replaces the damaged file, writing a full record.
    ASSERT_TRUE(dlg.SaveGlobal());
    EXPECT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg").size(), 448u);
}

TEST_F(GlobalStateFile, AStateThatCannotBeWrittenIsReportedAndTheRestGoesOn) {
    // The program folder does not exist, so every write fails.
    env.ProgramDir = dir / "no such folder";
    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    dlg.Create();  // global state, settings file and IP file all fail to be written
    EXPECT_FALSE(notifier.messages.empty());
    // After the failed writes the dialog must not be left marked as busy.
    EXPECT_FALSE(dlg.InAspectChange);
    EXPECT_FALSE(dlg.LoadingSettings);
    // The built-in address stays in force.
    EXPECT_EQ(ctx.PlotterIP, "192.168.0.150");
    notifier.messages.clear();
    // A failed save reports once and leaves the live start height as it was.
    startHeight.Restored(7);
    EXPECT_FALSE(dlg.SaveGlobal());
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(startHeight.Z(), 7);
}

TEST_F(GlobalStateFile, ExitWritesTheLiveValues) {
    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    dlg.LoadGlobalState();
    // Values changed after loading are the ones written, from both Live and Global and from the
    // current start height.
    dlg.Live.Punktywej = false;
    dlg.Live.OpenFilterIndex = 2;
    dlg.Global.OpenDir = "/data/drawings";
    startHeight.Restored(15.5);
    ASSERT_TRUE(dlg.SaveGlobal());
    GlobalState back;
    std::string problem;
    ASSERT_EQ(ReadGlobalStateFile(dir.path(), &back, &problem), GlobalFileStatus::Read);
    EXPECT_FALSE(back.Punktywej);
    EXPECT_EQ(back.OpenFilterIndex, 2);
    EXPECT_EQ(back.OpenDir, "/data/drawings");
    EXPECT_EQ(back.StartZ, 15.5);
}

TEST_F(GlobalStateFile, AFolderInPlaceOfTheFilesIsReportedNotThrown) {
    std::filesystem::create_directory(dir / "Quarnell.cfg");
    std::filesystem::create_directory(dir / "DADudavu.txt");
    std::string text;
    // Reading a folder returns false instead of throwing.
    EXPECT_FALSE(ReadWholeFile(dir / "DADudavu.txt", &text));
    GlobalState g;
    std::string problem;
    // A folder named like the record reads as Damaged, with a problem text to report.
    EXPECT_EQ(ReadGlobalStateFile(dir.path(), &g, &problem), GlobalFileStatus::Damaged);
    EXPECT_FALSE(problem.empty());

    ConfigDialog dlg(settings, ctx, env, startHeight, notifier);
    std::filesystem::create_directory(dir / "folder.vks");
    dlg.Global.SettingsPath = (dir / "folder.vks").string();
    EXPECT_NO_THROW(dlg.LoadGlobalState());  // reported: damaged, and it cannot be replaced
    EXPECT_FALSE(notifier.messages.empty());
    notifier.messages.clear();
    EXPECT_NO_THROW(dlg.LoadKonfig(dir / "folder.vks"));
    // The settings file and the address file, each named as what it is; the settings' address
    // is used, and said so.
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_NE(notifier.messages[0].text.find("folder.vks is a folder"), std::string::npos);
    EXPECT_NE(notifier.messages[1].text.find("DADudavu.txt is a folder"), std::string::npos);
    // The address message names the address that is used in place of the file's.
    EXPECT_NE(notifier.messages[1].text.find("192.168.0.150"), std::string::npos);
    EXPECT_EQ(ctx.PlotterIP, "192.168.0.150");
}

// The program started from another folder than its own: the relative settings path is taken in
// the program folder, and the saved settings are read, never overwritten.
TEST(SettingsFromAnotherFolder, SavedSettingsAreLoadedAndLeftAsTheyAre) {
    // The saved file lives in the program folder while the current folder is elsewhere, so a path
    // resolved against the current folder would miss it.
    test::TempDir programDir, elsewhere;
    test::CurrentFolder here(elsewhere.path());
    Settings operatorValues;
    operatorValues.SetNumber(setting::MaterialThickness, 12.5);
    // The DisplayUnit choice must reach env.LengthUnit when the file is read.
    operatorValues.SetChoice(setting::DisplayUnit, 1);
    operatorValues.SetFlag(setting::CutNegative, true);
    const std::string saved = SettingsFileText(operatorValues, '.');
    test::WriteFileBytes(programDir / "Settings.vks", saved);
    test::MachineRig machine;
    machine.env.ProgramDir = programDir.path();
    Settings settings;
    test::RecordingNotifier notifier;
    ConfigDialog dlg(settings, machine.ctx, machine.env, machine.startHeight, notifier);
    dlg.DecimalSeparator = '.';
    dlg.Create();
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 12.5);
    EXPECT_TRUE(settings.Flag(setting::CutNegative));
    EXPECT_EQ(machine.env.LengthUnit, 1);
    // The caption is exactly the full path in the program folder, with no defaults note, because
    // the file read.
    EXPECT_EQ(dlg.Caption(), (programDir / "Settings.vks").string());
    EXPECT_EQ(test::ReadFileBytes(programDir / "Settings.vks"), saved);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Settings.vks"));
    // Cancel reads them again from the same place
    settings.SetNumber(setting::MaterialThickness, 1);
    dlg.Cancel();
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 12.5);
    EXPECT_EQ(test::ReadFileBytes(programDir / "Settings.vks"), saved);

    // a current file that is gone elsewhere: the saved file in the program folder stays too
    dlg.Global.SettingsPath = (elsewhere / "gone.vks").string();
    settings.SetNumber(setting::MaterialThickness, 3);
    // Loading a file that is gone must not write over the saved file in the program folder.
    dlg.LoadKonfig(dlg.CurrentSettingsFile());
    EXPECT_EQ(test::ReadFileBytes(programDir / "Settings.vks"), saved);
}

TEST(SettingsFromAnotherFolder, AnUnreadableSettingsFileIsReportedAndNotRewritten) {
    test::TempDir programDir, elsewhere;
    test::CurrentFolder here(elsewhere.path());
    // A folder with an entry inside it: if that entry survives, nothing replaced the folder.
    std::filesystem::create_directory(programDir / "Settings.vks");  // there, but nothing to read
    std::filesystem::create_directory(programDir / "Settings.vks" / "inside");
    test::MachineRig machine;
    machine.env.ProgramDir = programDir.path();
    Settings settings;
    test::RecordingNotifier notifier;
    ConfigDialog dlg(settings, machine.ctx, machine.env, machine.startHeight, notifier);
    dlg.Create();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_NE(notifier.messages[0].text.find((programDir / "Settings.vks").string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(programDir / "Settings.vks" / "inside"));
    // No temporary .part file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(programDir / "Settings.vks.part"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Settings.vks"));
    // 10 is the default thickness, so nothing was applied from any file.
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 10);  // the defaults stay in force
}
