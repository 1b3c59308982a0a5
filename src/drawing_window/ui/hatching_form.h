#pragma once
// The hatching dialog's window: spacing of the lines (a length in the display unit), their angle
// in degrees, "cut the outline" and "two-way cutting", OK and Cancel. OK hatches the drawing
// through the core; a spacing that is refused keeps the dialog open.
#include <QDialog>

#include "drawing_window/hatching.h"

class QCheckBox;
class QPushButton;

namespace vellisk {
class Project;
struct CutSettings;
class MachineContext;
class Notifier;
}  // namespace vellisk

namespace vellisk::ui {

class TFltEditU;
class TFloatEdit;

class TFormKreski : public QDialog {
    Q_OBJECT
public:
    // `lastChoices` are shown; OK hatches with what the operator chose and keeps it there.
    TFormKreski(Project& project, const CutSettings& settings, const ProgramEnvironment& env, HatchOptions& lastChoices,
                Notifier& notifier, QWidget* parent = nullptr);

    TFltEditU* Odstep() const { return odstep_; }
    TFloatEdit* Kat() const { return kat_; }
    QCheckBox* WytnijObrys() const { return wytnij_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void ButtonOkClick();

    Project& project_;
    const CutSettings& settings_;
    const ProgramEnvironment& env_;
    HatchOptions& lastChoices_;
    Notifier& notifier_;
    TFltEditU* odstep_;
    TFloatEdit* kat_;
    QCheckBox *wytnij_, *dwukierunkowo_;
    QPushButton *ok_, *cancel_;
};

// The hatching command of the active drawing: the dialog (with the choices of its last OK, kept
// in `lastChoices`, one for every drawing window); on OK the drawing is hatched, its tool paths
// are made again and a layer project gets the layer of the hatch lines. True: OK (the window
// repaints).
bool ShowHatchingDialog(Project& project, const Settings& settings, const ProgramEnvironment& env,
                        HatchOptions& lastChoices, Notifier& notifier, QWidget* parent = nullptr);

}  // namespace vellisk::ui
