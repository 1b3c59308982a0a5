/*
 * Builds the modal hatching dialog and runs the hatching command around it. The constructor fills
 * the spacing and angle editors and the two check boxes from the last kept choices. OK gathers the
 * widgets' values and hands them to HatchWithChoices under a busy cursor, and closes the dialog
 * only when that call returns true. ShowHatchingDialog reads the cut settings once, runs the
 * dialog, and after an accept calls AfterHatching with those same settings.
 */
#include "drawing_window/ui/hatching_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "drawing_window/project.h"
#include "machine_link/machine_context.h"
#include "model/program_environment.h"
#include "platform/notifier.h"
#include "model/length_unit.h"
#include "settings/ui/flt_edit.h"
#include "model/ui/qt_text.h"

namespace vellisk::ui {

TFormKreski::TFormKreski(Project& project, const CutSettings& settings, const ProgramEnvironment& env,
                         HatchOptions& lastChoices, Notifier& notifier, QWidget* parent)
    : QDialog(parent),
      project_(project),
      settings_(settings),
      env_(env),
      lastChoices_(lastChoices),
      notifier_(notifier) {
    // A read-only alias used only to fill the widgets; only HatchWithChoices gets lastChoices to
    // write to.
    const HatchOptions& options = lastChoices;
    setObjectName("FormKreski");
    setModal(true);
    setWindowTitle(Q(env.Text(TextId::HatchCaption)));
    odstep_ = new TFltEditU(this);
    odstep_->setObjectName("Odstep");
    // The editor works in the environment's length unit, while the stored spacing is SpacingMm.
    odstep_->SetUnit(env.LengthUnit);
    odstep_->SetMinValue(0);
    odstep_->SetMaxValue(100);
    odstep_->SetIncrement(0.1);
    odstep_->LiniowyInkrement = true;
    odstep_->SetValue(options.SpacingMm);
    kat_ = new TFloatEdit(this);
    kat_->setObjectName("Kat");
    // The angle may be given from -360 to 360 degrees in steps of 0.1.
    kat_->SetMinValue(-360);
    kat_->SetMaxValue(360);
    kat_->SetIncrement(0.1);
    kat_->SetValue(options.AngleDeg);
    wytnij_ = new QCheckBox(Q(env.Text(TextId::HatchCutOutline)), this);
    wytnij_->setObjectName("WytnijObrys");
    wytnij_->setChecked(options.CutOutline);
    dwukierunkowo_ = new QCheckBox(Q(env.Text(TextId::HatchTwoWay)), this);
    dwukierunkowo_->setObjectName("kreskiDwukierunkowo");
    dwukierunkowo_->setChecked(options.TwoWay);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("ButtonOk");
    // Enter in any editor presses OK.
    ok_->setDefault(true);
    cancel_ = new QPushButton(Q(env.Text(TextId::CfgCancel)), this);
    cancel_->setObjectName("ButtonCancel");
    // Keeps Cancel from becoming the default button when it gets focus, so Enter still means OK.
    cancel_->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Q(env.Text(TextId::HatchSpacing)), this), 0, 0);
    grid->addWidget(odstep_, 0, 1);
    grid->addWidget(new QLabel(Q("[" + UnitName(env.LengthUnit) + "]"), this), 0, 2);
    grid->addWidget(new QLabel(Q(env.Text(TextId::HatchAngle)), this), 1, 0);
    grid->addWidget(kat_, 1, 1);
    grid->addWidget(new QLabel(Q(env.Text(TextId::HatchAngleUnit)), this), 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(wytnij_);
    main->addWidget(dwukierunkowo_);
    main->addLayout(buttons);

    // Only OK goes through ButtonOkClick, which can keep the dialog open; Cancel rejects at once.
    connect(ok_, &QPushButton::clicked, this, &TFormKreski::ButtonOkClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormKreski::ButtonOkClick() {
    HatchOptions chosen;
    chosen.SpacingMm = odstep_->Value();
    chosen.AngleDeg = kat_->Value();
    chosen.CutOutline = wytnij_->isChecked();
    chosen.TwoWay = dwukierunkowo_->isChecked();
    // Stays false unless the lambda runs to its end and HatchWithChoices returns true.
    bool done = false;
    {
        // The busy cursor's scope closes before the focus change or accept, so the cursor is back
        // before the dialog reacts.
        BusyCursor busy(notifier_);
        RunReported(notifier_,
                    [&] { done = HatchWithChoices(project_, settings_, env_, lastChoices_, notifier_, chosen); });
    }
    if (!done) {
        // The spacing editor gets the focus back so the operator can correct it.
        odstep_->setFocus();
        return;
    }
    accept();
}

bool ShowHatchingDialog(Project& project, const Settings& settings, const ProgramEnvironment& env,
                        HatchOptions& lastChoices, Notifier& notifier, QWidget* parent) {
    // The settings are read once for the hatching and the tool paths after it (the dialog is
    // modal: they cannot change meanwhile).
    const CutSettings cut = CutSettingsOf(settings);
    // The dialog keeps a reference to `cut`, which outlives it here.
    TFormKreski form(project, cut, env, lastChoices, notifier, parent);
    // Cancel returns false without AfterHatching, so nothing after the dialog runs.
    if (form.exec() != QDialog::Accepted) return false;
    BusyCursor busy(notifier);
    RunReported(notifier, [&] { AfterHatching(project, cut); });
    return true;
}

}  // namespace vellisk::ui
