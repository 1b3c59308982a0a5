/*
 * Drives the settings dialog from a fixture that works in a temporary program folder, with a
 * machine rig supplying the context, environment and start height. Some tests pick a model
 * parameter set and read back the limits from SetParam or the control states from ControlStates.
 * Others run Create, Activate, Ok, Cancel, SaveAs, LoadFrom and ProgramIp, then check the files
 * written and the notifier's messages. Create, when Settings.vks is missing, writes it, and the
 * file tests build on that.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "machine_link/machine_context.h"
#include "machine_link/machine_params.h"
#include "model/length_unit.h"
#include "settings/config_dialog.h"
#include "settings/cut_settings.h"
#include "settings/number_text.h"
#include "settings/settings_files.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// Members are built in declaration order: dir before here, which takes dir's path, and dlg last,
// after the settings and notifier it is given.
class ConfigDialogTest : public ::testing::Test, public test::MachineRig {
protected:
    // Files go to the temporary folder, and numbers are written with a dot, as the expected text
    // 2.25 below shows.
    ConfigDialogTest() : here(dir.path()) {
        env.ProgramDir = dir.path();
        dlg.DecimalSeparator = '.';
    }
    // LinkKind 1 alone turns ArmLink on, so switching to a set with another kind turns it off
    // again.
    void UseSet(int index) {
        ctx.PlotParams = ModelParamSets()[index];
        ctx.ArmLink = ctx.PlotParams.LinkKind == 1;
    }
    test::TempDir dir;
    test::CurrentFolder here;
    Settings settings;
    test::RecordingNotifier notifier;
    ConfigDialog dlg{settings, ctx, env, startHeight, notifier};
};

constexpr int kSetBKT = 0;     // parallel-port milling machine
constexpr int kSetJKT = 6;     // no travel-speed limit given
constexpr int kSetNKT = 9;     // USB milling machine
constexpr int kSetHYG64 = 20;  // USB laser

}  // namespace

TEST_F(ConfigDialogTest, MachineLimitsForAMillingMachine) {
    UseSet(kSetNKT);
    // SetParam turns the chosen set into the minimum and maximum of each setting.
    dlg.SetParam();
    EXPECT_EQ(settings.Minimum(setting::WorkSpeed), 100);
    EXPECT_EQ(settings.Maximum(setting::WorkSpeed), 8000);
    EXPECT_EQ(settings.Minimum(setting::TravelSpeed), 100);
    EXPECT_EQ(settings.Maximum(setting::TravelSpeed), 16000);
    EXPECT_EQ(settings.Maximum(setting::PolishSpeed), 8000);
    EXPECT_EQ(settings.Minimum(setting::DrillFeed), 20);
    EXPECT_EQ(settings.Maximum(setting::DrillRetract), 3000);
    EXPECT_EQ(settings.Minimum(setting::WorkPower), 3000);
    EXPECT_EQ(settings.Maximum(setting::PolishPower), 24000);
    EXPECT_EQ(dlg.UnitLabel("work_power"), "/min]");
    settings.SetFlag(setting::Smoothing, true);  // the change hook puts the smoothing limit on
    EXPECT_EQ(settings.Maximum(setting::WorkSpeed), 5000);
    // 7000 lies above the smoothing limit, so it is clamped to 5000.
    settings.SetNumber(setting::WorkSpeed, 7000);
    EXPECT_EQ(settings.Number(setting::WorkSpeed), 5000);
    // Lifting the limit brings back 8000 but does not raise a value that was clamped before.
    settings.SetFlag(setting::Smoothing, false);
    EXPECT_EQ(settings.Maximum(setting::WorkSpeed), 8000);
    EXPECT_EQ(settings.Number(setting::WorkSpeed), 5000);  // unchanged
    EXPECT_TRUE(dlg.SettingsChanged);
}

TEST_F(ConfigDialogTest, MachineLimitsForALaserAndForTheParallelPort) {
    UseSet(kSetHYG64);
    dlg.SetParam();
    EXPECT_EQ(settings.Minimum(setting::WorkSpeed), 1);
    EXPECT_EQ(settings.Maximum(setting::WorkSpeed), 26000);
    EXPECT_EQ(settings.Maximum(setting::WorkPower), 100);
    EXPECT_EQ(settings.Minimum(setting::WorkPower), 0);
    EXPECT_EQ(dlg.UnitLabel("work_power"), "[%]");
    // On the laser set, PlungePitch reads 100 whatever the spiral pitch; on BKT below, the same
    // setting passes through.
    settings.SetNumber(setting::SpiralPitch, 2);
    EXPECT_EQ(CutSettingsOf(settings).PlungePitch, 100.0);  // a laser never ramps

    UseSet(kSetBKT);
    dlg.SetParam();
    EXPECT_EQ(settings.Maximum(setting::WorkSpeed), 1000);
    EXPECT_EQ(settings.Maximum(setting::DrillFeed), 180);
    EXPECT_EQ(settings.Maximum(setting::WorkPower), 100);  // the powers keep their range
    settings.SetNumber(setting::SpiralPitch, 3);
    EXPECT_EQ(CutSettingsOf(settings).PlungePitch, 3.0);  // the job reads it with its settings

    UseSet(kSetJKT);
    dlg.SetParam();
    // JKT gives no travel-speed limit, so 900 stays as written.
    settings.SetNumber(setting::TravelSpeed, 900);
    EXPECT_EQ(settings.Number(setting::TravelSpeed), 900);
}

TEST_F(ConfigDialogTest, UnitSwitchKeepsMillimetresExact) {
    settings.SetNumber(setting::ToolDiameter, 3);
    settings.SetNumber(setting::PolishThickness, 0.125);
    // Choice 1 is inches: the labels change, but the stored numbers stay in millimetres, so 3
    // still reads 3.
    settings.SetChoice(setting::DisplayUnit, 1);
    EXPECT_EQ(env.LengthUnit, kUnitInch);
    EXPECT_EQ(dlg.UnitLabel("srednica"), "[in]");
    EXPECT_EQ(dlg.UnitLabel("WorkSpeed"), "[in/min]");
    EXPECT_EQ(settings.Number(setting::ToolDiameter), 3);
    // The round trip through choice 2 and back to 0 must leave 3 and 0.125 exact, since EXPECT_EQ
    // compares the doubles with no tolerance.
    settings.SetChoice(setting::DisplayUnit, 2);
    settings.SetChoice(setting::DisplayUnit, 0);
    EXPECT_EQ(settings.Number(setting::ToolDiameter), 3);
    EXPECT_EQ(settings.Number(setting::PolishThickness), 0.125);
    // An out-of-range choice of -1 ends in millimetres.
    settings.SetChoice(setting::DisplayUnit, -1);
    EXPECT_EQ(env.LengthUnit, kUnitMm);
}

TEST_F(ConfigDialogTest, PictureSizesKeepTheAspect) {
    // A 2:1 aspect: width 100 gives height 50, and height 10 gives width 20.
    settings.SetPictureSize(2, 1);
    settings.SetNumber(setting::PictureWidth, 100);
    EXPECT_EQ(settings.Number(setting::PictureHeight), 50);
    settings.SetNumber(setting::PictureHeight, 10);
    EXPECT_EQ(settings.Number(setting::PictureWidth), 20);
    // With proportions off, the height moves alone.
    settings.SetFlag(setting::KeepProportions, false);
    settings.SetNumber(setting::PictureHeight, 30);
    EXPECT_EQ(settings.Number(setting::PictureWidth), 20);
}

TEST_F(ConfigDialogTest, OkSavesAndSetsTheStartHeight) {
    dlg.Create();
    EXPECT_TRUE(std::filesystem::exists(dir / "Settings.vks"));  // written as the fallback
    dlg.Activate();
    settings.SetNumber(setting::MaterialThickness, 10);
    settings.SetNumber(setting::AboveMaterial, 5);
    settings.SetNumber(setting::AboveTable, 0.5);
    settings.SetNumber(setting::MillingDepth, 2.25);
    // Ok saves and sets the start height to thickness plus the height above the material plus the
    // height above the table, 10 + 5 + 0.5 = 15.5; the milling depth is not added.
    dlg.Ok();
    EXPECT_EQ(startHeight.Z(), 15.5);
    const std::string text = test::ReadFileBytes(dir / "Settings.vks");
    EXPECT_NE(text.find("Glebokosc := 2.25\r\n"), std::string::npos);
    // One octet per line, each padded to three characters, with CRLF endings.
    EXPECT_EQ(test::ReadFileBytes(dir / "DADudavu.txt"), "192\r\n168\r\n  0\r\n150\r\n");
}

TEST_F(ConfigDialogTest, CancelReloadsTheFileOrRestoresTheOpeningValues) {
    dlg.Create();
    dlg.Activate();
    settings.SetNumber(setting::MaterialThickness, 42);
    // Cancel rereads Settings.vks as Create wrote it, so the 42 gives way to the 10 it holds.
    dlg.Cancel();
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 10);

    // without the current file: the values from when the dialog was shown, nothing written
    std::filesystem::remove(dir / "Settings.vks");
    // Set before Activate, so 9 is part of the snapshot that Cancel falls back on.
    settings.SetNumber(setting::AboveMaterial, 9);
    dlg.Activate();
    settings.SetNumber(setting::AboveMaterial, 1);
    settings.SetChoice(setting::DisplayUnit, 2);
    dlg.Cancel();
    EXPECT_EQ(settings.Number(setting::AboveMaterial), 9);
    EXPECT_EQ(settings.Choice(setting::DisplayUnit), 0);
    EXPECT_EQ(env.LengthUnit, kUnitMm);
    EXPECT_FALSE(std::filesystem::exists(dir / "Settings.vks"));
}

TEST_F(ConfigDialogTest, CancelWithAnUnreadableFileRestoresTheOpeningValues) {
    dlg.Create();
    std::filesystem::remove(dir / "Settings.vks");
    std::filesystem::create_directory(dir / "Settings.vks");  // there, but no file to read
    // Activate takes the snapshot; the reload then fails on the folder, so the snapshot's 10 comes
    // back and one message reports the failure.
    dlg.Activate();
    settings.SetNumber(setting::MaterialThickness, 42);
    dlg.Cancel();
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 10);
    EXPECT_EQ(notifier.messages.size(), 1u);
}

TEST_F(ConfigDialogTest, SaveAndLoadSwitchTheCurrentFile) {
    dlg.Create();
    settings.SetNumber(setting::MaterialThickness, 33);
    // A successful SaveAs makes that path the current file and the caption.
    ASSERT_TRUE(dlg.SaveAs(dir / "thick.vks"));
    EXPECT_EQ(dlg.Caption(), (dir / "thick.vks").string());
    settings.SetNumber(setting::MaterialThickness, 1);
    Settings layers;
    layers.SetNumber(setting::MaterialThickness, 20);
    layers.SetChoice(setting::ProjectType, -1);
    // Written with the same dot separator the dialog uses.
    test::WriteFileBytes(dir / "layers.vks", SettingsFileText(layers, '.'));
    ASSERT_TRUE(dlg.LoadFrom(dir / "layers.vks"));
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 20);
    EXPECT_EQ(settings.Choice(setting::ProjectType), 1);  // no selection becomes a layer project
    EXPECT_EQ(dlg.Global.SettingsPath, (dir / "layers.vks").string());
    // A 300-character file name cannot be saved: SaveAs returns false, posts one message and
    // leaves SettingsPath on the last good file.
    EXPECT_FALSE(dlg.SaveAs(dir / std::string(300, 'x')));
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(dlg.Global.SettingsPath, (dir / "layers.vks").string());
}

TEST_F(ConfigDialogTest, StartUpLoadSurvivesABadFileAndKeepsThePictureSizes) {
    // order_fig holds no number, so the load reports it by name yet still applies the other lines,
    // as the checks below show.
    test::WriteFileBytes(dir / "Settings.vks",
                         "SzerokoscObrazu := 30\r\nWysokoscObrazu := 40\r\nrgJm := 1\r\n"
                         "order_fig := ?\r\ngrubosc := 11\r\nIP1 := 1\r\n");
    test::WriteFileBytes(dir / "DADudavu.txt", "10\r\n0\r\n0\r\n7\r\n");
    dlg.Create();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_NE(notifier.messages[0].text.find("order_fig"), std::string::npos);
    EXPECT_EQ(settings.Number(setting::MaterialThickness), 11);
    EXPECT_EQ(env.LengthUnit, kUnitInch);
    EXPECT_EQ(ctx.PlotterIP, "10.0.0.7");  // the IP file wins over the settings file
    // The first octet from the address file also goes into the setting, replacing the settings
    // file's 1.
    EXPECT_EQ(settings.Number(setting::ControllerIp1), 10);
    // Both guards are cleared once loading ends, and the status line is left empty.
    EXPECT_FALSE(dlg.LoadingSettings);
    EXPECT_FALSE(dlg.InAspectChange);
    ASSERT_FALSE(notifier.statuses.empty());
    EXPECT_EQ(notifier.statuses.back(), "");

    // Load and Cancel apply the pair as written too
    dlg.Activate();
    // With proportions kept, width 50 pulls the height to 50; Cancel then brings back 30 and 40
    // together rather than deriving one from the other.
    settings.SetNumber(setting::PictureWidth, 50);
    EXPECT_EQ(settings.Number(setting::PictureHeight), 50);
    dlg.Cancel();
    EXPECT_EQ(settings.Number(setting::PictureWidth), 30);
    EXPECT_EQ(settings.Number(setting::PictureHeight), 40);
}

TEST_F(ConfigDialogTest, AMissingSettingsFileKeepsTheMachinesAddressFile) {
    test::WriteFileBytes(dir / "DADudavu.txt", "127\r\n  0\r\n  0\r\n  1\r\n");
    dlg.Create();
    EXPECT_EQ(ctx.PlotterIP, "127.0.0.1");
    // Create leaves the address file byte for byte, its own padding included, while it writes a
    // fresh Settings.vks.
    EXPECT_EQ(test::ReadFileBytes(dir / "DADudavu.txt"), "127\r\n  0\r\n  0\r\n  1\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "Settings.vks"));
}

TEST_F(ConfigDialogTest, ControlsForMillingLaserAndLayerProjects) {
    UseSet(kSetNKT);
    ctx.ModelCode = "NKV";
    // Choice 1 is the layer project, the one a missing selection becomes in the load test.
    settings.SetChoice(setting::ProjectType, 1);
    // Each control name maps to whether it is enabled and visible and to the hint it shows.
    auto st = dlg.ControlStates();
    EXPECT_FALSE(st["Glebokosc"].enabled);
    EXPECT_FALSE(st["Glebokosc"].hint.empty());
    EXPECT_TRUE(st["WorkSpeed"].enabled);
    EXPECT_TRUE(st["work_power"].hint.empty());
    EXPECT_TRUE(st["wiercenie"].visible);
    EXPECT_FALSE(st["TabSheetBMP"].visible);
    EXPECT_FALSE(st["Laser"].visible);
    EXPECT_TRUE(st["Smarowanie"].enabled);
    EXPECT_FALSE(st["GroupBoxIP"].visible);
    EXPECT_FALSE(st["wygladzanie"].enabled);

    UseSet(kSetHYG64);
    ctx.ModelCode = "HYG";
    ctx.Firmware550 = true;
    // The firmware flag and the ETHERNET command line come with the laser; GroupBoxIP, hidden on
    // the milling set, is shown here.
    dlg.CommandLine = {"ETHERNET"};
    st = dlg.ControlStates();
    EXPECT_FALSE(st["WorkSpeed"].enabled);
    EXPECT_FALSE(st["work_power"].enabled);
    EXPECT_FALSE(st["work_power"].hint.empty());
    EXPECT_FALSE(st["grubosc"].enabled);
    EXPECT_FALSE(st["wiercenie"].visible);
    EXPECT_TRUE(st["TabSheetBMP"].visible);
    EXPECT_TRUE(st["CzasImpulsu"].enabled);
    EXPECT_FALSE(st["Smarowanie"].enabled);
    EXPECT_TRUE(st["GroupBoxIP"].visible);
    EXPECT_TRUE(st["wygladzanie"].enabled);

    // Project type 0 on the same laser enables the speed again.
    settings.SetChoice(setting::ProjectType, 0);
    st = dlg.ControlStates();
    EXPECT_TRUE(st["WorkSpeed"].enabled);
    EXPECT_FALSE(st["Glebokosc"].enabled);  // never on a laser
    // Reversing Z enables grubosc again on the laser.
    ctx.PlotParams.ZReversed = 1;
    EXPECT_TRUE(dlg.ControlStates()["grubosc"].enabled);
}

TEST_F(ConfigDialogTest, ProgrammingTheIpAddress) {
    dlg.Create();
    settings.SetNumber(setting::ControllerIp4, 200);
    std::vector<std::uint8_t> sent;
    bool restarted = false;
    auto sendOk = [&](const auto& b) {
        sent = b;
        return true;
    };
    // With a first argument of false, ProgramIp refuses before sending anything and asks with
    // OK/Cancel buttons.
    EXPECT_FALSE(dlg.ProgramIp(false, sendOk, [&] { restarted = true; }));
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].caption, "IP");
    EXPECT_EQ(notifier.messages[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(notifier.messages[0].text,
              "Operacja nie powiodła się\n\rProszę połączyć sterownik z komputerem kablem USB");
    EXPECT_TRUE(sent.empty());
    // Refused (a job runs, the command did not reach the machine): nothing changes, the
    // address file stays as it was byte for byte, and the link is not restarted.
    const std::string fileBefore = test::ReadFileBytes(dir / "DADudavu.txt");
    const std::string ipBefore = ctx.PlotterIP;
    EXPECT_FALSE(dlg.ProgramIp(
        true, [&](const auto&) { return false; }, [&] { restarted = true; }));
    EXPECT_FALSE(restarted);
    EXPECT_EQ(ctx.PlotterIP, ipBefore);
    EXPECT_EQ(test::ReadFileBytes(dir / "DADudavu.txt"), fileBefore);
    // The command is 'S', 'I', 'P' and the four octets; the fourth, 200, comes from ControllerIp4,
    // the others from the settings as they were. After a good send, the context, the address file
    // and the link restart all follow.
    EXPECT_TRUE(dlg.ProgramIp(true, sendOk, [&] { restarted = true; }));
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{'S', 'I', 'P', 192, 168, 0, 200}));
    EXPECT_EQ(ctx.PlotterIP, "192.168.0.200");
    EXPECT_TRUE(restarted);
    EXPECT_EQ(test::ReadFileBytes(dir / "DADudavu.txt"), "192\r\n168\r\n  0\r\n200\r\n");
}

TEST_F(ConfigDialogTest, ASaveThatBreaksOffLeavesTheOldFilesWhole) {
    dlg.Create();
    settings.SetNumber(setting::MaterialThickness, 33);
    ASSERT_TRUE(dlg.SaveKonfig(dir / "Settings.vks"));
    // A long open folder lengthens what the global file holds.
    dlg.Global.OpenDir = std::string(80, 'd');
    ASSERT_TRUE(dlg.SaveGlobal());
    const std::string settingsBefore = test::ReadFileBytes(dir / "Settings.vks");
    const std::string globalBefore = test::ReadFileBytes(dir / "Quarnell.cfg");
    ASSERT_GT(settingsBefore.size(), 400u);

    // a disk that takes only 400 bytes of any file
    rlimit old{};
    // RLIMIT_FSIZE caps the size any write may take a file to at 400 bytes; with SIGXFSZ ignored,
    // the write past it fails with an error instead of killing the test process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 400;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    settings.SetNumber(setting::MaterialThickness, 44);
    const bool saved = dlg.SaveKonfig(dir / "Settings.vks");
    const bool globalSaved = dlg.SaveGlobal();
    // The limit and the signal are restored right after the two saves, before any check runs or
    // later tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(globalSaved);
    // One message for each failed save.
    EXPECT_EQ(notifier.messages.size(), 2u);
    EXPECT_EQ(test::ReadFileBytes(dir / "Settings.vks"), settingsBefore);
    EXPECT_EQ(test::ReadFileBytes(dir / "Quarnell.cfg"), globalBefore);
    // A broken-off save leaves no .part file behind, and the old files stay whole.
    EXPECT_FALSE(std::filesystem::exists(dir / "Settings.vks.part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Quarnell.cfg.part"));
}
