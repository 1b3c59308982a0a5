// The drawing window driven offscreen by real mouse and key events: picking, the popup's
// "Figure to cut", zoom, dragging a start point, the simulation, and the picture it paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "drawing_window/hatching.h"
#include "drawing_window/ui/drawing_painter.h"
#include "drawing_window/ui/tmdichild.h"
#include "machine_link/machine_context.h"
#include "model/geometry.h"
#include "model/lang_texts.h"
#include "settings/settings.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// closed becomes DXF group 70 = 1, which joins the last point to the first.
struct Poly {
    std::vector<std::pair<double, double>> points;  // mm
    bool closed = false;
};

// A DXF drawing of lightweight polylines (coordinates in mm).
std::string Dxf(const std::vector<Poly>& polys) {
    // Writes only an ENTITIES section with one LWPOLYLINE per Poly. Each has group 8 layer "0", 62
    // colour 7, 90 vertex count and 70 closed flag, then a 10/20 pair per vertex.
    std::ostringstream s;
    s << "0\nSECTION\n2\nENTITIES\n";
    for (const Poly& p : polys) {
        s << "0\nLWPOLYLINE\n8\n0\n62\n7\n90\n" << p.points.size() << "\n70\n" << (p.closed ? 1 : 0) << "\n";
        for (auto [x, y] : p.points) s << "10\n" << x << "\n20\n" << y << "\n";
    }
    s << "0\nENDSEC\n0\nEOF\n";
    return s.str();
}

// Open must run first, since every other helper reads through child. child is declared last, so it
// is destroyed before the settings, notifier, directory and rig members it was built with.
struct Window : test::MachineRig {
    test::TempDir dir;
    Settings settings;
    test::RecordingNotifier notifier;
    std::unique_ptr<ui::TMDIChild> child;

    void Open(const std::vector<Poly>& polys) {
        test::WriteFileBytes(dir / "plate.dxf", Dxf(polys));
        child = std::make_unique<ui::TMDIChild>(KindDxf, settings, ctx, env, startHeight, notifier);
        child->resize(800, 600);
        child->show();
        // A failed ASSERT_TRUE returns from Open only; the calling test carries on.
        ASSERT_TRUE(child->Load(QString::fromStdString((dir / "plate.dxf").string())));
        EXPECT_EQ(child->windowTitle(), "plate.dxf");
    }
    const ViewTransform& View() { return child->Engine().View(); }
    QWidget* Canvas() { return child->iWektorowy(); }
    void Press(QPoint p) { QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, p); }
    void Release(QPoint p) { QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, p); }
    void DragTo(QPoint p) {
        // The move marks the left button as held (button NoButton, buttons LeftButton), as a drag
        // needs. It is sent straight to the canvas, not queued.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), Canvas()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &move);
    }
    QPoint Pixel(double xMm, double yMm) {
        // Model coordinates are hundredths of a millimetre, so (50, 0.4) mm becomes (5000, 40).
        const PixelPoint p = View().Pixel({xMm * 100.0, yMm * 100.0, 0.0});
        return {p.x, p.y};
    }
    std::int32_t IndexOfFigureAt(double yMm) {
        // Gives the first figure whose first contour point lies exactly at that Y, or -1 when none
        // does.
        for (std::int32_t i = 0; i < child->project().Count(); ++i)
            if (child->project().Figure(i).Contour.front().Y == yMm * 100.0) return i;
        return -1;
    }
};

TEST(DrawingWindow, AClickPicksTheLaterOfTwoNearFiguresAndElsewhereClearsTheSelection) {
    Window w;
    // Two lines 0.4 mm apart on a drawing 100 mm wide: about 3 pixels apart.
    w.Open({{{{0, 0}, {100, 0}}}, {{{0, 0.4}, {100, 0.4}}}, {{{0, 60}, {100, 60}}}});
    const QPoint a = w.Pixel(50, 0), b = w.Pixel(50, 0.4);
    ASSERT_LE(a.y() - b.y(), 4);
    const QPoint between(a.x(), (a.y() + b.y()) / 2);
    w.Press(between);
    // Of two figures within reach of the click, the higher index is the one selected.
    const std::int32_t later = std::max(w.IndexOfFigureAt(0), w.IndexOfFigureAt(0.4));
    EXPECT_EQ(w.child->SelectedFigure(), later);
    EXPECT_TRUE(w.child->pmFiguraDoCiecia()->isEnabled());
    EXPECT_TRUE(w.child->pmFiguraDoCiecia()->isChecked());
    const std::string said =
        w.env.Text(TextId::PickSelectedFigure) + std::to_string(later) + w.env.Text(TextId::PickIn);
    // rfind from position 0 matches only at the front, so this checks that the status begins with
    // the first text, the index and the second text.
    EXPECT_EQ(w.child->Engine().WindowStatus().rfind(said, 0), 0u) << w.child->Engine().WindowStatus();
    w.Release(between);  // the button up clears the status bar
    EXPECT_EQ(w.child->Engine().WindowStatus(), "");

    // "Figure to cut" switches the selected figure off.
    w.child->pmFiguraDoCiecia()->trigger();
    EXPECT_FALSE(w.child->project().Figure(later).ToCut);

    // A re-preparation clears the selection and disables the item.
    w.child->PrzeliczPoWaznejZmianie();
    EXPECT_EQ(w.child->SelectedFigure(), -1);
    EXPECT_FALSE(w.child->pmFiguraDoCiecia()->isEnabled());
    w.child->pmFiguraDoCiecia()->trigger();  // disabled: nothing happens
    EXPECT_FALSE(w.child->project().Figure(later).ToCut);

    // Pick again, then click 20 pixels away from every figure.
    w.Press(between);
    EXPECT_EQ(w.child->SelectedFigure(), later);
    const QPoint away(a.x(), (a.y() + w.Pixel(50, 60).y()) / 2);
    w.Press(away);
    EXPECT_EQ(w.child->SelectedFigure(), -1);
    EXPECT_FALSE(w.child->pmFiguraDoCiecia()->isEnabled());
    EXPECT_EQ(w.child->Engine().WindowStatus(), "");
}

