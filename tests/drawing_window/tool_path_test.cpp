/*
 * Tests how figures of an HPGL project become cut, polish and 3-D tool paths. The Fixture owns the
 * figures and passes raw pointers to AddOutline; Run then builds a figure's ToolPath3D from the
 * window's Recipe only when the figure asks for it on demand, so AddOutline must come first. The
 * Fixture's settings put the material top at 10.5 mm and the cut at 5.5 mm, which is 420 and 220
 * units at 40 units a millimetre. Later tests check the window's totals, the offset given by tool
 * radius and scale, the project kinds that are skipped, the order of re-preparation steps and the
 * machine values read from a machine context.
 */
#include "drawing_window/tool_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing_window/offset_contour.h"
#include "settings/settings.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

namespace vellisk {
namespace {

// HPGL: 40 units per mm.
constexpr double kUnits = 40.0;

// owned holds each figure in its own heap block, so the pointers in figures stay valid when owned
// grows. figures keeps the order the figures were added, and that order is both what AddOutline
// sees and the index the tests use.
struct Fixture {
    Settings settings;
    ToolPathMachine machine;
    ToolPathWindow window;
    test::RecordingNotifier notifier;
    std::vector<std::unique_ptr<tfigura>> owned;
    std::vector<tfigura*> figures;

    // Material top is 10 + 0.5 = 10.5 mm and depth is 10.5 - 5 = 5.5 mm. With diameter allowance
    // and polishing off, the cut follows the contour, so expected X and Y are the corner
    // coordinates. Tests that need a ramp or polishing change these settings before Run.
    Fixture() {
        machine.kind = KindHpgl;
        settings.SetFlag(setting::AllowForDiameter, false);
        settings.SetFlag(setting::Polishing, false);
        settings.SetFlag(setting::EngraveAtHeights, false);
        settings.SetNumber(setting::MaterialThickness, 10);
        settings.SetNumber(setting::AboveTable, 0.5);
        settings.SetNumber(setting::MillingDepth, 5);
        settings.SetNumber(setting::AboveMaterial, 5);
        settings.SetNumber(setting::Scale, 100);
        settings.SetChoice(setting::ProjectType, 0);
    }
    // Direction is 0 for an open figure and 1 for a closed one. An open figure gets no CutPath
    // here, so each test that needs one sets it before Run.
    tfigura& Add(std::vector<tpunkt> pts, bool open) {
        owned.push_back(std::make_unique<tfigura>());
        tfigura& f = *owned.back();
        f.Contour = std::move(pts);
        f.Open = open;
        f.Direction = open ? 0 : 1;
        figures.push_back(&f);
        return f;
    }
    // Five points starting at (x0, y0) and going up Y first, with the first point repeated at the
    // end. A side of 1000 units (25 mm) gives a 4000-unit lap.
    tfigura& Square(double side, double x0 = 0, double y0 = 0) {
        return Add({{x0, y0, 0}, {x0, y0 + side, 0}, {x0 + side, y0 + side, 0}, {x0 + side, y0, 0}, {x0, y0, 0}},
                   false);
    }
    // Prepares the figures; each figure's 3-D path is then made on demand into its ToolPath3D,
    // as the job writer gets it.
    void Run() {
        // The point-figure test calls Run a second time after changing the pitch and expects
        // ToolPath3D to follow the new setting.
        AddOutline(figures, window, CutSettingsOf(settings), machine, notifier);
        for (tfigura* f : figures)
            if (f->ToolPathOnDemand) MakeToolPath3D(f->ToolPath3D, *f, window.Recipe);
    }
};

// 420 units, the material top where a ramp begins.
constexpr double kTop = 10.5 * kUnits;
// 220 units, the Z of every point cut at full depth.
constexpr double kDepth = 5.5 * kUnits;

TEST(ToolPath3D, ClosedRampDescendsOverTwoAndAHalfLapsThenOneLapAtDepth) {
    Fixture fx;
    // A pitch of 2 mm a lap over 5 mm of depth gives 5 / 2 = 2.5 laps, that is 10 sides of 1000
    // units.
    fx.settings.SetPlungePitch(2.0);
    tfigura& f = fx.Square(1000);
    fx.Run();
    const auto& p = f.ToolPath3D;
    // 2.5 laps of 4 sides end exactly on a corner: 11 ramp points, then 4 more round the lap.
    ASSERT_EQ(p.size(), 15u);
    EXPECT_DOUBLE_EQ(p[0].Z, kTop);
    // Z never rises along the path; the 1e-9 allows for rounding in the interpolation.
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i].Z, p[i - 1].Z + 1e-9);
    EXPECT_NEAR(p[10].Z, kDepth, 0.0001 * kUnits);
    // The point just before the ramp's end is still clearly above depth, so the ramp does not
    // reach depth early.
    EXPECT_GT(p[9].Z, kDepth + 1);
    // After 2.5 laps the ramp stands at the opposite corner; the lap returns there.
    EXPECT_EQ(p[10].X, 1000);
    EXPECT_EQ(p[10].Y, 1000);
    EXPECT_EQ(p[14].X, p[10].X);
    EXPECT_EQ(p[14].Y, p[10].Y);
    for (std::size_t i = 10; i < p.size(); ++i) EXPECT_DOUBLE_EQ(p[i].Z, kDepth);
    // PathLength stays the plan length of one lap, whatever the ramp adds.
    EXPECT_DOUBLE_EQ(f.PathLength, 4000);
    // Plan length 2.5 + 1 laps, and the 5 mm of descent.
    EXPECT_NEAR(f.CutLength, 14000 + 0.0, 5.0 * kUnits);
    // CutLength is measured in 3-D, so the 200 units of descent make it a little longer than the
    // plan length of 10000 + 4000.
    EXPECT_GT(f.CutLength, 14000);
}

