/*
 * Drives the configuration dialog offscreen with real key, mouse and wheel events, then checks
 * what reaches the Settings object, the start height and the settings file in the program folder.
 * Each test gets a fresh temporary program folder, made current, and a dialog core built over the
 * settings, a recording notifier and the context, environment and start height from the machine
 * rig. A dialog widget is then built over that core. The helpers type into a field's inner line
 * edit and read back its text. The last test covers the number fields without any dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>

#include "machine_link/machine_context.h"
#include "machine_link/machine_params.h"
#include "settings/config_dialog.h"
#include "settings/settings.h"
#include "settings/ui/dlgkonfig.h"
#include "settings/ui/flt_edit.h"
#include "settings/ui/numpad_form.h"
#include "support/machine_rig.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// Types text into a field the way the keyboard does, replacing what it showed.
void Type(QWidget* field, const QString& text) {
    // Selecting all first makes the first character replace the field's whole text. The key events
    // go to the field, not to its line edit, so the field's own key handling is what gets tested.
    field->findChild<QLineEdit*>()->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// This is the text the operator sees, which can differ from the stored value until the field
// commits or the unit changes.
QString Shown(QWidget* field) { return field->findChild<QLineEdit*>()->text(); }

class SettingsDialogTest : public ::testing::Test, public test::MachineRig {
protected:
    // Create is called last, after the program folder, English captions and '.' separator are set
    // above.
    SettingsDialogTest() : here(dir.path()) {
        env.ProgramDir = dir.path();
        env.Lang.Language = kLangEnglish;
        core.DecimalSeparator = '.';
        core.Create();
    }
    // Declared before `here`, which is initialised from its path; `settings` and `notifier`
    // likewise come before `core`, which is built over them.
    test::TempDir dir;
    test::CurrentFolder here;
    Settings settings;
    test::RecordingNotifier notifier;
    ConfigDialog core{settings, ctx, env, startHeight, notifier};
};

}  // namespace

TEST_F(SettingsDialogTest, LengthTypedInInchesIsStoredInMillimetresOnOk) {
    ui::TDlgkonfig dlg(core);
    dlg.show();
    EXPECT_EQ(dlg.Pages()->tabText(0), "Import");
    EXPECT_EQ(dlg.findChild<QLabel*>("lSrednicaFreza")->text(), "&Fraise diameter");
    // The unit choice is written to the settings as soon as the radio button is clicked, before
    // OK, and the unit labels change to [in].
    dlg.findChild<QRadioButton*>("rgJm_1")->click();
    EXPECT_EQ(settings.Choice(setting::DisplayUnit), 1);
    EXPECT_EQ(dlg.findChild<QLabel*>("usrednica")->text(), "[in]");
    auto* edit = dlg.Edit("srednica");
    ASSERT_NE(edit, nullptr);
    const char sep = edit->DecimalSeparator();
    const QString point(QChar::fromLatin1(sep));
    // 3 mm / 25.4 = 0.118110… in, so only the leading digits are compared.
    EXPECT_TRUE(Shown(edit).startsWith("0" + point + "118110")) << Shown(edit).toStdString();  // 3 mm
    Type(edit, "0" + point + "5");
    EXPECT_EQ(Shown(edit), "0" + point + "5");
    // After OK, 0.5 in becomes 12.7 mm and 1 in becomes 25.4 mm.
    Type(dlg.Edit("grubosc"), "1");
    // Button1 is OK: it closes the dialog, converts the inch values back to millimetres and writes
    // Settings.vks.
    dlg.findChild<QPushButton*>("Button1")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_DOUBLE_EQ(settings.Number(setting::ToolDiameter), 12.7);
    EXPECT_DOUBLE_EQ(settings.Number(setting::MaterialThickness), 25.4);
    EXPECT_EQ(settings.Number(setting::AboveMaterial), 5);  // shown rounded in inches, never re-read
    // The start height is recomputed on OK from the stored values.
    EXPECT_DOUBLE_EQ(startHeight.Z(), 0.5 + 25.4 + 5);
    const std::string file = test::ReadFileBytes(dir / "Settings.vks");
    EXPECT_NE(file.find("srednica := 12.7\r\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, CancelLeavesTheSettingsUnchanged) {
    ui::TDlgkonfig dlg(core);
    dlg.show();
    Type(dlg.Edit("Glebokosc"), "7");
    // The checkbox changes the flag at once, so Cancel must undo changes that are already live as
    // well as those only typed.
    dlg.findChild<QCheckBox*>("negatyw")->click();
    EXPECT_TRUE(settings.Flag(setting::CutNegative));
    dlg.findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(settings.Number(setting::MillingDepth), 1.5);
    EXPECT_FALSE(settings.Flag(setting::CutNegative));
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("negatyw")->isChecked());
}

TEST_F(SettingsDialogTest, LayoutFollowsTheMachine) {
    // The machine is set before the dialog is built, because the tabs, captions and field enabling
    // are chosen from it when it is built.
    ctx.PlotParams = ModelParamSets()[20];  // a laser
    ui::TDlgkonfig dlg(core);
    dlg.show();
    auto* pages = dlg.Pages();
    EXPECT_EQ(pages->tabText(3), "Cutting");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dlg.Control("wiercenie"))));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dlg.Control("TabSheetBMP"))));
    EXPECT_EQ(dlg.findChild<QCheckBox*>("doOutline")->text(), "Allow the &diameter of the laser beam");
    // Project type 1 disables the work speed field and explains this in its label's tooltip, and
    // type 0 enables the field again.
    dlg.findChild<QRadioButton*>("ProjektType_1")->click();
    EXPECT_FALSE(dlg.Edit("WorkSpeed")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QLabel*>("lWorkSpeed")->toolTip().isEmpty());
    dlg.findChild<QRadioButton*>("ProjektType_0")->click();
    EXPECT_TRUE(dlg.Edit("WorkSpeed")->isEnabled());
}

TEST_F(SettingsDialogTest, KeypadEntersAValueIntoAField) {
    ui::TDlgkonfig dlg(core);
    dlg.show();
    auto* edit = dlg.Edit("nadmat");
    // This is queued before the double-click that opens the shared keypad, so it runs inside the
    // keypad's own loop while the keypad is open. sendEvent returns only after OK closes it.
    QTimer::singleShot(0, [] {
        auto* pad = ui::TNumPadForm::Shared();
        for (const char* key : {"Button1", "Button2", "Buttonp", "Button5", "ButtonMinus", "ButtonMinus"})
            pad->Key(key)->click();
        EXPECT_EQ(pad->windowTitle(), pad->Text());
        pad->Key("ButtonCE")->click();
        pad->Key("Button7")->click();
        pad->Key("ButtonOK")->click();
    });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &dbl);
    // "-12.7" typed, limited to the field's range 0..120
    EXPECT_EQ(settings.Number(setting::AboveMaterial), 0);
    // With the range now -40..120, the 12.5 entered next is stored unchanged.
    settings.SetRange(setting::AboveMaterial, -40, 120);
    QTimer::singleShot(0, [] {
        auto* pad = ui::TNumPadForm::Shared();
        for (const char* key : {"Button1", "Button2", "Buttonp", "Button5", "ButtonOK"}) pad->Key(key)->click();
    });
    QApplication::sendEvent(edit, &dbl);
    EXPECT_EQ(settings.Number(setting::AboveMaterial), 12.5);
}

TEST_F(SettingsDialogTest, LengthFieldsKeepTheirDecimalsUntilTheUnitIsSwitched) {
    ui::TDlgkonfig dlg(core);
    dlg.show();
    auto* thickness = dlg.Edit("grubosc");
    auto* diameter = dlg.Edit("srednica");
    const QString point(QChar::fromLatin1(thickness->DecimalSeparator()));
    // The thickness field shows its own two decimals, and the diameter shows no trailing zeros.
    EXPECT_EQ(Shown(thickness), "10" + point + "00");
    // shown again, cancelled and shown once more: still the field's own two decimals
    dlg.findChild<QPushButton*>("cancel")->click();
    dlg.show();
    EXPECT_EQ(Shown(thickness), "10" + point + "00");
    EXPECT_EQ(Shown(diameter), "3");

    // After switching to inches the thickness 10 mm shows as 0.394 and the diameter as 3 / 25.4
    // with 15 significant digits.
    dlg.findChild<QRadioButton*>("rgJm_1")->click();
    EXPECT_EQ(Shown(thickness), "0" + point + "394");
    EXPECT_EQ(Shown(diameter), "0" + point + "118110236220472");  // 15 significant digits
    // Back in millimetres the thickness keeps the three decimals it gained, while the stored
    // diameter stays exactly 3 with no drift from the two conversions.
    dlg.findChild<QRadioButton*>("rgJm_0")->click();
    EXPECT_EQ(Shown(thickness), "10" + point + "000");
    EXPECT_EQ(Shown(diameter), "3");
    EXPECT_EQ(settings.Number(setting::ToolDiameter), 3);
}

TEST(NumberFields, StepWheelAndCharacters) {
    ui::TFltEditU f;
    f.SetDecimalSeparator('.');
    f.SetValue(57);
    // One step adds 1 in the shown unit. With the unit set to inches (1), a step adds 1 in, so
    // 50.8 mm becomes 53.34 mm.
    f.stepBy(1);
    EXPECT_EQ(f.Value(), 58);
    f.SetUnit(1);
    f.SetValue(50.8);  // 2 in
    f.stepBy(1);
    EXPECT_DOUBLE_EQ(f.Value(), 50.8 + 2.54);
    f.SetUnit(0);
    f.SetValue(0);
    // One wheel notch toward the user (-120) moves 0 to 0.1.
    QWheelEvent towardsUser(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &towardsUser);
    EXPECT_DOUBLE_EQ(f.Value(), 0.1);
    // The letter is refused. The typed "1" becomes the value only on Commit.
    Type(&f, "1a");
    EXPECT_EQ(Shown(&f), "1");
    f.Commit();
    EXPECT_EQ(f.Value(), 1);
    // an emptied field takes the minimum
    f.SetMinValue(2);
    f.SetMaxValue(10);
    f.findChild<QLineEdit*>()->selectAll();
    QKeyEvent bs(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    QApplication::sendEvent(&f, &bs);
    EXPECT_EQ(Shown(&f), "");
    f.Commit();
    EXPECT_EQ(f.Value(), 2);

    ui::TFloatEdit scale;
    // With a zero increment a step leaves the value unchanged.
    scale.SetIncrement(0);
    scale.SetValue(100);
    scale.stepBy(1);
    EXPECT_EQ(scale.Value(), 100);
}
