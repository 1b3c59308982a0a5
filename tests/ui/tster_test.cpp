// The control panel's window offscreen, over the panel and the simulated controller behind the
// in-process USB device: real key and mouse events give the machine's bytes, the touch layout,
// and the images of "Ikony/".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

#include "machine_link/commands.h"
#include "machine_operation/panel_rig.h"
#include "machine_operation/touch_layout.h"
#include "machine_operation/ui/tster.h"
#include "model/numeric.h"
#include "support/session_states.h"
#include "ui/window_input.h"

using namespace vellisk;
using namespace vellisk::test;

namespace {

// Sends a key event straight to a widget, so the test picks which widget has the key.
void Key(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         bool autoRepeat = false) {
    QKeyEvent e(type, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(to, &e);
}

// Presses or releases at the widget's centre. `held` lets the test add a second button held down.
void Mouse(QWidget* to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(to->width() / 2.0, to->height() / 2.0);
    QMouseEvent e(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

// The bytes of a right jog: direction 1 and a distance of 60000 × StepsX, rounded half to even;
// with StepsX 10 that is 600000.
std::string Right(const MachineContext& ctx) {
    return EncodeMoveCommand(1, static_cast<std::int32_t>(RoundHalfEven(60000 * ctx.PlotParams.StepsX)), 0, 0).Bytes;
}

// Keys go to the speed scroll bar, which has focus, yet the panel still turns them into machine
// commands and the bar does not scroll.
TEST(Tster, KeysReachTheMachineWhereverTheFocusIs) {
    PanelRig rig(PanelLink::Usb, "NKV");
    rig.panel->FormActivate();
    ui::Tster form(*rig.panel, rig.env);
    form.show();
    QScrollBar* bar = form.SpeedBar();
    const int barAt = bar->value();
    std::size_t from = rig.LogSize();

    // A held arrow key: one jog; its auto-repeat pairs nothing; its release one stop.
    Key(bar, QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 3; ++i) {
        Key(bar, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, true);
        Key(bar, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    }
    Key(bar, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{Right(rig.ctx), "Y"}));
    EXPECT_EQ(bar->value(), barAt) << "the focused bar did not move with the key";

    // Keypad 5 with NumLock on.
    from = rig.LogSize();
    Key(&form, QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    Key(&form, QEvent::KeyRelease, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"Y"}));

    // Keypad 0 (Insert with NumLock off): the spindle.
    from = rig.LogSize();
    // The keypad modifier with Insert is sent to the Home button. It reaches the panel as keypad 0
    // and sends the spindle bytes.
    Key(form.Button(PanelControl::Home), QEvent::KeyPress, Qt::Key_Insert, Qt::KeypadModifier);
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{B({'R', 1, 2})}));
}

TEST(Tster, MouseOnTheJogButtonsAndStop) {
    PanelRig rig(PanelLink::Usb, "NKV");
    rig.panel->FormActivate();
    ui::Tster form(*rig.panel, rig.env);
    form.show();
    QAbstractButton* kr = form.Button(PanelControl::JogRight);
    // The press and release helpers act on the form's window, so the form must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::size_t from = rig.LogSize();
    PressAt(kr);
    ReleaseAt(kr);
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{Right(rig.ctx), "Y"}));

    // With the right button held as well nothing starts.
    from = rig.LogSize();
    // A left press with the right button also held sends nothing.
    Mouse(form.Button(PanelControl::JogLeft), QEvent::MouseButtonPress, Qt::LeftButton,
          Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(rig.Sent(from).empty());

    // STOP: "Y" on the press; the click has the next refresh ask job control for a hold.
    from = rig.LogSize();
    ClickAt(form.Button(PanelControl::Stop));
    EXPECT_EQ(rig.Sent(from), (std::vector<std::string>{"Y"}));
    // The refresh after STOP sees a running job and asks job control for the hold, logged as
    // "hold@0".
    rig.model.statusByte = sim::kStRunning;
    form.OnTimer();
    EXPECT_EQ(rig.jobs.calls, (std::vector<std::string>{"hold@0"}));
}

