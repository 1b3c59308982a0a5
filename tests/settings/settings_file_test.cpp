/*
 * Tests the text form of settings. SettingsFileText writes one "name := value" line per setting,
 * in a fixed order and ending in CR LF, and ApplySettingsText reads such text back leniently,
 * applying the good lines and reporting bad lines and missing names. The number helpers write
 * without exponents and parse with a chosen decimal separator. Further tests cover the four-line
 * address file, how ranges limit stored numbers, and a worker thread that reads Settings while
 * another thread writes, which must see only values that were written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <set>
#include <thread>

#include "model/core_error.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/settings_by_name.h"
#include "settings/settings_files.h"

using namespace vellisk;

namespace {

// Splits at CR LF only, so a bare LF stays inside its line; a tail without CR LF fails the
// expectation and ends the loop. For "a\r\nb" it gives {"a"} and one failure.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Values that need every digit, tiny and large ones, negatives.
void SetAwkwardValues(Settings& s) {
    // 3/7 and 0.1+0.2 have no short decimal form, so the round trip holds only if every
    // significant digit is written.
    s.SetNumber(setting::ToolDiameter, 3.0 / 7.0);
    s.SetNumber(setting::MaterialThickness, 0.1 + 0.2);
    s.SetNumber(setting::AboveTable, -39.99999999999999);
    s.SetNumber(setting::SpiralPitch, 0.01);
    // The shortest form of this value would normally carry an exponent; the round-trip test also
    // checks that no e or E is written.
    s.SetNumber(setting::MillingDepth, 0.000012345);
    s.SetNumber(setting::PictureWidth, 9999.123456789012);
    s.SetNumber(setting::Scale, 1000);
    // A third check state, apart from checked and unchecked.
    s.SetCheckState(setting::CutNegative, kGrayed);
    s.SetFlag(setting::AllowForDiameter, false);
    s.SetChoice(setting::GlobalOrder, 5);
    // -1 is the "no selection" index of a choice.
    s.SetChoice(setting::ProjectType, -1);
    s.SetNumber(setting::ControllerIp3, 7);
}

}  // namespace

TEST(SettingsFile, LineFormatAndOrder) {
    Settings s;
    const auto lines = Lines(SettingsFileText(s, '.'));
    // 59 lines, and 59 distinct names below, so no name is written twice.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[0], "auto_add := cbChecked");
    EXPECT_EQ(lines[1], "auto_remove := cbChecked");
    EXPECT_EQ(lines[2], "Auto_kierunek := cbChecked");
    EXPECT_EQ(lines[3], "Auto_kolejnosc := cbChecked");
    EXPECT_EQ(lines[4], "ProjektType := 0");
    EXPECT_EQ(lines[58], "Jednokierukowo := cbChecked");
    std::set<std::string> names;
    // The name is the text before the first blank.
    for (const auto& l : lines) names.insert(l.substr(0, l.find(' ')));
    EXPECT_EQ(names.size(), 59u);
    EXPECT_TRUE(names.count("MocDlaCzarnego"));
    EXPECT_TRUE(names.count("cbEthernetConnection"));
    // numbers in plain form with the separator asked for, check boxes by name
    const std::string comma = SettingsFileText(s, ',');
    // A fresh Settings holds these defaults; with ',' their decimals are written with commas.
    EXPECT_NE(comma.find("BMPKrok := 0,15\r\n"), std::string::npos);
    EXPECT_NE(comma.find("Glebokosc := 1,5\r\n"), std::string::npos);
    EXPECT_NE(comma.find("negatyw := cbUnchecked\r\n"), std::string::npos);
    EXPECT_NE(comma.find("Order_global := 1\r\n"), std::string::npos);
    EXPECT_NE(comma.find("WorkSpeed := 500\r\n"), std::string::npos);
}

TEST(SettingsFile, RoundTripKeepsEveryValueWithEitherSeparator) {
    for (char sep : {'.', ','}) {
        Settings a;
        SetAwkwardValues(a);
        const std::string text = SettingsFileText(a, sep);
        Settings b;
        EXPECT_TRUE(ApplySettingsText(b, text, sep).Clean());
        for (const auto& name : a.Names()) {
            if (a.KindOf(name) == SettingKind::Number) {
                // No number is written with an exponent.
                EXPECT_EQ(SettingValueText(a, name, sep).find_first_of("eE"), std::string::npos) << name;
                EXPECT_EQ(SettingsByName::Number(a, name), SettingsByName::Number(b, name)) << name << " with '" << sep << "'";
            } else {
                EXPECT_EQ(SettingsByName::CheckState(a, name), SettingsByName::CheckState(b, name)) << name;
            }
        }
        // Writing the parsed settings again gives the same text byte for byte, so reading and
        // writing agree.
        EXPECT_EQ(SettingsFileText(b, sep), text);
    }
}

TEST(SettingsFile, ReaderToleratesOtherSpellingsOrderAndUnknownNames) {
    Settings s;
    const std::string text =
        "Unknown := 5\r\n"
        "nadmat=7.5\n"
        "grubosc 12\r\n"
        "WorkSpeed := 800 mm/min\r\n"  // the value ends at the blank
        "workspeed := 900\r\n"         // names are case-sensitive
        "crosstopoint := cbGrayed\r\n"
        "nadmat := 8\r\n";  // a later line wins
    const SettingsTextReport report = ApplySettingsText(s, text, '.');
    // Unknown names and the "=" and blank spellings give no bad lines.
    EXPECT_TRUE(report.lines.empty());
    // Four known names occur (nadmat, grubosc, WorkSpeed, crosstopoint); workspeed and Unknown
    // match none, so every other definition is reported missing.
    EXPECT_EQ(report.missing.size(), Settings::Definitions().size() - 4);
    EXPECT_EQ(s.Number(setting::AboveMaterial), 8);
    EXPECT_EQ(s.Number(setting::MaterialThickness), 12);
    EXPECT_EQ(s.Number(setting::WorkSpeed), 800);
    EXPECT_EQ(s.CheckState(setting::CrossMeansPoint), kGrayed);
    // A grayed check box reads as false through Flag.
    EXPECT_FALSE(s.Flag(setting::CrossMeansPoint));
}

TEST(SettingsFile, BadLinesAreSkippedAndTheRestApplies) {
    Settings s;
    // Starts true, so the refused "yes" for bezramki shows that the previous value is kept, not
    // reset.
    s.SetFlag(setting::SkipFrame, true);
    const std::string text =
        "grubosc := 20\r\n"
        "Order_global := x\r\n"  // not an integer
        "rgJm := 7\r\n"          // no such unit
        "ProjektType := -2\r\n"  // below "no selection"
        "nadmat := 1-2\r\n"      // no number
        "skala := abc\r\n"
        "srednica := -\r\n"
        "WorkSpeed := 5000\r\n"    // out of range
        "IP1 := 300\r\n"           // octets are 0..255
        "Glebokosc := 2.5abc\r\n"  // junk after the number
        "skok := 3,5\r\n"          // the other separator
        "mnoznikZ := 1e999\r\n"    // no double
        "bezramki := yes\r\n"      // no check-box state
        "in_dir := -1\r\n"         // no selection is a valid index
        "Glebokosc := 2\r\n"
        "ponad_stol := 7";  // the file ends inside this line
    const auto problems = ApplySettingsText(s, text, '.').lines;
    std::vector<std::string> names;
    for (const auto& p : problems) names.push_back(p.name);
    // One problem per refused line, in file order; in_dir := -1 and the second Glebokosc are
    // absent because they read.
    EXPECT_EQ(names, (std::vector<std::string>{"Order_global", "rgJm", "ProjektType", "nadmat", "skala", "srednica",
                                               "WorkSpeed", "IP1", "Glebokosc", "skok", "mnoznikZ", "bezramki",
                                               "ponad_stol"}));
    // Lines count from 1: Order_global is on the second line.
    EXPECT_EQ(problems[0].line, 2);
    // A last line without its CR LF is refused, and its value "7" is reported even though it
    // parses; AboveTable keeps 0.5.
    EXPECT_EQ(problems.back().value, "7");
    EXPECT_EQ(s.Number(setting::MaterialThickness), 20);
    // Refused lines leave the values of a fresh Settings: order 1, unit 0, project type 0, scale
    // 100, speed 500 and address octet 192.
    EXPECT_EQ(s.Choice(setting::GlobalOrder), 1);
    EXPECT_EQ(s.Choice(setting::DisplayUnit), 0);
    EXPECT_EQ(s.Choice(setting::ProjectType), 0);
    EXPECT_EQ(s.Number(setting::AboveMaterial), 5);
    EXPECT_EQ(s.Number(setting::Scale), 100);
    EXPECT_EQ(s.Number(setting::WorkSpeed), 500);
    EXPECT_EQ(s.Number(setting::ControllerIp1), 192);
    EXPECT_EQ(s.Number(setting::SpiralPitch), 100);
    EXPECT_EQ(s.Number(setting::DepthMultiplier), 1);
    EXPECT_TRUE(s.Flag(setting::SkipFrame));
    EXPECT_EQ(s.Choice(setting::InnerDirection), -1);
    // The later valid Glebokosc := 2 wins over the refused 2.5abc.
    EXPECT_EQ(s.Number(setting::MillingDepth), 2);
    EXPECT_EQ(s.Number(setting::AboveTable), 0.5);
}

TEST(SettingsFile, SplitsLinesAtBlanksColonsAndEquals) {
    std::string name, value;
    // The name ends at a blank, colon or equals sign, and the value ends at the next blank, so
    // "mm" is dropped.
    SplitSettingsLine("WorkSpeed := 800 mm\r\n", &name, &value);
    EXPECT_EQ(name, "WorkSpeed");
    EXPECT_EQ(value, "800");
    // A line with only a name gives an empty value, and the stray CR is not part of the name.
    SplitSettingsLine("grubosc\r", &name, &value);
    EXPECT_EQ(name, "grubosc");
    EXPECT_EQ(value, "");
    SplitSettingsLine("", &name, &value);
    EXPECT_EQ(name, "");
}

TEST(IpFile, WidthThreeLinesAndReadingBack) {
    Settings s;
    // Each octet is right-aligned in three characters, so 0 is written as two blanks and a 0.
    EXPECT_EQ(IpFileText(s), "192\r\n168\r\n  0\r\n150\r\n");
    EXPECT_EQ(PlotterIpText(s), "192.168.0.150");
    // Mixed line endings, a leading blank and a trailing empty line are all accepted.
    EXPECT_TRUE(ApplyIpFileText(s, "10\r\n0\n 0\r\n7\r\n\r\n"));
    EXPECT_EQ(PlotterIpText(s), "10.0.0.7");
    // all four octets or none: the address is never mixed from two sources
    for (const char* bad :
         {"11\r\n12\r\nx\r\n13\r\n", "11\r\n12\r\n", "999\r\n1\r\n2\r\n3\r\n", "1\r\n2\r\n3\r\n4\r\n5\r\n", ""}) {
        // Each refusal leaves the previous address whole.
        EXPECT_FALSE(ApplyIpFileText(s, bad)) << bad;
        EXPECT_EQ(PlotterIpText(s), "10.0.0.7");
    }
}

TEST(NumberText, PlainFormsAndParsing) {
    EXPECT_EQ(FormatPlainNumber(0.00001, '.'), "0.00001");
    // Large values are written out in full, not with an exponent.
    EXPECT_EQ(FormatPlainNumber(1e21, '.'), "1000000000000000000000");
    EXPECT_EQ(FormatPlainNumber(-2.5, ','), "-2,5");
    // Negative zero loses its sign.
    EXPECT_EQ(FormatPlainNumber(-0.0, '.'), "0");
    // Fixed form: 0.125 at two places gives 0,12, and -0.001 gives 0.00 without a minus sign.
    EXPECT_EQ(FormatFixedNumber(0.125, 2, ','), "0,12");
    EXPECT_EQ(FormatFixedNumber(-0.001, 2, '.'), "0.00");
    EXPECT_EQ(ParseNumberText(" 12,5 ", ','), 12.5);
    // ParseNumberText needs the whole text, blanks around it aside, to be a number with the
    // separator asked for; it accepts an exponent.
    EXPECT_EQ(ParseNumberText("12.5", ','), std::nullopt);
    EXPECT_EQ(ParseNumberText("-1,5e2", ','), -150);
    EXPECT_EQ(ParseNumberText("1,,2", ','), std::nullopt);
    EXPECT_EQ(ParseNumberText(",", ','), std::nullopt);
    EXPECT_EQ(ParseNumberText("", '.'), std::nullopt);
    EXPECT_EQ(ParseNumberText("1e999", '.'), std::nullopt);
    // ParseLeadingNumber reads a number at the start and stops at the first character that does
    // not belong; it takes no exponent, so "1e5" gives 1.
    EXPECT_EQ(ParseLeadingNumber("+5", '.'), 5);
    EXPECT_EQ(ParseLeadingNumber(".5x", '.'), 0.5);
    EXPECT_EQ(ParseLeadingNumber("1e5", '.'), 1);
    EXPECT_EQ(ParseLeadingNumber("-", '.'), std::nullopt);
}

TEST(SettingsStoreRanges, InvertedAndEmptyRanges) {
    // Arguments are value, minimum, maximum. Equal bounds limit nothing, and a maximum below the
    // minimum leaves only the minimum: 5 rises to 12 while 5000 stays.
    EXPECT_EQ(LimitToRange(5, 0, 0), 5);
    EXPECT_EQ(LimitToRange(-5, 1, 1), -5);
    EXPECT_EQ(LimitToRange(5, 12, 0), 12);  // a maximum below the minimum limits nothing
    EXPECT_EQ(LimitToRange(5000, 12, 0), 5000);
    Settings s;
    s.SetRange(setting::WorkSpeed, 20, 3000);
    s.SetNumber(setting::WorkSpeed, 2500);
    s.SetRange(setting::WorkSpeed, 20, 1000);
    EXPECT_EQ(s.Number(setting::WorkSpeed), 2500);  // a new limit does not rewrite the value
    // Reassign applies the current range to the stored value: 2500 becomes 1000.
    s.Reassign(setting::WorkSpeed);
    EXPECT_EQ(s.Number(setting::WorkSpeed), 1000);
    // A NaN is refused with a CoreError instead of being stored.
    EXPECT_THROW(s.SetNumber(setting::WorkSpeed, NAN), CoreError);
}

TEST(SettingsStoreThreads, AWorkerReadsWhileTheDialogWrites) {
    Settings s;
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> strange{0};  // a value the dialog never wrote
    std::thread burn([&] {
        while (!stop) {
            const double p = s.Number(setting::LaserIdlePower);
            const int oneWay = s.CheckState(setting::BurnOneWay);
            // The writer stores only whole powers from 0 to 99 and checked or unchecked states, so
            // anything else counts as a value it never wrote.
            if (p < 0 || p > 99 || p != std::floor(p) || (oneWay != kChecked && oneWay != kUnchecked)) ++strange;
            ++reads;
        }
    });
    int changes = 0;
    // Counts change notifications; the id is needed to remove the listener.
    const int id = s.AddListener([&](const std::string&) { ++changes; });
    for (int i = 0; i < 2000; ++i) {
        s.SetNumber(setting::LaserIdlePower, i % 100);
        s.SetFlag(setting::BurnOneWay, i % 2 == 0);
    }
    while (reads.load() == 0) std::this_thread::yield();  // the worker may start late
    stop = true;
    burn.join();
    s.RemoveListener(id);
    // Made after RemoveListener, so this change must not reach the count.
    s.SetFlag(setting::BurnOneWay, true);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(changes, 3999);  // the first flag write left it as it was
}