TEST(ToolPath3D, NoRampCutsOneLapAtDepthFromTheFirstPoint) {
    Fixture fx;
    // A pitch of 100 mm a lap is more than the 5 mm depth, so the tool goes straight to depth at
    // the first point and cuts one lap.
    fx.settings.SetPlungePitch(100.0);
    tfigura& f = fx.Square(1000, 50, 70);
    fx.Run();
    const auto& p = f.ToolPath3D;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p.front(), p.back());
    EXPECT_EQ(p.front().X, 50);
    EXPECT_EQ(p.front().Y, 70);
    for (const auto& q : p) EXPECT_DOUBLE_EQ(q.Z, kDepth);
    EXPECT_DOUBLE_EQ(f.CutLength, 4000);
}

TEST(ToolPath3D, PitchWithoutDescentPlungesStraightInsteadOfRampingForEver) {
    // A pitch of zero, a negative pitch and NaN give no usable descent per lap. Each one must give
    // a straight plunge: the closed square is one 5-point lap and the open line is its 3 points,
    // all at depth.
    for (double pitch : {0.0, -2.0, std::nan("")}) {
        SCOPED_TRACE(pitch);
        Fixture fx;
        fx.settings.SetPlungePitch(pitch);
        tfigura& closed = fx.Square(1000, 50, 70);
        tfigura& open = fx.Add({{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}}, true);
        // Add leaves an open figure's CutPath empty, so it is set here from the contour.
        open.CutPath = test::PlanPoints(open.Contour);
        fx.Run();
        ASSERT_EQ(closed.ToolPath3D.size(), 5u);
        for (const auto& q : closed.ToolPath3D) EXPECT_DOUBLE_EQ(q.Z, kDepth);
        ASSERT_EQ(open.ToolPath3D.size(), 3u);
        for (const auto& q : open.ToolPath3D) EXPECT_DOUBLE_EQ(q.Z, kDepth);
    }
}