TEST(DrawingWindow, AHatchLineIsPickedSwitchedOffAndTurnedRoundByDraggingItsStartToItsEnd) {
    Window w;
    w.Open({{{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, true}});
    Project& p = w.child->project();
    HatchOptions last;
    // Hatches the 100 by 80 mm plate with {10.0, 0.0, true, false}. The loop keeps the last line
    // whose Y0 is within 500 units (5 mm) of 4000, near 40 mm.
    ASSERT_TRUE(HatchWithChoices(p, CutSettingsOf(w.settings), w.env, last, w.notifier, {10.0, 0.0, true, false}));
    std::int32_t line = -1;
    for (std::int32_t i = 0; i < p.Count(); ++i)
        if (p.IsLine(i) && std::abs(p.Line(i).Y0 - 4000.0) < 500.0) line = i;
    ASSERT_GE(line, 0);
    // y is in millimetres for Pixel, while x0 and x1 stay in model units for the comparisons after
    // the drag.
    const double y = p.Line(line).Y0 / 100.0, x0 = p.Line(line).X0, x1 = p.Line(line).X1;
    w.Press(w.Pixel(50, y));
    EXPECT_EQ(w.child->SelectedFigure(), line);
    w.child->pmFiguraDoCiecia()->trigger();
    EXPECT_FALSE(p.Line(line).ToCut);
    // The press at the line's middle selected it. Dragging to the pixel of its X1 end and
    // releasing there swaps X0 and X1, and the ToCut switched off before stays off.
    const QPoint end = w.Pixel(x1 / 100.0, y);
    w.DragTo(end);
    w.Release(end);
    EXPECT_EQ(p.Line(line).X0, x1);
    EXPECT_EQ(p.Line(line).X1, x0);
    EXPECT_FALSE(p.Line(line).ToCut);
}

TEST(DrawingWindow, ZoomTwoDoublesTheScaleAboutTheCentre) {
    Window w;
    w.Open({{{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, true}});
    const double scale1 = w.View().Scale;
    const int width1 = w.View().ImageWidth;
    w.child->SetZoom(2);
    EXPECT_DOUBLE_EQ(w.View().Scale, 2.0 * scale1);
    // The 20 pixels allow for the image width not growing exactly twofold.
    EXPECT_GT(w.View().ImageWidth, 2 * width1 - 20);
    // The drawing's centre stays in the middle of what the window shows.
    const QPoint centre = w.Pixel(50, 40);
    const QScrollArea* area = w.child->sbProjekt();
    // Subtracting the scroll bar values turns the canvas pixel into a place inside the viewport,
    // within 15 pixels of its middle.
    const QPoint shown = centre - QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    const QSize viewport = area->viewport()->size();
    EXPECT_NEAR(shown.x(), viewport.width() / 2, 15);
    EXPECT_NEAR(shown.y(), viewport.height() / 2, 15);
    w.child->SetZoom(1);
    EXPECT_DOUBLE_EQ(w.View().Scale, scale1);
}

TEST(DrawingWindow, DraggingAStartPointMovesWhereTheToolPathStartsWithTheOffsetOn) {
    Window w;
    // With a 4 mm tool and AllowForDiameter on, the tool path runs 2 mm outside the plate's
    // outline.
    w.settings.SetFlag(setting::AllowForDiameter, true);
    w.settings.SetNumber(setting::ToolDiameter, 4.0);
    w.Open({{{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, true}});
    tfigura& f = w.child->project().Figure(0);
    const tpunkt firstStart = w.child->project().ToolPathOf(f).front();
    // Select the plate on its left edge, then drag to its top right corner.
    const QPoint edge = w.Pixel(0, 40);
    w.Press(edge);
    ASSERT_EQ(w.child->SelectedFigure(), 0);
    const QPoint corner = w.Pixel(102, 82);
    w.DragTo(w.Pixel(60, 60));
    w.DragTo(corner);
    w.Release(corner);
    // The path is read only after PrzeliczPoWaznejZmianie, once the dragged start has been taken
    // in.
    w.child->PrzeliczPoWaznejZmianie();
    const tfigura& g = w.child->project().Figure(0);
    const std::vector<tpunkt> path = w.child->project().ToolPathOf(g);
    ASSERT_FALSE(path.empty());
    const tpunkt start = path.front();
    // 10141 and 8141 are the corner (10000, 8000) plus about 141 on each axis. That is 200 units,
    // the 2 mm radius, taken diagonally, to within 100 units.
    EXPECT_LT(Distance2D(start, {10141, 8141, 0}), 100.0) << start.X << " " << start.Y;
    // The start has moved more than 50 mm from where the path began before the drag.
    EXPECT_GT(Distance2D(start, firstStart), 5000.0);
}

TEST(DrawingWindow, SimulationVisitsThePointsInOrderStopsOnAKeyAndThePanelTimerKeepsFiring) {
    Window w;
    w.settings.SetFlag(setting::AllowForDiameter, false);
    w.Open({{{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, true}});
    w.child->resize(400, 300);
    std::vector<std::int32_t> points;
    bool cutSeen = false;
    // Each step reports its kind and, when it reaches one, a point index; only reached points are
    // kept.
    w.child->OnSimulationStep = [&](const SimulationStep& s) {
        if (s.kind == SimulationStep::Cut) cutSeen = true;
        if (s.point >= 0) points.push_back(s.point);
    };
    int panelTicks = 0, ticksDuringCut = 0;
    QTimer panel;
    panel.setInterval(10);
    // Ticks counted after a cut step while still simulating show that the simulation leaves the
    // event loop running for other timers.
    QObject::connect(&panel, &QTimer::timeout, [&] {
        ++panelTicks;
        if (cutSeen && w.child->Simulating()) ++ticksDuringCut;
    });
    panel.start();
    w.child->StartSimulation();
    ASSERT_TRUE(w.child->Simulating());
    // The plate's four corners take about 2 s at 2 ms a pixel; stop after the second corner.
    ASSERT_TRUE(QTest::qWaitFor([&] { return points.size() >= 3; }, 10000));
    QTest::keyClick(w.Canvas(), Qt::Key_Escape);
    // Escape stops the simulation at once, with no further events run, and marks it aborted.
    EXPECT_FALSE(w.child->Simulating());
    EXPECT_TRUE(w.child->SimulationAborted());
    const std::size_t reached = points.size();
    // The first reached point is 1, and each next one is one higher.
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k], static_cast<std::int32_t>(k + 1)) << k;
    EXPECT_GT(ticksDuringCut, 10);
    QTest::qWait(50);
    EXPECT_EQ(points.size(), reached);  // nothing moves after the key

    // Played to the end, it visits every corner and comes back; a click also stops it.
    points.clear();
    w.child->StartSimulation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.child->Simulating(); }, 20000));
    EXPECT_FALSE(w.child->SimulationAborted());
    // Played to the end, the run reports corners 1 to 4 and finishes by itself, not aborted.
    EXPECT_EQ(points, (std::vector<std::int32_t>{1, 2, 3, 4}));
    w.child->StartSimulation();
    QTest::mouseClick(w.Canvas(), Qt::LeftButton);
    EXPECT_FALSE(w.child->Simulating());
}

