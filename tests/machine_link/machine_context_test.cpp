/*
 * Tests how SelectMachineModel turns the model text in the plot state into a model code, a
 * parameter set, a link kind, command lengths and a ramp table on the machine context, and how a
 * calibration file in the program directory divides the steps. The Selection fixture joins a
 * machine rig with a recording notifier and a temporary program directory. Its Select stores a
 * model text and runs the selection, so a test can chain several selections and check what the
 * context keeps from one to the next. Two further tests cover language texts and unit decimals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine_link/machine_context.h"
#include "model/core_error.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;
using vellisk::test::RecordingNotifier;
using vellisk::test::TempDir;

namespace {

// Reads a set from the model parameter table by index, as the unscaled reference the calibrated
// steps are compared with.
const tplotparams& Set(int i) { return ModelParamSets()[i]; }

struct Selection : ::testing::Test, test::MachineRig {
    RecordingNotifier notifier;
    TempDir dir;

    Selection() { env.ProgramDir = dir.path(); }

    void Select(const std::string& model) {
        ctx.PlotState.Model = model;
        SelectMachineModel(ctx, env, notifier);
    }
    // Writes kalibracja.txt into the temporary program directory, the file the selection reads its
    // three factors from.
    void Calibration(const std::string& text) { vellisk::test::WriteFileBytes(dir / "kalibracja.txt", text); }
};

}  // namespace

TEST_F(Selection, OlderFamiliesAndLinks) {
    Select("BKT");
    EXPECT_EQ(ctx.SelectedSet, 0);
    EXPECT_FALSE(ctx.ArmLink);
    // The model code is the text's first three characters, so "27W12345" gives "27W" and set 7.
    Select("27W12345");
    EXPECT_EQ(ctx.ModelCode, "27W");
    EXPECT_EQ(ctx.SelectedSet, 7);
    Select("LKV");
    EXPECT_EQ(ctx.SelectedSet, 8);
    EXPECT_TRUE(ctx.ArmLink);
    EXPECT_EQ(ctx.RampTimerAt(4000), 84);  // USB table
    Select("VW 1");
    EXPECT_EQ(ctx.ModelCode, "VW ");
    EXPECT_EQ(ctx.SelectedSet, 3);
    EXPECT_FALSE(ctx.ArmLink);

    ctx.OsIsNT = true;
    Select("BKT");
    EXPECT_TRUE(ctx.ArmLink);  // never the parallel port there
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(Selection, HygFamilyByTrimmedText) {
    // The trailing blank and the two NUL bytes are trimmed before matching, so the 8-byte text
    // matches as HYG17 and gives set 21.
    Select(std::string("HYG17 \0\0", 8));
    EXPECT_EQ(ctx.ModelCode, "HYG17");
    EXPECT_EQ(ctx.SelectedSet, 21);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('A'), 15);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('S'), 16);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('V'), 6);
    EXPECT_EQ(ctx.RampTableArm.data(), RampTableArmAlt().data());
    EXPECT_EQ(ctx.RampTimerAt(0), 40920);
    Select("HYG09");
    EXPECT_EQ(ctx.SelectedSet, 23);
    Select("HYG17C");
    EXPECT_EQ(ctx.SelectedSet, 22);

    // A leading blank: the text does not begin with HYG and matches nothing.
    Select(" HYG17");
    EXPECT_EQ(ctx.ModelCode, " HY");
    // Set 22 is the one left by the HYG17C selection just before.
    EXPECT_EQ(ctx.SelectedSet, 22);
}

TEST_F(Selection, NwbFamilyByFirstSixCharacters) {
    Select("NWB 17xx");
    EXPECT_EQ(ctx.ModelCode, "NWB 17");
    EXPECT_EQ(ctx.SelectedSet, 17);
    EXPECT_EQ(ctx.PlotParams.MaxZSpeed, 7000);
    Select("NWB 23");
    EXPECT_EQ(ctx.SelectedSet, 19);

    // Five characters: the code stays NWB and nothing matches; the set in force stays.
    Select("NWB 2");
    EXPECT_EQ(ctx.ModelCode, "NWB");
    EXPECT_EQ(ctx.SelectedSet, 19);
}

TEST_F(Selection, NkvWith484SuffixAndNzFamily) {
    // With an eighth character after "NKV-484" the text selects set 13, with a 15-byte 'a' command
    // and the main ramp table.
    Select("NKV-484x");
    EXPECT_EQ(ctx.SelectedSet, 13);
    EXPECT_TRUE(ctx.PlotParams.ArmController);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('a'), 15);
    EXPECT_EQ(ctx.RampTableArm.data(), RampTableArmMain().data());

    Select("NKV-484");  // seven characters: no suffix
    EXPECT_EQ(ctx.SelectedSet, 10);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('a'), 14);

    Select("NZS");
    EXPECT_EQ(ctx.SelectedSet, 14);
    Select("NZV00000");
    EXPECT_EQ(ctx.SelectedSet, 14);
    EXPECT_EQ(ctx.PlotParams.MaxZSpeed, 6000);
}

TEST_F(Selection, UnknownAndShortModelTexts) {
    // PRV first puts set 16 in force, so the unknown XYZ can show that the set is kept.
    Select("PRV");
    Select("XYZ");
    EXPECT_EQ(ctx.ModelCode, "XYZ");
    EXPECT_EQ(ctx.SelectedSet, 16);  // keeps the set in force
    Select("");
    EXPECT_EQ(ctx.ModelCode, "");
    EXPECT_EQ(ctx.SelectedSet, 16);
    // Only the first three characters become the code, and an unmatched text raises no message.
    Select("Brak danych");
    EXPECT_EQ(ctx.ModelCode, "Bra");
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(Selection, NewerControllerThenOlderGetsOlderLengthsAndTable) {
    Select("NWB 21");
    EXPECT_EQ(ctx.CommandLengths.LengthOf('v'), 6);
    EXPECT_EQ(ctx.RampTableArm.data(), RampTableArmAlt().data());

    Select("PRV");  // newer controller, main ramp table again
    EXPECT_EQ(ctx.SelectedSet, 16);
    EXPECT_EQ(ctx.RampTableArm.data(), RampTableArmMain().data());
    EXPECT_EQ(ctx.RampTimerAt(0), 10234);
    EXPECT_EQ(ctx.RampTimerAt(6), 9213);  // divisor 2: 6 div 3 = 2
    Select("NKT");
    EXPECT_EQ(ctx.SelectedSet, 9);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('A'), 14);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('S'), 2);
    EXPECT_EQ(ctx.CommandLengths.LengthOf('V'), 4);
    EXPECT_TRUE(ctx.ArmLink);
}

TEST_F(Selection, FirmwareLevel) {
    // The firmware level is inclusive: 549 leaves Firmware550 false and 550 sets it.
    ctx.FirmwareVersion = 549;
    Select("PRV");
    EXPECT_FALSE(ctx.Firmware550);
    ctx.FirmwareVersion = 550;
    Select("PRV");
    EXPECT_TRUE(ctx.Firmware550);
}

TEST_F(Selection, CalibrationDividesAFreshCopy) {
    // One factor per line for X, Y and Z; the CRLF ending and the text after 0.8 are accepted, and
    // each step count is divided by its factor.
    Calibration("1.25\r\n0.8 comment\n2.0\n");
    Select("BKT");
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, Set(0).StepsX / 1.25);
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsY, Set(0).StepsY / 0.8);
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsZ, Set(0).StepsZ / 1.4);  // 2.0 limited to 1.4
    // Selecting again (an unknown model keeps the set) does not compound the factors.
    Select("???");
    Select("???");
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, Set(0).StepsX / 1.25);
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsZ, Set(0).StepsZ / 1.4);
    // The table itself is never touched.
    EXPECT_DOUBLE_EQ(Set(0).StepsX, 0.9794150511187);

    // Zero factors are limited from below, so StepsX ends at 10.0 / 0.6.
    Calibration("0\n0\n0\n");
    Select("PRV");
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, 10.0 / 0.6);
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(Selection, WithoutCalibrationFileStepsStayAsInTheSet) {
    Select("HYG64");
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, 10.0);
    EXPECT_EQ(ctx.PlotParams.StepsZ, 0.0);
}

TEST_F(Selection, MalformedCalibrationIsReportedAndIgnored) {
    // Each text is malformed: only two lines, letters, a comma as the decimal mark, empty, or nan.
    // Each of the two selections reports it once, so two messages appear.
    for (const std::string text : {"1.1\n0.9\n", "abc\n1\n1\n", "1,1\n1\n1\n", "", "1\n1\nnan\n"}) {
        notifier.messages.clear();
        Calibration(text);
        // A firmware level of 600 lets the check below show that the firmware step still runs
        // after a bad calibration.
        ctx.FirmwareVersion = 600;
        Select("NKT");
        Select("HYG17");
        EXPECT_EQ(notifier.messages.size(), 2u) << text;
        // Factors 1.0, and every later step still done.
        EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, Set(21).StepsX);
        EXPECT_TRUE(ctx.ArmLink);
        EXPECT_EQ(ctx.CommandLengths.LengthOf('a'), 15);
        EXPECT_TRUE(ctx.Firmware550);
    }
    EXPECT_NE(notifier.messages.back().text.find("kalibracja.txt"), std::string::npos);
}

TEST_F(Selection, ACalibrationFileThatCannotBeReadIsReportedAndIgnored) {
    // A directory in place of the file opens but cannot be read; the selection reports this once
    // and does not throw.
    std::filesystem::create_directory(dir / "kalibracja.txt");
    EXPECT_NO_THROW(Select("NKT"));
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_DOUBLE_EQ(ctx.PlotParams.StepsX, Set(9).StepsX);
}

TEST_F(Selection, FreshContextsShareNothing) {
    Select("HYG17");
    // A default context starts as BKT with a 14-byte 'a' command and the main ramp table,
    // untouched by the HYG17 selection made on the rig's context.
    MachineContext other;
    EXPECT_EQ(other.ModelCode, "BKT");
    EXPECT_EQ(other.CommandLengths.LengthOf('a'), 14);
    EXPECT_EQ(other.RampTableArm.data(), RampTableArmMain().data());
}

TEST(MachineContextStart, TextsFollowTheLanguageInForce) {
    test::MachineRig machine;
    // A fresh rig gives its default language's text. An Italian code switches it, and language 5
    // has no texts, so Text throws CoreError.
    EXPECT_EQ(machine.env.Text(TextId::NoCommunication), "Brak komunikacji z ploterem");
    machine.env.Lang = DetectLanguage(1, std::vector<std::string>{"IT"});
    EXPECT_EQ(machine.env.Text(TextId::NoCommunication), "Nessuna comunicazione con il plotter");
    machine.env.Lang.Language = 5;
    EXPECT_THROW(machine.env.Text(TextId::NoCommunication), CoreError);
}

TEST(MachineContextStart, UnitDecimalsFollowTheSetInForce) {
    test::MachineRig machine;
    RecordingNotifier n;
    machine.ctx.PlotState.Model = "PRV";
    SelectMachineModel(machine.ctx, machine.env, n);
    // The PRV set's millimetre decimals give 3 for the default unit and 4 for feet, while position
    // decimals stay at 3.
    EXPECT_EQ(UnitDecimals(machine.env.LengthUnit, machine.ctx.PlotParams.MmDecimals), 3);
    machine.env.LengthUnit = kUnitFoot;
    EXPECT_EQ(UnitDecimals(machine.env.LengthUnit, machine.ctx.PlotParams.MmDecimals), 4);
    EXPECT_EQ(machine.env.PositionDecimals(), 3);
}