TEST(ToolPath3D, PolishingRampsOnTheRoughingPathAndFinishesAtDepth) {
    Fixture fx;
    fx.settings.SetPlungePitch(2.0);
    fx.settings.SetFlag(setting::Polishing, true);
    fx.settings.SetNumber(setting::PolishThickness, 0.3);  // 12 units outside the contour
    fx.settings.SetNumber(setting::PolishStart, 0.5);
    tfigura& f = fx.Square(1000);
    fx.Run();
    ASSERT_FALSE(f.PolishPath.empty());
    // 220 + 0.5 × 40 = 240 units, the lowest Z the roughing may reach.
    const double floor = kDepth + 0.5 * kUnits;
    std::size_t i = 0;
    const auto& p = f.ToolPath3D;
    // Roughing: on the roughing path (outside the contour), never below depth + Poler_start.
    for (; i < p.size() && p[i].Z > kDepth + 1e-9; ++i) {
        EXPECT_GE(p[i].Z, floor - 1e-9);
        // Outside means more than one unit beyond some side, since the roughing path lies 12 units
        // out.
        const bool outside = p[i].X < -1 || p[i].Y < -1 || p[i].X > 1001 || p[i].Y > 1001;
        EXPECT_TRUE(outside) << p[i].X << "," << p[i].Y;
    }
    ASSERT_LT(i, p.size());
    // Finishing: the contour (a copy, tool radius off) at depth, one whole lap.
    double plan = 0;
    for (std::size_t k = i; k < p.size(); ++k) {
        EXPECT_DOUBLE_EQ(p[k].Z, kDepth);
        // Every finishing point lies on a side of the square, because with diameter allowance off
        // the finishing path is the contour itself.
        EXPECT_TRUE(p[k].X == 0 || p[k].X == 1000 || p[k].Y == 0 || p[k].Y == 1000);
        if (k > i) plan += std::hypot(p[k].X - p[k - 1].X, p[k].Y - p[k - 1].Y);
    }
    EXPECT_DOUBLE_EQ(plan, 4000);
    // The finishing lap ends on its own first point.
    EXPECT_EQ(p[i], p.back());
    // The finishing length is the lap plus the move from where the roughing ended.
    const double drop = std::sqrt(std::pow(p[i].X - p[i - 1].X, 2) + std::pow(p[i].Y - p[i - 1].Y, 2) +
                                  std::pow(p[i].Z - p[i - 1].Z, 2));
    EXPECT_NEAR(f.PolishLength, 4000 + drop, 1e-6);
    // The move from the end of the roughing to the start of the finishing is at most one side plus
    // the 12-unit polish offset, with one unit of slack: 1000 + 13.
    EXPECT_LE(std::hypot(p[i].X - p[i - 1].X, p[i].Y - p[i - 1].Y), 1000 + 13);
    // The window's total is in millimetres, so the figure's length in units is divided by 40
    // before the comparison.
    EXPECT_NEAR(fx.window.TotalPolishLength, f.PolishLength / kUnits, 0.05);
}

TEST(ToolPath3D, OpenPathRampsBackAndForthAndEndsAtAnEndAtDepth) {
    Fixture fx;
    fx.settings.SetPlungePitch(2.0);
    tfigura& f = fx.Add({{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}}, true);
    f.CutPath = test::PlanPoints(f.Contour);  // an open figure keeps the path it was loaded with
    fx.Run();
    const auto& p = f.ToolPath3D;
    // At least 6 points are needed, because the ramp must turn at each end before the final pass.
    ASSERT_GE(p.size(), 6u);
    EXPECT_DOUBLE_EQ(p[0].Z, kTop);
    bool turnedAtEnd = false, turnedAtStart = false;
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_LE(p[i].Z, p[i - 1].Z + 1e-9);
        EXPECT_GE(p[i].Z, kDepth - 1e-9);
        // A point at an end of the line that is still above depth shows the ramp turning there.
        if (p[i].X == 1000 && p[i].Z > kDepth) turnedAtEnd = true;
        if (p[i].X == 0 && p[i].Z > kDepth) turnedAtStart = true;
    }
    EXPECT_TRUE(turnedAtEnd);
    EXPECT_TRUE(turnedAtStart);
    EXPECT_DOUBLE_EQ(p.back().Z, kDepth);
    EXPECT_TRUE(p.back().X == 0 || p.back().X == 1000);
    // The whole path is cut at depth: both ends are visited at depth.
    bool startAtDepth = false, endAtDepth = false;
    for (const auto& q : p) {
        if (q.Z == kDepth && q.X == 0) startAtDepth = true;
        if (q.Z == kDepth && q.X == 1000) endAtDepth = true;
    }
    EXPECT_TRUE(startAtDepth && endAtDepth);
}