TEST(DrawingWindow, RenderedPictureHasItsStrokesWhereTheGeometryIs) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "frame.dxf", Dxf({{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true}}));
    Settings settings;
    test::MachineRig machine;
    test::RecordingNotifier notifier;
    // DrawingWindow is built here straight from the rig's records, with no TMDIChild around it.
    DrawingWindow window(KindDxf, settings, machine.ctx, machine.env, machine.startHeight, notifier);
    ASSERT_TRUE(window.Load((dir / "frame.dxf").string()));
    window.Options() = ViewOptions{false, false, false, false};
    // The window is rendered into a 640 by 400 image, and its own View then maps model points onto
    // that image.
    const QImage picture = ui::RenderWindowPicture(window, QSize(640, 400));
    ASSERT_FALSE(picture.isNull());
    const ViewTransform& v = window.View();
    auto at = [&](double x, double y) {
        const PixelPoint p = v.Pixel({x * 100, y * 100, 0});
        return picture.pixelColor(p.x, p.y);
    };
    // Samples every 10 mm from 5 to 95 along the bottom (Y 0) and top (Y 50) edges, and each must
    // be black.
    for (double t = 5; t < 100; t += 10) {
        EXPECT_EQ(at(t, 0), QColor(Qt::black)) << t;
        EXPECT_EQ(at(t, 50), QColor(Qt::black)) << t;
    }
    EXPECT_EQ(at(0, 25), QColor(Qt::black));
    EXPECT_EQ(at(100, 25), QColor(Qt::black));
    // The plate's inside and the image's bottom right pixel both show the background colour.
    EXPECT_EQ(at(50, 25), ui::PictureBackground());
    EXPECT_EQ(picture.pixelColor(639, 399), ui::PictureBackground());
    // The whole drawing lies on the picture.
    EXPECT_LT(v.Pixel({10000, 5000, 0}).x, 640);
    EXPECT_GE(v.Pixel({0, 5000, 0}).y, 0);
}

}  // namespace