TEST(Tster, TimerCaptionsAndEnabling) {
    PanelRig rig(PanelLink::Usb, "NKV");
    ui::Tster form(*rig.panel, rig.env);
    rig.panel->FormActivate();
    // The form shows the panel's timer: activation starts it at the normal interval and StopTimer
    // stops it.
    EXPECT_TRUE(form.Timer()->isActive());
    EXPECT_EQ(form.Timer()->interval(), ControlPanel::kIntervalNormal);
    EXPECT_EQ(form.windowTitle(), "Manual control - connected [USB]");
    EXPECT_EQ(form.Button(PanelControl::Home)->text(), "&Home");
    EXPECT_EQ(form.Box(PanelText::MachineBox)->title(), "Machine coordinates [mm]");
    // While a job runs the jog buttons are disabled, but the speed bar stays usable.
    rig.model.statusByte = sim::kStRunning;
    form.OnTimer();
    EXPECT_FALSE(form.Button(PanelControl::JogUp)->isEnabled());
    EXPECT_TRUE(form.SpeedBar()->isEnabled());
    rig.panel->StopTimer();
    EXPECT_FALSE(form.Timer()->isActive());
}

TEST(Tster, NormalLayoutHasTheZColumnRightOfTheJogButtons) {
    PanelRig rig(PanelLink::Usb, "NKV");
    ui::Tster form(*rig.panel, rig.env);
    // The bevel is 256×196 at (8, 224). The 54-px buttons sit on a 60-px pitch at offsets 8, 68
    // and 128, and the Z column is at 196, 14 px past the grid's right edge at 182.
    EXPECT_EQ(form.Bevel()->geometry(), QRect(8, 224, 256, 196));
    EXPECT_EQ(form.Button(PanelControl::JogUpLeft)->geometry(), QRect(8 + 8, 224 + 8, 54, 54));
    EXPECT_EQ(form.Button(PanelControl::Stop)->geometry(), QRect(8 + 68, 224 + 68, 54, 54));
    EXPECT_EQ(form.Button(PanelControl::JogDownRight)->geometry(), QRect(8 + 128, 224 + 128, 54, 54));
    EXPECT_EQ(form.Button(PanelControl::ToolUp)->geometry(), QRect(8 + 196, 224 + 8, 54, 54));
    EXPECT_EQ(form.Button(PanelControl::Spindle)->geometry(), QRect(8 + 196, 224 + 128, 54, 54));
}

TEST(Tster, TouchLayoutAndItsImages) {
    PanelRig rig(PanelLink::Usb, "NKV");
    TempDir dir;
    rig.env.ProgramDir = dir.path();
    {
        // The third argument selects the touch layout. Its bevel top is 679 − 10 − 22 − 20 − 300 =
        // 327, and its buttons are 70 px.
        ui::Tster form(*rig.panel, rig.env, true);
        EXPECT_FALSE(form.TouchIconsLoaded()) << "no Ikony folder: the plain buttons stay";
        EXPECT_EQ(form.Button(PanelControl::Stop)->text(), "STOP");
        const QRect bevel = form.Bevel()->geometry();
        EXPECT_EQ(form.size(), QSize(628, 679));
        EXPECT_EQ(bevel, QRect(10, 679 - 10 - 22 - 20 - 300, 400, 300));
        EXPECT_EQ(form.Button(PanelControl::JogUp)->geometry(), QRect(bevel.left() + 222, bevel.top() + 16, 70, 70));
        EXPECT_EQ(form.Button(PanelControl::Spindle)->geometry(), QRect(bevel.left() + 10, bevel.top() + 216, 70, 70));
        EXPECT_EQ(form.Button(PanelControl::Close)->geometry().bottom() + 1, bevel.bottom() + 1);
        EXPECT_EQ(form.Button(PanelControl::Home)->geometry().left(), bevel.left() + 400 + 30);
        EXPECT_EQ(form.SpeedBar()->height(), 45);
        // A machine without laser (known once the panel is activated): no pulse field, a
        // shorter form and the bevel 10 above its bottom.
        rig.panel->FormActivate();
        EXPECT_EQ(form.size(), QSize(628, 669 - 22));
        EXPECT_EQ(form.Bevel()->geometry().bottom() + 1, 669 - 22 - 10);
    }
    std::filesystem::create_directories(dir / "Ikony");
    QImage img(66, 66, QImage::Format_RGB32);
    img.fill(Qt::red);
    const auto& files = TouchIconFiles();
    // Every image but the last is saved, to show that the icons are used only when all of them
    // load.
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        ASSERT_TRUE(img.save(QString::fromStdString((dir / "Ikony" / files[i].second).string()), "BMP"));
    {
        ui::Tster form(*rig.panel, rig.env, true);
        EXPECT_FALSE(form.TouchIconsLoaded()) << "one image missing: none is used";
    }
    // With the last image present the icons replace the button captions, so STOP shows no text.
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "Ikony" / files.back().second).string()), "BMP"));
    ui::Tster form(*rig.panel, rig.env, true);
    EXPECT_TRUE(form.TouchIconsLoaded());
    EXPECT_TRUE(form.Button(PanelControl::Stop)->text().isEmpty());
    EXPECT_FALSE(form.Button(PanelControl::JogUp)->icon().isNull());
}