TEST(ToolPath3D, PointFigureGoesDownOnce) {
    Fixture fx;
    fx.settings.SetPlungePitch(2.0);
    // A single point has nothing to ramp along, so it goes down once, from the top to depth.
    tfigura& f = fx.Add({{30, 40, 0}}, true);
    f.CutPath = test::PlanPoints(f.Contour);
    fx.Run();
    ASSERT_EQ(f.ToolPath3D.size(), 2u);
    EXPECT_DOUBLE_EQ(f.ToolPath3D[0].Z, kTop);
    EXPECT_DOUBLE_EQ(f.ToolPath3D[1].Z, kDepth);
    // ExtraLength is the plunge itself: 420 - 220 = 200 units.
    EXPECT_DOUBLE_EQ(f.ExtraLength, kTop - kDepth);

    // With a pitch beyond the depth, both points sit at depth.
    fx.settings.SetPlungePitch(100.0);
    fx.Run();
    ASSERT_EQ(f.ToolPath3D.size(), 2u);
    EXPECT_DOUBLE_EQ(f.ToolPath3D[0].Z, kDepth);
    EXPECT_DOUBLE_EQ(f.ToolPath3D[1].Z, kDepth);
}

TEST(AddOutline, StartHeightTotalsAndTravel) {
    Fixture fx;
    fx.settings.SetPlungePitch(100.0);
    fx.Square(1000);
    // The empty figure sits between the others, to check that a figure without a path adds nothing
    // to the totals or the travel.
    tfigura& empty = fx.Add({}, false);
    (void)empty;
    fx.Square(1000, 3000, 0);
    fx.Square(1000, 0, 4000);
    // With the bounds at the origin, the park position used in the travel below is (0, 0).
    fx.window.BoundsMinX = 0;
    fx.window.BoundsMinY = 0;
    fx.Run();
    // The material top plus AboveMaterial: 10.5 + 5 = 15.5 mm.
    EXPECT_DOUBLE_EQ(fx.window.JobStartZ, 15.5);
    // Three laps of 4000 units are 12000 / 40 = 300 mm; the empty figure counts for nothing.
    EXPECT_DOUBLE_EQ(fx.window.TotalCutLength, 3 * 4000 / kUnits);
    // Figure 1 has no path: the moves into and out of it do not count. Third to fourth:
    // (3000,0) -> (0,4000) at depth; park (0,0,100 mm) -> last figure's start (0,4000,5.5 mm).
    const double park = std::hypot(4000.0, 100 * kUnits - kDepth);
    // The rapid total is rounded in units (5000 plus the park move) and then converted to
    // millimetres.
    EXPECT_NEAR(fx.window.TotalRapidLength, std::round(5000.0 + park) / kUnits, 1e-9);
    EXPECT_EQ(fx.window.SelectedFigure, -1);
    // The busy depth is back at zero, so every busy state that was begun has been ended.
    EXPECT_EQ(fx.notifier.busyDepth, 0);
    ASSERT_FALSE(fx.notifier.statuses.empty());
    EXPECT_EQ(fx.notifier.statuses.front(), "Preparing the tool path");

    fx.machine.ZReversed = true;
    fx.Run();
    EXPECT_DOUBLE_EQ(fx.window.JobStartZ, -10);
}

TEST(AddOutline, ToolRadiusAndScaleGiveTheOffset) {
    Fixture fx;
    fx.settings.SetPlungePitch(100.0);
    fx.settings.SetFlag(setting::AllowForDiameter, true);
    fx.settings.SetNumber(setting::ToolDiameter, 3);  // radius 1.5 mm
    fx.settings.SetNumber(setting::Scale, 50);        // drawing at half size: 3 mm, 120 units
    tfigura& f = fx.Square(4000);
    fx.Run();
    double minX = 1e9;
    for (const auto& p : f.CutPath) minX = std::min(minX, p.X);
    // The radius in drawing units is 1.5 mm / 0.5 × 40 = 120 units, so the outer cut path lies 120
    // units left of the side at X = 0.
    EXPECT_NEAR(minX, -120, 1e-6);
}

