/*
 * Exercises the main window's pure rule functions without any window. Menu enabling is computed
 * from a FrameState. Zoom steps, view toggles, dialog filters and the save and folder names work
 * on plain values. Startup arguments decide the USB link, the job state decides the close answer,
 * and the about texts are built from a MachineRig's context and environment. Each test feeds
 * literal inputs straight into one function and checks the returned value.
 */
#include <gtest/gtest.h>

#include "app/about_texts.h"
#include "app/frame_rules.h"
#include "app/shutdown_rules.h"
#include "machine_link/machine_context.h"
#include "support/machine_rig.h"

using namespace vellisk;

// Table-driven: each row is a FrameState paired with the expected state of every menu item that
// depends on the kind of the active drawing; SCOPED_TRACE names the failing row.
TEST(FrameRules, EnablingRulesForEachProjectKindAndZoom) {
    struct Row {
        FrameState s;
        bool start, simButton, selected, layersCut, hatching, zoom;
    };
    // By these rows, G-code enables START and the simulation button but none of the selection,
    // layer, hatching or zoom items, a bitmap enables layer cutting but not hatching or zoom, and
    // HPGL enables all but layer cutting.
    const Row rows[] = {
        // nothing open: only the unconditional items stay enabled
        {{0, 0, 1, true, 1}, false, false, false, false, false, false},
        {{1, KindHpgl, 1, true, 0}, true, true, true, false, true, true},
        {{1, KindDxf, 3, true, 1}, true, false, true, true, true, true},
        {{2, KindGcode, 1, true, 1}, true, true, false, false, false, false},
        {{1, KindBitmap, 1, true, 1}, true, true, true, true, false, false},
        {{1, KindHpgl, 1, false, 1}, true, true, true, false, true, true},  // no configuration yet
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "drawings " << r.s.drawings << " kind " << r.s.activeKind << " zoom "
                                        << r.s.activeZoom);
        const MenuEnabling e = UpdateMenuItems(r.s);
        // These eight items depend only on whether any drawing is open, not on its kind.
        const bool any = r.s.drawings > 0;
        EXPECT_EQ(e.SpeedStart, r.start);
        for (bool b : {e.FileCloseItem, e.Symulacja, e.WindowCascadeItem, e.WindowTileItem, e.Widok, e.Window1, e.info,
                       e.mWarstwy})
            EXPECT_EQ(b, any);
        EXPECT_EQ(e.SpeedSymulacja, r.simButton);
        EXPECT_EQ(e.Tnijwybran1, r.selected);
        EXPECT_EQ(e.Startodwybranej1, r.selected);
        EXPECT_EQ(e.nijwybranewarstwy1, r.layersCut);
        EXPECT_EQ(e.mKreskowanie, r.hatching);
        EXPECT_EQ(e.Zoom, r.zoom);
    }
}

TEST(FrameRules, ZoomStepsViewOptionsFiltersAndSaveName) {
    // Steps go by one and stop at the ends: 3 zooms in to 4 and 2 out to 1, while 10 stays 10 and
    // 1 stays 1.
    EXPECT_EQ(ZoomInStep(10), 10);
    EXPECT_EQ(ZoomInStep(3), 4);
    EXPECT_EQ(ZoomOutStep(1), 1);
    EXPECT_EQ(ZoomOutStep(2), 1);

    ViewOptions v;
    // Toggling Kolejnosc twice must leave the options at {false, true, false, true}; Punktywej
    // then flips only the fourth field.
    ChangeViewAtribute(v, ViewItem::Kolejnosc);
    ChangeViewAtribute(v, ViewItem::Kolejnosc);
    EXPECT_EQ(v, (ViewOptions{false, true, false, true}));
    ChangeViewAtribute(v, ViewItem::Punktywej);
    EXPECT_EQ(v, (ViewOptions{false, true, false, false}));

    // Filters are description|pattern pairs joined by '|'; the flag swaps the G Code entry for
    // BMP.
    EXPECT_EQ(OpenFilter(false), "HPGL|*.plt|DXF R12|*.dxf|G Code|*.nc");
    EXPECT_EQ(OpenFilter(true), "HPGL|*.plt|DXF R12|*.dxf|BMP|*.bmp");
    // Everything from the first dot of the file name is dropped, not only the last extension, and
    // so is the folder.
    EXPECT_EQ(SaveAsDefaultName("/home/op/plates.v2.plt"), "plates");
    // A folder longer than the state record's field is kept whole in the program.
    const std::string deep = "/" + std::string(120, 'd');
    // A 121-character folder comes back whole.
    EXPECT_EQ(FolderOfFile(deep + "/a.plt"), deep);
}

