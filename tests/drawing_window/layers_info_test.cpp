// The layer dialog's rows (display unit, apply and next, toggle, OK and cancel) and the project
// information form's numbers (size, lengths, time; bitmap totals; no line pitch).
#include <gtest/gtest.h>

#include "drawing_window/layer_dialog.h"
#include "drawing_window/project_info.h"
#include "machine_link/machine_context.h"
#include "project_test_support.h"
#include "settings/settings.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

using test::Rect;

tWarstwy ThreeLayers() {
    tfigura a, b, c;
    a.Layer = 1;
    b.Layer = 2;
    c.Layer = 5;
    tfigura* figs[] = {&a, &b, &c};
    tWarstwy t(figs, KindHpgl, 0.0, 700, false);
    t.SetLayer(1, {1, 0, 0, 2.54, 700, 1});
    t.SetLayer(2, {2, 0, 0, 1.5, 800, 1});
    t.SetLayer(5, {5, 0, 0, 0.3, 900, 1});
    return t;
}

// Records every row the dialog shows or loads into its editors, and keeps the last editors loaded.
// Tests can then feed those editors back to Apply as if the user changed nothing.
struct RecordingView : LayersView {
    void ShowRow(std::int32_t row) override { shown.push_back(row); }
    void LoadEditors(std::int32_t row, const LayerEditors& e) override {
        loaded.push_back(row);
        editors = e;
    }
    std::vector<std::int32_t> shown, loaded;
    LayerEditors editors;
};

TEST(LayersDialogTest, InchesShowTheDepthAndUntouchedRowsKeepTheirExactValues) {
    test::MachineRig machine;
    machine.env.Lang.Language = kLangEnglish;
    tWarstwy table = ThreeLayers();
    // The fifth argument sets the decimals of the row texts: 2.54 mm / 25.4 = 0.100 in, and 1.5 /
    // 25.4 = 0.0590 shows as "0.059".
    LayersDialog dlg(table, false, 1000, kUnitInch, 3, machine.env);
    RecordingView view;
    dlg.SetView(&view);
    ASSERT_EQ(dlg.Rows().size(), 3u);
    EXPECT_EQ(dlg.Rows()[0].ValueText, "0.100");
    EXPECT_EQ(dlg.Rows()[1].ValueText, "0.059");
    EXPECT_EQ(dlg.Headers(), (std::vector<std::string>{"Layers", "Depth [in]"}));
    dlg.Select(0);
    // The editors get the stored millimetre value, not the rounded inch text.
    EXPECT_EQ(view.editors.Value, 2.54);
    EXPECT_EQ(dlg.RowCaption(0), "Layer 1");
    dlg.Apply(view.editors);  // applied unchanged: moves on to the next row
    EXPECT_EQ(dlg.Current(), 1);
    dlg.Ok();
    EXPECT_EQ(table.GetDepth(1), 2.54);
    // Only rows that were applied are written back. Converting the text would give 0.059 × 25.4 =
    // 1.4986, not the stored 1.5.
    EXPECT_EQ(table.GetDepth(2), 1.5);  // not 0.059 in
    EXPECT_EQ(table.GetSpeed(2), 800);  // a milling layer keeps its speed
}

TEST(LayersDialogTest, ApplyToggleLastRowAndCancel) {
    test::MachineRig machine;
    tWarstwy table = ThreeLayers();
    {
        LayersDialog dlg(table, false, 1000, kUnitMm, 2, machine.env);
        RecordingView view;
        dlg.SetView(&view);
        dlg.Select(0);
        // Applying row 0 writes 4.0 and moves on to row 1. That loads row 1 into view.editors,
        // which the toggle then uses.
        dlg.Apply({4.0, 0, true});
        dlg.ToggleAndApply(view.editors);  // row 2 switched off
        EXPECT_FALSE(dlg.Rows()[1].Active);
        EXPECT_EQ(dlg.Current(), 2);
        // Applying on the last row writes it but does not move past the end.
        dlg.Apply({1.25, 0, true});
        EXPECT_EQ(dlg.Current(), 2);  // the last row stays
        EXPECT_EQ(dlg.Rows()[0].ValueText, "4.00");
        // Cancel: the dialog goes without OK
    }
    // Leaving the scope without Ok discards every change, so the shared table still holds its
    // first values.
    EXPECT_EQ(table.GetDepth(1), 2.54);
    EXPECT_TRUE(table.IsActive(2));
    LayersDialog dlg(table, false, 1000, kUnitMm, 2, machine.env);
    dlg.Select(1);
    dlg.ToggleAndApply({1.5, 0, true});
    dlg.Ok();
    EXPECT_FALSE(table.IsActive(2));
    // Each channel becomes 255 minus its value: 255, 0, 16 gives 0, 255, 239.
    EXPECT_EQ(LayersDialog::TextColour(MakeRgb(255, 0, 16)), MakeRgb(0, 255, 239));
}

TEST(LayersDialogTest, LaserPowerInPercentSpeedInTheUnitAndWholeOnOk) {
    test::MachineRig machine;
    machine.env.Lang.Language = kLangEnglish;
    tWarstwy table = ThreeLayers();
    // In the laser mode the row value is power in percent. It uses the unit's three decimals,
    // while the speed is converted: 700 mm/min / 25.4 = 27.559 in/min.
    LayersDialog dlg(table, true, 1000, kUnitInch, 3, machine.env);
    EXPECT_EQ(dlg.Rows()[0].ValueText, "2.540");  // percent, with the unit's decimals
    EXPECT_EQ(dlg.Rows()[0].SpeedText, "27.559");
    EXPECT_EQ(dlg.Headers()[2], "Speed [in/min]");
    dlg.Select(0);
    dlg.Apply({55.0, 612.6, true});
    dlg.Ok();
    EXPECT_EQ(table.GetPower(1), 55.0);
    // The speed is stored as a whole number on Ok, so 612.6 becomes 613.
    EXPECT_EQ(table.GetSpeed(1), 613);
    EXPECT_EQ(table.GetSpeed(2), 800);
}