// A drawing large enough to be offset on several cores, in blocks measured while the next is
// offset, gets, figure for figure, the paths that offsetting each figure alone gives; an open
// figure is cut along its contour.
TEST(AddOutline, ManyFiguresGetThePathsEachGetsAlone) {
    Fixture fx;
    fx.settings.SetFlag(setting::AllowForDiameter, true);
    fx.settings.SetFlag(setting::Polishing, true);
    fx.settings.SetNumber(setting::ToolDiameter, 2);
    fx.settings.SetNumber(setting::PolishThickness, 0.5);
    // Sides run from 200 to 200 + 36 × 15 = 740 units on a 1000-unit grid of 60 squares a row. No
    // two squares overlap, so each result can be compared with the same figure offset alone.
    for (int i = 0; i < 9000; ++i) {
        tfigura& f = fx.Square(200 + (i % 37) * 15, (i % 60) * 1000.0, (i / 60) * 1000.0);
        if (i % 3 == 1) f.Level = 1;  // offset inwards, a loop at every corner to cut out
    }
    tfigura& open = fx.Add({{0, -500, 0}, {900, -400, 0}, {1800, -500, 0}}, true);
    UseContourAsCutPath(open);  // as the load leaves it
    // These copies are taken before Run, so they hold the untouched contours. Below they are
    // offset one by one with the same radii, and the results must equal what the batch produced.
    std::vector<tfigura> alone;
    for (const tfigura* f : fx.figures) alone.push_back(*f);
    fx.Run();
    OffsetOptions polish, cut;
    polish.radius = 60;  // (1 mm + 0.5 mm) x 40 units a millimetre
    cut.radius = 40;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        // The polish path is taken from the 60-unit offset, and then the copy is offset again by
        // 40 units to give the cut path.
        OffsetContour(alone[i], polish);
        // CuttingPath returns a reference that can point into the scratch vector or into the
        // figure itself, so each side of the comparison gets its own scratch vector.
        std::vector<tpunkt> room, other;
        alone[i].PolishPath = CuttingPath(alone[i], room);
        OffsetContour(alone[i], cut);
        ASSERT_EQ(fx.figures[i]->PolishPath, alone[i].PolishPath) << "figure " << i;
        ASSERT_EQ(CuttingPath(*fx.figures[i], room), CuttingPath(alone[i], other)) << "figure " << i;
    }
    // The open figure keeps an empty CutPath, and CuttingPath returns its Contour itself; the
    // check compares addresses.
    EXPECT_TRUE(open.CutPath.empty());
    std::vector<tpunkt> room;
    EXPECT_EQ(&CuttingPath(open, room), &open.Contour);
}

TEST(AddOutline, GcodeAndBitmapProjectsAreLeftAlone) {
    // G-code and bitmap projects are not prepared: a preset ToolPath3D survives Run unchanged and
    // no CutPath is made.
    for (ProjectKind kind : {KindGcode, KindBitmap}) {
        Fixture fx;
        fx.machine.kind = kind;
        tfigura& f = fx.Square(1000);
        f.ToolPath3D = {{1, 2, 3}, {4, 5, 6}};
        fx.Run();
        ASSERT_EQ(f.ToolPath3D.size(), 2u);
        EXPECT_EQ(f.ToolPath3D[1].Z, 6);
        EXPECT_TRUE(f.CutPath.empty());
    }
}

TEST(AddOutline, EngravingAtHeightsPutsTheHighestPointAtDepth) {
    Fixture fx;
    fx.settings.SetPlungePitch(100.0);
    fx.settings.SetFlag(setting::EngraveAtHeights, true);
    // The highest point, at Z 80, is cut at depth, and the point at Z 40 is cut 40 units lower;
    // the difference carries over unscaled.
    tfigura& a = fx.Add({{0, 0, 80}, {0, 1000, 80}, {1000, 1000, 40}, {0, 0, 80}}, false);
    fx.Run();
    EXPECT_TRUE(fx.window.EngraveAtHeights);
    for (const auto& p : a.ToolPath3D) {
        EXPECT_TRUE(p.Z == kDepth || p.Z == kDepth - 40) << p.Z;
    }
}