// Only an argument equal to exactly "95", in the first or second place after the program name,
// turns the link off; "095", "95a" or a third place do not.
TEST(StartupRules, NinetyFiveInFirstOrSecondPlaceLeavesOutTheUsbLink) {
    EXPECT_TRUE(UsbLinkWanted({"vellisk"}));
    EXPECT_FALSE(UsbLinkWanted({"vellisk", "95"}));
    EXPECT_FALSE(UsbLinkWanted({"vellisk", "PL", "95"}));
    EXPECT_TRUE(UsbLinkWanted({"vellisk", "PL", "SK", "95"}));
    EXPECT_TRUE(UsbLinkWanted({"vellisk", "095"}));
    EXPECT_TRUE(UsbLinkWanted({"vellisk", "95a"}));
    EXPECT_TRUE(UsbLinkWanted({"95"}));  // the program's own name does not count
}

TEST(StartupRules, CloseQuery) {
    // A held job with the second field true must be stopped before closing; with it false the
    // close is allowed at once.
    EXPECT_EQ(CloseQuery({JobState::Idle, false}), CloseAnswer::Allow);
    EXPECT_EQ(CloseQuery({JobState::Streaming, true}), CloseAnswer::RefuseStreaming);
    EXPECT_EQ(CloseQuery({JobState::Held, true}), CloseAnswer::StopStreamAndAllow);
    EXPECT_EQ(CloseQuery({JobState::Held, false}), CloseAnswer::Allow);  // kept in the controller's memory
    EXPECT_EQ(CloseQuery({JobState::ParallelTransfer, false}), CloseAnswer::RefuseTransfer);
}

TEST(AboutTexts, MachineValuesAndNoData) {
    test::MachineRig machine;
    machine.env.Lang.Language = kLangEnglish;
    machine.ctx.PlotState.Producer = "Dranholt";
    machine.ctx.PlotState.Model = "HYG 1530";
    machine.ctx.PlotState.ProductionDate = "20231207";
    machine.ctx.PlotState.RunMinutes = 125;
    machine.ctx.PlotState.FileCount = 42;
    machine.ctx.WorkAreaX = 600.4;
    machine.ctx.WorkAreaY = 399.6;
    AboutTexts t = MakeAboutTexts(machine.ctx, machine.env, true);
    // 125 minutes become 2 hours and 5 minutes, in this exact spacing; 600.4 x 399.6 rounds to
    // 600x400, and an eight-digit date gains dots after the year and month.
    EXPECT_EQ(t.przebieg, "2 hour  5 min ");
    EXPECT_EQ(t.obszar, "600x400");
    EXPECT_EQ(t.dataprod, "2023.12.07");
    EXPECT_EQ(t.ilpl, "42");
    EXPECT_EQ(t.model, "HYG 1530");
    EXPECT_FALSE(t.dealerPanel);
    // Halves go to the even neighbour: 600.5 gives 600 and 401.5 gives 402.
    EXPECT_EQ(WorkAreaText(600.5, 401.5), "600x402");  // halves to even
    // A date of seven characters or an empty one yields the given no-data text.
    EXPECT_EQ(ProductionDateText("2023120", "No data"), "No data");
    EXPECT_EQ(ProductionDateText("", "No data"), "No data");

    // With country code 886 and the last argument false, the dealer panel shows and every machine
    // value reads "No data".
    machine.env.Lang.CountryCode = 886;
    t = MakeAboutTexts(machine.ctx, machine.env, false);
    EXPECT_TRUE(t.dealerPanel);
    for (const std::string* s : {&t.prod, &t.model, &t.obszar, &t.dataprod, &t.przebieg, &t.ilpl})
        EXPECT_EQ(*s, "No data");
    EXPECT_EQ(t.ver, GetVersionString(true, true));
    // The version string has four dot-separated parts.
    EXPECT_EQ(std::count(t.ver.begin(), t.ver.end(), '.'), 3);
}

TEST(FrameRules, AChangeThatShapesToolPathsPreparesTheVectorDrawingsAgainLastWindowFirst) {
    const int kinds[] = {KindHpgl, KindGcode, KindDxf, KindBitmap, KindHpgl};
    // Only the vector kinds, HPGL and DXF at indices 0, 2 and 4, are listed, in reverse window
    // order; the G-code at 1 and the bitmap at 3 are skipped.
    EXPECT_EQ(DrawingsToReprepare(true, kinds), (std::vector<std::size_t>{4, 2, 0}));
    EXPECT_TRUE(DrawingsToReprepare(false, kinds).empty());
    EXPECT_TRUE(DrawingsToReprepare(true, {}).empty());
}
