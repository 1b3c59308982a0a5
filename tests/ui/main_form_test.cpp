/*
 * Tests the main frame and the about box without a display. Frame builds a TMainForm over its own
 * temporary folder, with its settings and configuration dialog, and plugs in FakeCommands and
 * FakePicker so each test decides what the program's side and the file dialog answer. Tests drive
 * the form through OpenDrawing, its menu items and its click handlers. They then check enabling,
 * captions, the configuration's live state and the messages collected by the RecordingNotifier.
 * main picks the offscreen platform before the Application exists.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>
#include <functional>

#include <sys/stat.h>

#include "app/command_line.h"
#include "app/ui/about_box.h"
#include "app/ui/application.h"
#include "app/ui/main_form.h"
#include "machine_link/machine_context.h"
#include "settings/config_dialog.h"
#include "settings/settings.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// The program's side of the frame, as the tests set it.
struct FakeCommands : ui::FrameCommands {
    // Each hook left empty makes its override do nothing or return an empty value (a null drawing,
    // a default CloseState), so a test sets only the hooks it watches.
    std::function<std::unique_ptr<ui::DrawingChild>(int)> createDrawing;
    std::function<void()> showLayers, stopStream, endBurn;
    std::function<CloseState()> closeState;
    bool drawingMayClose = true;
    std::unique_ptr<ui::DrawingChild> CreateDrawing(int kind) override {
        return createDrawing ? createDrawing(kind) : nullptr;
    }
    void ShowLayers() override {
        if (showLayers) showLayers();
    }
    CloseState CloseStateNow() override { return closeState ? closeState() : CloseState{}; }
    // One answer for every drawing; TheDrawingOfARunningCommandDoesNotClose sets it false to keep
    // a window open, then true to let it go.
    bool DrawingMayClose(ui::DrawingChild*) override { return drawingMayClose; }
    void StopStream() override {
        if (stopStream) stopStream();
    }
    void EndBurn() override {
        if (endBurn) endBurn();
    }
};

struct FakePicker : ui::FramePicker {
    std::function<QString(const QString&, const QString&, int*)> open;
    // With no `open` hook set, the dialog yields an empty name.
    QString ChooseOpenFile(const QString& folder, const QString& filter, int* index) override {
        return open ? open(folder, filter, index) : QString();
    }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, int*) override { return {}; }
};

// A main frame with its configuration in a folder of its own.
struct Frame : test::MachineRig {
    // Members are built in declaration order, after the MachineRig base that owns ctx, env and
    // startHeight: the folder exists before `here` takes its path, and settings and notifier exist
    // before `config` is handed them.
    test::TempDir dir;
    test::CurrentFolder here{dir.path()};
    Settings settings;
    test::RecordingNotifier notifier;
    ConfigDialog config{settings, ctx, env, startHeight, notifier};
    FakeCommands commands;
    FakePicker picker;
    std::unique_ptr<ui::TMainForm> form;

    Frame() {
        // Pointing ProgramDir at the temporary folder is what lets
        // ViewOptionsAreOneColourModeAndGoIntoTheStateRecord read the saved state back from
        // dir.path().
        env.ProgramDir = dir.path();
        env.Lang.Language = kLangEnglish;
        config.DecimalSeparator = '.';
        config.Create();
        // The form is built after config.Create() and only then given the configuration, the
        // commands and the picker it calls back into.
        form = std::make_unique<ui::TMainForm>(ctx, env, startHeight, notifier);
        form->SetConfig(&config, nullptr);
        form->SetCommands(&commands);
        form->SetPicker(&picker);
    }
    // Writes the bytes into the temporary folder and returns the file's full path, as OpenDrawing
    // takes it.
    QString Write(const std::string& name, const std::string& bytes) {
        test::WriteFileBytes(dir / name, bytes);
        return QString::fromStdString((dir / name).string());
    }
    bool Enabled(ui::FrameItem item) { return form->Item(item)->isEnabled(); }
    bool ButtonEnabled(ui::FrameButton b) { return form->Button(b)->isEnabled(); }
};

// An HPGL drawing: pen up at the origin, then four pen-down strokes round a square back to it.
const char* kSquare = "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;\n";

}  // namespace

TEST(MainForm, MenuCaptionsShortcutsAndTheEnablingWithAndWithoutADrawing) {
    Frame f;
    EXPECT_EQ(f.form->windowTitle(), "Vellisk");
    EXPECT_EQ(f.form->Item(ui::FrameItem::Open)->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f.form->Item(ui::FrameItem::Hold)->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ(f.form->Item(ui::FrameItem::Repeat)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(f.form->Item(ui::FrameItem::Exit)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    EXPECT_EQ(f.form->Item(ui::FrameItem::MainConfig)->text(), "Main...");
    EXPECT_FALSE(f.form->Item(ui::FrameItem::SaveTest)->isVisible());
    // Nothing open.
    EXPECT_FALSE(f.ButtonEnabled(ui::FrameButton::Start));
    EXPECT_FALSE(f.Enabled(ui::FrameItem::Close));
    EXPECT_FALSE(f.Enabled(ui::FrameItem::ViewMenu));
    EXPECT_FALSE(f.Enabled(ui::FrameItem::Hatching));
    EXPECT_FALSE(f.ButtonEnabled(ui::FrameButton::ZoomBar));
    EXPECT_FALSE(f.Enabled(ui::FrameItem::Continue)) << "nothing is held";
    EXPECT_TRUE(f.Enabled(ui::FrameItem::Hold));
    EXPECT_TRUE(f.Enabled(ui::FrameItem::MainConfig));
    // Emitting aboutToShow stands in for the operator opening the Cut menu, before Start's state
    // is read.
    emit f.form->Item(ui::FrameItem::CutMenu)->menu()->aboutToShow();
    EXPECT_FALSE(f.Enabled(ui::FrameItem::Start));

    ASSERT_TRUE(f.form->OpenDrawing(f.Write("square.plt", kSquare)));
    EXPECT_EQ(f.form->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(f.ButtonEnabled(ui::FrameButton::Start));
    EXPECT_TRUE(f.Enabled(ui::FrameItem::Hatching));
    EXPECT_TRUE(f.ButtonEnabled(ui::FrameButton::ZoomBar));
    EXPECT_TRUE(f.ButtonEnabled(ui::FrameButton::Simulation));
    emit f.form->Item(ui::FrameItem::CutMenu)->menu()->aboutToShow();
    EXPECT_TRUE(f.Enabled(ui::FrameItem::Start));
    // The open folder is the chosen file's folder, whole.
    EXPECT_EQ(f.config.Global.OpenDir, f.dir.path().string());

    // A G-code drawing: no selected-figure commands, no hatching, no zoom.
    ASSERT_TRUE(f.form->OpenDrawing(f.Write("part.Nc", "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\n")));
    // The extension ".Nc", in mixed case, still opens the file as G-code.
    EXPECT_EQ(f.form->ActiveDrawing()->ProjectKind(), KindGcode);
    EXPECT_FALSE(f.Enabled(ui::FrameItem::CutSelected));
    EXPECT_FALSE(f.Enabled(ui::FrameItem::Hatching));
    EXPECT_FALSE(f.ButtonEnabled(ui::FrameButton::ZoomBar));

    f.form->CloseAllClick();
    // Gives queued events a turn before the window list is read.
    QApplication::processEvents();
    EXPECT_TRUE(f.form->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(f.ButtonEnabled(ui::FrameButton::Start));
}

TEST(MainForm, AMissingFileShowsItsNameAndOpensNoWindow) {
    Frame f;
    const QString missing = QString::fromStdString((f.dir / "missing.plt").string());
    // The hook checks the offered filter and picks index 2, which the form keeps in
    // config.Live.OpenFilterIndex even though the file turns out missing.
    f.picker.open = [&](const QString&, const QString& filter, int* index) {
        EXPECT_EQ(filter, "HPGL|*.plt|DXF R12|*.dxf|G Code|*.nc");
        *index = 2;
        return missing;
    };
    f.form->Item(ui::FrameItem::Open)->trigger();
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text, missing.toStdString());
    EXPECT_EQ(f.notifier.messages[0].caption, "I cannot open the file : ");
    EXPECT_EQ(f.notifier.messages[0].buttons, Buttons::OkCancel);
    EXPECT_TRUE(f.form->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(f.config.Live.OpenFilterIndex, 2);

    // A bitmap's name typed past the filter of a milling machine: refused, nothing opens.
    f.notifier.messages.clear();
    // `created` stays false only if the bitmap is refused before the program's side is asked for a
    // drawing.
    bool created = false;
    f.commands.createDrawing = [&](int) -> std::unique_ptr<ui::DrawingChild> {
        created = true;
        return nullptr;
    };
    EXPECT_FALSE(f.form->OpenDrawing(f.Write("photo.BMP", "BM")));
    EXPECT_FALSE(created);
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text, "A bitmap can be burnt on a laser machine only");
    EXPECT_EQ(f.notifier.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(f.form->MdiArea()->subWindowList().isEmpty());

    // With Laser set to 1 the third filter entry becomes BMP instead of G Code.
    f.ctx.PlotParams.Laser = 1;  // a laser offers bitmaps in G-code's place
    QString offered;
    f.picker.open = [&](const QString&, const QString& filter, int*) {
        offered = filter;
        return QString();
    };
    f.form->FileOpenItemClick();
    EXPECT_EQ(offered, "HPGL|*.plt|DXF R12|*.dxf|BMP|*.bmp");
}

TEST(MainForm, ViewOptionsAreOneColourModeAndGoIntoTheStateRecord) {
    Frame f;
    // Triggered twice, Sequence still reads checked afterwards, and Layers stays unchecked.
    f.form->Item(ui::FrameItem::Sequence)->trigger();
    f.form->Item(ui::FrameItem::Sequence)->trigger();
    EXPECT_TRUE(f.form->Item(ui::FrameItem::Sequence)->isChecked());
    EXPECT_FALSE(f.form->Item(ui::FrameItem::Layers)->isChecked());
    // After InputPoints is triggered, Kolejnosc stays set and Punktywej clear; SaveGlobal writes
    // both, and the file read back agrees.
    f.form->Item(ui::FrameItem::InputPoints)->trigger();
    EXPECT_TRUE(f.config.Live.Kolejnosc);
    EXPECT_FALSE(f.config.Live.Warstwy);
    EXPECT_FALSE(f.config.Live.Punktywej);
    ASSERT_TRUE(f.config.SaveGlobal());
    GlobalState read;
    ASSERT_EQ(ReadGlobalStateFile(f.dir.path(), &read, nullptr), GlobalFileStatus::Read);
    EXPECT_TRUE(read.Kolejnosc);
    EXPECT_FALSE(read.Punktywej);
}

TEST(MainForm, ZoomButtonsStepTheBarWithinItsRange) {
    Frame f;
    ASSERT_TRUE(f.form->OpenDrawing(f.Write("square.plt", kSquare)));
    // Twelve zoom-in clicks stop at 10, the bar's top, and the drawing follows the bar; at 10 the
    // Simulation button is disabled.
    for (int i = 0; i < 12; ++i) f.form->sbZoomInClick();
    EXPECT_EQ(f.form->tbZoom()->value(), 10);
    EXPECT_EQ(f.form->ActiveDrawing()->Zoom(), 10);
    EXPECT_FALSE(f.ButtonEnabled(ui::FrameButton::Simulation));
    f.form->sbZoomOutClick();
    EXPECT_EQ(f.form->tbZoom()->value(), 9);
    // Zoom to fit brings the drawing back to 1, and Simulation is enabled again.
    f.form->sbZoomToFitClick();
    EXPECT_EQ(f.form->ActiveDrawing()->Zoom(), 1);
    EXPECT_TRUE(f.ButtonEnabled(ui::FrameButton::Simulation));
}

TEST(MainForm, LayersOutsideALayerProjectSaysSo) {
    Frame f;
    ASSERT_TRUE(f.form->OpenDrawing(f.Write("square.plt", kSquare)));
    bool shown = false;
    f.commands.showLayers = [&] { shown = true; };
    // Under the default project type, layers show only the message; once ProjectType is set to
    // choice 1, the same click reaches ShowLayers.
    f.form->mWarstwyClick();
    EXPECT_FALSE(shown);
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text,
              "This option is only available for the multilayer type of project (see Configuration)");
    f.settings.SetChoice(setting::ProjectType, 1);
    f.form->mWarstwyClick();
    EXPECT_TRUE(shown);
}

// The drawing a job command uses stays until the command has ended: its window refuses to close.
TEST(MainForm, TheDrawingOfARunningCommandDoesNotClose) {
    Frame f;
    f.form->show();
    ASSERT_TRUE(f.form->OpenDrawing(f.Write("square.plt", kSquare)));
    // While the program's side refuses, neither closing the sub-window directly nor the Close item
    // removes the drawing; the item reports the busy status instead.
    f.commands.drawingMayClose = false;
    QMdiSubWindow* sub = f.form->MdiArea()->subWindowList().at(0);
    EXPECT_FALSE(sub->close());
    f.form->Item(ui::FrameItem::Close)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f.form->Drawings().size(), 1u);
    ASSERT_FALSE(f.notifier.statuses.empty());
    EXPECT_EQ(f.notifier.statuses.back(), "Machine busy - command not run");
    f.commands.drawingMayClose = true;
    EXPECT_TRUE(sub->close());
    QApplication::processEvents();
    EXPECT_TRUE(f.form->Drawings().empty());
}

TEST(MainForm, CloseIsRefusedWhileAnUnheldJobStreams) {
    Frame f;
    f.form->show();
    // Each refusal leaves StopStream and EndBurn uncalled; only the held state below closes,
    // calling each exactly once.
    CloseState state{JobState::Streaming, true};
    int stops = 0, burnEnds = 0;
    f.commands.closeState = [&] { return state; };
    f.commands.stopStream = [&] { ++stops; };
    f.commands.endBurn = [&] { ++burnEnds; };
    EXPECT_FALSE(f.form->close());
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text, "You cant close programm before end off cating");
    EXPECT_EQ(f.notifier.messages[0].caption, "Uwaga");
    EXPECT_EQ(f.notifier.messages[0].kind, MessageKind::Error);
    state.job = JobState::ParallelTransfer;
    EXPECT_FALSE(f.form->close());
    // A command that waits on the machine: refused with a word, no box inside its wait.
    state.job = JobState::JobCommand;
    EXPECT_FALSE(f.form->close());
    // Two messages after three refusals: the Streaming refusal's box plus one more.
    EXPECT_EQ(f.notifier.messages.size(), 2u);
    EXPECT_EQ(burnEnds, 0);
    state = {JobState::Held, true};  // held: the stream ends, the program closes
    EXPECT_TRUE(f.form->close());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(burnEnds, 1);
}

TEST(AboutBox, ShowsTheMachineReadFreshAndClosesOnAnyKey) {
    test::MachineRig machine;
    machine.env.Lang.Language = kLangEnglish;
    int reads = 0;
    bool answers = true;
    // The read callback counts its calls and fills the machine's data; `answers` decides whether
    // the box treats the read as answered.
    ui::TAboutBox box(machine.ctx, machine.env, [&] {
        ++reads;
        machine.ctx.PlotState.RunMinutes = 125;
        machine.ctx.PlotState.ProductionDate = "20240115";
        machine.ctx.WorkAreaX = 600.4;
        machine.ctx.WorkAreaY = 399.6;
        return answers;
    });
    box.FormActivate();
    // 125 minutes are shown as 2 hours and 5 minutes, and a 600.4 by 399.6 work area as 600x400,
    // each side rounded to the nearest whole number.
    EXPECT_EQ(box.Value("przebieg")->text(), "2 hour  5 min ");
    EXPECT_EQ(box.Value("obszar")->text(), "600x400");
    EXPECT_EQ(box.Value("dataprod")->text(), "2024.01.15");
    EXPECT_EQ(box.Value("Label4")->text(), "Model :");
    EXPECT_FALSE(box.Value("ver")->text().isEmpty());
    answers = false;
    // Escape is sent 20 ms after exec() starts, so the modal loop is running and the key closes
    // the box.
    QTimer::singleShot(20, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
    });
    box.exec();
    // exec() activates the box again and reads a second time; with `answers` now false, those
    // fields show "No data".
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(box.Value("prod")->text(), "No data");
    EXPECT_EQ(box.Value("ilpl")->text(), "No data");
}

int main(int argc, char** argv) {
    // The tests run without a display (also while CTest lists them).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(MainForm, NamesOnTheCommandLineThatAreNoDrawingFilesAreToldAndNothingWaits) {
    Frame f;
    const auto fifo = f.dir / "pipe.dxf";
    // A FIFO with no writer blocks a reader, so the test returning at all shows the name is
    // refused without waiting on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(f.dir / "folder.plt");
    const QString drawing = f.Write("square.plt", kSquare);
    // As the program is started from a desktop entry or a shell: switches, then names.
    const std::vector<std::string> argv = {"vellisk",
                                           "95",
                                           "PL",
                                           fifo.string(),
                                           "/dev/zero",
                                           "touchPanel",
                                           (f.dir / "missing.nc").string(),
                                           (f.dir / "folder.plt").string(),
                                           drawing.toStdString()};
    // The program name and the switches "95", "PL" and "touchPanel" are dropped, leaving the five
    // file names in their order.
    const auto names = DrawingArguments(argv);
    ASSERT_EQ(names.size(), 5u);
    int opened = 0;
    // Only the regular drawing file opens; the FIFO, the device, the missing file and the folder
    // each fail.
    for (const std::string& name : names) opened += f.form->OpenDrawing(QString::fromStdString(name)) ? 1 : 0;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(f.form->MdiArea()->subWindowList().size(), 1);
    // Each name that is no drawing file is told, by name and what it is.
    ASSERT_EQ(f.notifier.messages.size(), 4u);
    // The messages come in the names' order, each naming the file and saying what it is.
    EXPECT_NE(f.notifier.messages[0].text.find(fifo.string() + " is not a regular file (a FIFO)"), std::string::npos);
    EXPECT_NE(f.notifier.messages[1].text.find("/dev/zero is not a regular file (a device)"), std::string::npos);
    EXPECT_NE(f.notifier.messages[2].text.find("missing.nc"), std::string::npos);
    EXPECT_NE(f.notifier.messages[3].text.find("folder.plt is a folder"), std::string::npos);
}