TEST(Repreparation, RunsTheStepsInOrderAsTheSettingsSay) {
    Settings settings;
    std::string log;
    // Each step appends its own letter, so log records which steps ran and in what order.
    RepreparationSteps steps{[&] { log += "d"; }, [&] { log += "k"; }, [&] { log += "o"; }, [&] { log += "a"; }};
    settings.SetFlag(setting::AutoDirection, true);
    settings.SetFlag(setting::AutoOrder, true);
    PrzeliczPoWaznejZmianie(KindHpgl, settings, steps);
    // With both flags on, an HPGL project runs all four steps in order.
    EXPECT_EQ(log, "dkoa");
    log.clear();
    settings.SetFlag(setting::AutoDirection, false);
    settings.SetFlag(setting::AutoOrder, false);
    PrzeliczPoWaznejZmianie(KindDxf, settings, steps);
    // With both flags off, a DXF project runs only the first and last steps.
    EXPECT_EQ(log, "da");
    log.clear();
    PrzeliczPoWaznejZmianie(KindGcode, settings, steps);
    PrzeliczPoWaznejZmianie(KindBitmap, settings, steps);
    // G-code and bitmap projects run no steps.
    EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace vellisk

namespace vellisk {
namespace {

TEST(ToolPath3D, OpenPathWithPolishingRoughsAboveThenFinishesAtDepth) {
    // Both a straight plunge (pitch 100 mm) and a ramp (pitch 2 mm) must keep the roughing above
    // the PolishStart floor and must end the finishing at depth.
    for (double pitch : {100.0, 2.0}) {
        Fixture fx;
        fx.settings.SetPlungePitch(pitch);
        fx.settings.SetFlag(setting::Polishing, true);
        fx.settings.SetNumber(setting::PolishStart, 0.5);
        tfigura& f = fx.Add({{0, 0, 0}, {1000, 0, 0}}, true);
        f.CutPath = test::PlanPoints(f.Contour);
        fx.Run();
        const auto& p = f.ToolPath3D;
        ASSERT_GE(p.size(), 4u);
        EXPECT_DOUBLE_EQ(p.back().Z, kDepth);
        EXPECT_GT(f.CutLength, 0);
        // The polishing covers at least the whole 1000-unit line.
        EXPECT_GT(f.PolishLength, 1000 - 1e-9);
        // Nothing of the roughing goes below depth + Poler_start.
        std::size_t i = 0;
        while (i < p.size() && p[i].Z > kDepth) {
            EXPECT_GE(p[i].Z, kDepth + 0.5 * kUnits - 1e-9);
            ++i;
        }
        // Once the roughing is done, no point goes below depth.
        for (; i < p.size(); ++i) EXPECT_GE(p[i].Z, kDepth - 1e-9);
    }
}

TEST(ToolPath3D, FinePitchGivesManyLapsInOneVector) {
    Fixture fx;
    // 10 mm at 0.01 mm a lap is 1000 laps of 4 points each, plus one lap at depth; the tolerance
    // of 2 allows for the points at the ends.
    fx.settings.SetPlungePitch(0.01);
    fx.settings.SetNumber(setting::MillingDepth, 10);
    tfigura& f = fx.Square(1000);
    fx.Run();
    // 1000 laps of 4 points, then one lap at depth.
    EXPECT_NEAR(static_cast<double>(f.ToolPath3D.size()), 4004, 2);
    // 10.5 - 10 = 0.5 mm, which is 20 units.
    EXPECT_DOUBLE_EQ(f.ToolPath3D.back().Z, (10.5 - 10) * kUnits);
}

}  // namespace
}  // namespace vellisk

#include "machine_link/machine_context.h"

namespace vellisk {
namespace {

TEST(AddOutline, MachineValuesComeFromTheMachineContext) {
    test::MachineRig machine;
    machine.ctx.PlotParams.ZReversed = 1;
    machine.ctx.Firmware550 = true;
    // The project kind is copied through, and the context's integer ZReversed and its Firmware550
    // flag come out as the machine's flags.
    const ToolPathMachine m = ToolPathMachineOf(machine.ctx, KindDxf);
    EXPECT_EQ(m.kind, KindDxf);
    EXPECT_TRUE(m.ZReversed);
    EXPECT_TRUE(m.Firmware550);
}

}  // namespace
}  // namespace vellisk