TEST(LayersDialogTest, AfterOkFiguresOfInactiveLayersAreNotCut) {
    Settings settings;
    // Choice 1 makes this a layer project. Its figures take their layers from the specs, here
    // layers 1 and 2.
    settings.SetChoice(setting::ProjectType, 1);
    test::MachineRig machine;
    test::RecordingNotifier notifier;
    Project p(KindHpgl, settings, machine.ctx, machine.env, machine.startHeight, notifier);
    test::ListInput input({Rect(0, 0, 100, 100, 1), Rect(200, 0, 300, 100, 2)});
    ASSERT_EQ(p.Load("d", input).status, LoadStatus::Ok);
    LayersDialog dlg(*p.Layers, false, 1000, kUnitMm, 2, machine.env);
    dlg.Select(1);
    dlg.ToggleAndApply({1.0, 0, true});
    dlg.Ok();
    // After Ok, only figures whose layer is still active are marked to be cut.
    AfterLayersDialog(p);
    for (const auto& f : p.Figures) EXPECT_EQ(f->ToCut, f->Layer == 1);
}

class ProjectInfoTest : public test::ProjectFixture {
protected:
    // Each call recomputes from the current project, settings and environment, so tests can change
    // a setting and call again.
    ProjectInfo Info() { return ComputeProjectInfo(*project, settings, env, "d.dxf", "Settings.vks"); }
};

TEST_F(ProjectInfoTest, SizeFollowsTheScale) {
    env.Lang.Language = kLangEnglish;
    Load({Rect(0, 0, 20000, 10000)}, KindDxf);
    auto info = Info();
    // At 100% scale, 20000 × 10000 drawing units give 200 × 100 mm. Setting the scale to 50 halves
    // both sides.
    EXPECT_EQ(info.Width, "200.00 mm");
    EXPECT_EQ(info.Height, "100.00 mm");
    EXPECT_EQ(info.Scale, "100.00%");
    EXPECT_EQ(info.Diameter, "3.00 mm");
    EXPECT_EQ(info.FileName, "d.dxf");
    settings.SetNumber(setting::Scale, 50);
    info = Info();
    EXPECT_EQ(info.Width, "100.00 mm");
    EXPECT_EQ(info.Height, "50.00 mm");
    env.LengthUnit = kUnitInch;
    // Inches keep two decimals here: 100 mm / 25.4 = 3.937, shown as "3.94 in".
    EXPECT_EQ(Info().Width, "3.94 in");
}

TEST_F(ProjectInfoTest, TimeEstimateOfTenFigures) {
    std::vector<test::FigureSpec> figs;
    for (int i = 0; i < 10; ++i) figs.push_back(Rect(i * 200, 0, i * 200 + 100, 100));
    Load(figs, KindHpgl);
    // The totals are set by hand, so the time estimate depends only on them and on the four
    // settings below.
    project->TotalCutLength = 1000;
    project->TotalPolishLength = 0;
    project->TotalRapidLength = 2000;
    settings.SetNumber(setting::MillingDepth, 2);
    settings.SetNumber(setting::WorkSpeed, 1000);
    settings.SetNumber(setting::AboveMaterial, 5);
    settings.SetNumber(setting::TravelSpeed, 1000);
    const auto info = Info();
    EXPECT_DOUBLE_EQ(info.Minutes, 4.0);
    EXPECT_EQ(info.Time, "4 min");
    EXPECT_EQ(info.Cutting, "1000.00 mm");
    EXPECT_EQ(info.Displacement, "2000.00 mm");
}

TEST_F(ProjectInfoTest, BitmapTotalsAndNoLinePitch) {
    project = std::make_unique<Project>(KindBitmap, settings, ctx, env, startHeight, notifier);
    project->ProjectWidth = 30;
    project->ProjectHeight = 40;
    settings.SetNumber(setting::BurnPitch, 0.2);
    settings.SetFlag(setting::BurnOneWay, true);
    auto info = Info();
    // A 40-high bitmap at pitch 0.2 gives 200 lines, and 200 × 30 = 6000 of cutting. Burning one
    // way adds 6000 of return travel to the 80 of the two-way run.
    EXPECT_EQ(info.Cutting, "6000.00 mm");
    EXPECT_EQ(info.Displacement, "6080.00 mm");
    // Computing the info also writes the travel total back into the project.
    EXPECT_DOUBLE_EQ(project->TotalRapidLength, 6080);
    EXPECT_EQ(info.Diameter, "0");
    settings.SetFlag(setting::BurnOneWay, false);
    EXPECT_EQ(Info().Displacement, "80.00 mm");
    settings.SetNumber(setting::BurnPitch, 0);
    project->TotalCutLength = project->TotalRapidLength = 0;
    info = Info();
    // With a pitch of 0 the figures cannot be computed. The time then shows the not-available
    // text, and the totals stay at 0.
    EXPECT_FALSE(info.Available);
    EXPECT_EQ(info.Time, LangText(TextId::InfoNotAvailable, env.Lang.Language));
    EXPECT_EQ(project->TotalCutLength, 0.0);
    // A number too wide for the given width switches to exponent form, keeping seven significant
    // digits.
    EXPECT_EQ(FormatFixedPrecision(123456789.0, 7, 2), "1.234568E+008");
}

}  // namespace
}  // namespace vellisk