TEST(Tster, VirtualKeys) {
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_PageUp, Qt::KeypadModifier), 33);
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_7, Qt::KeypadModifier), 103);
    // A digit without the keypad modifier maps to 0, so only keypad keys get a code.
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_7, Qt::NoModifier), 0);
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_Plus, Qt::KeypadModifier), 107);
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_Minus, Qt::KeypadModifier), 109);
    EXPECT_EQ(ui::Tster::VirtualKey(Qt::Key_Control, Qt::ControlModifier), 17);
}

}  // namespace

namespace {

// Every control of the panel is enabled exactly when the session takes its request, in every
// state of the session (the controller idle).
TEST(Tster, EveryControlIsEnabledAsTheSessionAnswersItsRequest) {
    PanelRig rig(PanelLink::Usb, "NKV");
    rig.panel->FormActivate();
    ui::Tster form(*rig.panel, rig.env);
    form.show();
    using R = JobRequest;
    // Each control's object name paired with the session request it needs.
    const std::pair<const char*, R> controls[] = {
        {"kul", R::PanelAction},         {"ku", R::PanelAction},
        {"kur", R::PanelAction},         {"kl", R::PanelAction},
        {"kr", R::PanelAction},          {"kdl", R::PanelAction},
        {"kd", R::PanelAction},          {"kdr", R::PanelAction},
        {"kzu", R::PanelAction},         {"kzd", R::PanelAction},
        {"k_zalwyl", R::PanelAction},    {"bazuj", R::PanelAction},
        {"setbaza", R::SetZero},         {"btnPrzesun", R::PanelDialog},
        {"pomiar", R::PanelDialog},      {"ButtonWyjscia", R::PanelDialog},
        {"Szybkosc", R::PanelAction},    {"moc", R::PanelAction},
        {"CzasImpulsu", R::PanelAction},
    };
    // For each job state: the session is brought to that state, one tick refreshes the enabling,
    // and each control must be enabled exactly when the session allows its request.
    test::SessionInState in(rig.panel->Session());
    for (int i = 0; i < kJobStateCount; ++i) {
        const auto state = static_cast<JobState>(i);
        in.Reach(state);
        ASSERT_EQ(rig.panel->Session().State(), state);
        rig.panel->Tick();
        for (const auto& [name, request] : controls) {
            SCOPED_TRACE(testing::Message() << "state " << i << ", " << name);
            const QWidget* w = form.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->isEnabled(), rig.panel->Session().Allows(request));
        }
    }
    // Ends with the session back in Idle.
    in.Reach(JobState::Idle);
}

}  // namespace
