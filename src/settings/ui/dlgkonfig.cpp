/*
 * Builds the configuration window in code and keeps it in step with the Settings object that the
 * ConfigDialog serves. Build creates every sheet, check box, radio group and number edit, names
 * each after its setting's file key and records it in per-kind maps. Captions then fills in the
 * language texts, choosing laser captions when the machine context says laser. Each control writes
 * into the settings, and a settings listener sends RefreshSetting back through the Qt event loop,
 * so a change from any source is shown. OK commits typed values and calls the core's Ok, Cancel
 * discards them and calls its Cancel, and Save, Load and the IP button hand their work to the
 * core.
 */
#include "settings/ui/dlgkonfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "machine_link/machine_context.h"
#include "model/lang_texts.h"
#include "model/program_environment.h"
#include "settings/config_dialog.h"
#include "settings/settings.h"
#include "settings/settings_by_name.h"
#include "settings/ui/flt_edit.h"

namespace vellisk::ui {

namespace {

// A check box that the operator can only check or uncheck (a greyed state read from a file is
// shown, and the next click checks it).
class TwoStateCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Overriding the step keeps a click from ever landing on PartiallyChecked: checked goes to
    // unchecked, and unchecked or grey goes to checked.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// The field table: every check box, number edit and radio group by its setting's key, with its
// captions (for milling, and for a laser where it differs).
struct CheckCaption {
    // text is the milling caption and laserText the one used when PlotParams.Laser is non-zero;
    // only the diameter allowance entry gives two different ids.
    FlagKey key;
    TextId text;
    TextId laserText;
};

// The same pairing for the label in front of a number edit. Captions indexes labels_ by key.file,
// so every key here needs a row made by Build's number helper.
struct NumberCaption {
    NumberKey key;
    TextId text;
    TextId laserText;
};

// Captions looks each entry up in checks_ by its file key, so every flag listed here must be
// created in Build; a box created but not listed keeps no caption.
const CheckCaption kChecks[] = {
    {setting::ConnectNodes, TextId::CfgAutoAdd, TextId::CfgAutoAdd},
    {setting::RemoveOverlaps, TextId::CfgAutoRemove, TextId::CfgAutoRemove},
    {setting::AutoDirection, TextId::CfgAutoDirection, TextId::CfgAutoDirection},
    {setting::AutoOrder, TextId::CfgAutoSequence, TextId::CfgAutoSequence},
    {setting::CrossMeansPoint, TextId::CfgCrossToPoint, TextId::CfgCrossToPoint},
    {setting::CutNegative, TextId::CfgNegative, TextId::CfgNegative},
    {setting::SkipFrame, TextId::CfgSkipFrame, TextId::CfgSkipFrame},
    {setting::EngraveAtHeights, TextId::CfgEngrave3d, TextId::CfgEngrave3d},
    {setting::AllInOneFigure, TextId::CfgAllInOne, TextId::CfgAllInOne},
    {setting::Polishing, TextId::CfgPolishing, TextId::CfgPolishing},
    {setting::AllowForDiameter, TextId::CfgOutline, TextId::CfgOutlineLaser},
    {setting::Smoothing, TextId::CfgSmoothing, TextId::CfgSmoothing},
    {setting::LaserSoftStart, TextId::CfgSoftStart, TextId::CfgSoftStart},
    {setting::FlyingStart, TextId::CfgEarlyStart, TextId::CfgEarlyStart},
    {setting::EthernetConnection, TextId::CfgEthernet, TextId::CfgEthernet},
    {setting::OilWhileCutting, TextId::CfgOilCutting, TextId::CfgOilCutting},
    {setting::OilWhileTravelling, TextId::CfgOilTravel, TextId::CfgOilTravel},
    {setting::OilWhileDrilling, TextId::CfgOilDrilling, TextId::CfgOilDrilling},
    {setting::OilBeforeDrilling, TextId::CfgOilBeforeDrill, TextId::CfgOilBeforeDrill},
    {setting::KeepProportions, TextId::CfgProportional, TextId::CfgProportional},
    {setting::BurnOneWay, TextId::CfgOneWay, TextId::CfgOneWay},
};

// Only the tool diameter and the work power switch caption for a laser. The controller-IP edits
// have no label and are not listed.
const NumberCaption kLabels[] = {
    {setting::Scale, TextId::CfgScale, TextId::CfgScale},
    {setting::DepthMultiplier, TextId::CfgDepthMultiply, TextId::CfgDepthMultiply},
    {setting::ToolDiameter, TextId::CfgFraiseDiameter, TextId::CfgBeamDiameter},
    {setting::MaterialThickness, TextId::CfgThickness, TextId::CfgThickness},
    {setting::MillingDepth, TextId::CfgMillingDepth, TextId::CfgMillingDepth},
    {setting::SpiralPitch, TextId::CfgSpiralSlip, TextId::CfgSpiralSlip},
    {setting::AboveTable, TextId::CfgGroundwork, TextId::CfgGroundwork},
    {setting::WorkSpeed, TextId::CfgWorkSpeed, TextId::CfgWorkSpeed},
    {setting::AboveMaterial, TextId::CfgAboveMaterial, TextId::CfgAboveMaterial},
    {setting::SpinUpTime, TextId::CfgSpinUpTime, TextId::CfgSpinUpTime},
    {setting::WorkPower, TextId::CfgSpindleRotations, TextId::CfgLaserPower},
    {setting::PolishThickness, TextId::CfgPolishThickness, TextId::CfgPolishThickness},
    {setting::PolishSpeed, TextId::CfgPolishSpeed, TextId::CfgPolishSpeed},
    {setting::PolishStart, TextId::CfgPolishStart, TextId::CfgPolishStart},
    {setting::PolishPower, TextId::CfgSpindleRotations, TextId::CfgSpindleRotations},
    {setting::TravelSpeed, TextId::CfgTravelSpeed, TextId::CfgTravelSpeed},
    {setting::DrillFeed, TextId::CfgDrillForward, TextId::CfgDrillForward},
    {setting::DrillRetract, TextId::CfgDrillBack, TextId::CfgDrillBack},
    {setting::DrillPeck, TextId::CfgDrillSlip, TextId::CfgDrillSlip},
    {setting::PlateThickness, TextId::CfgPlateThickness, TextId::CfgPlateThickness},
    {setting::LaserIdlePower, TextId::CfgIdlePower, TextId::CfgIdlePower},
    {setting::LaserPulseTime, TextId::CfgImpulseTime, TextId::CfgImpulseTime},
    {setting::PictureWidth, TextId::CfgPictureWidth, TextId::CfgPictureWidth},
    {setting::PictureHeight, TextId::CfgPictureHeight, TextId::CfgPictureHeight},
    {setting::BurnPitch, TextId::CfgBurningStep, TextId::CfgBurningStep},
    {setting::PowerForWhite, TextId::CfgPowerOfWhite, TextId::CfgPowerOfWhite},
    {setting::PowerForBlack, TextId::CfgPowerOfBlack, TextId::CfgPowerOfBlack},
};

// items holds one caption per button id, in id order. Build makes buttons 0 through the
// definition's maximum, so the list must be at least that long unless it is empty.
struct RadioCaption {
    ChoiceKey key;
    TextId title;
    std::vector<TextId> items;
};

// Built once, on first use, and shared by every dialog after that.
const std::vector<RadioCaption>& Radios() {
    static const std::vector<RadioCaption> r = {
        {setting::ProjectType, TextId::CfgProjectType, {TextId::CfgSingleLayer, TextId::CfgMultilayer}},
        {setting::FigureOrder,
         TextId::CfgObjectInObject,
         {TextId::CfgKeepSequence, TextId::CfgInternalFirst, TextId::CfgExternalFirst}},
        {setting::GlobalOrder,
         TextId::CfgCuttingImprovement,
         {TextId::CfgKeepProjectSequence, TextId::CfgMiddleToOutside, TextId::CfgOutsideToMiddle, TextId::CfgFromRight,
          TextId::CfgFromLeft, TextId::CfgMixedRightLeft}},
        {setting::OuterDirection,
         TextId::CfgExternalObjects,
         {TextId::CfgKeepDirection, TextId::CfgToRight, TextId::CfgToLeft}},
        {setting::InnerDirection, TextId::CfgInternalObjects, {TextId::CfgLikeExternal, TextId::CfgOppositeToExternal}},
        {setting::PlatePosition,
         TextId::CfgPlatePosition,
         {TextId::CfgOnTable, TextId::CfgOnGroundwork, TextId::CfgOnMaterial}},
        {setting::DisplayUnit, TextId::CfgUnit, {}},  // items "mm", "inch", "feet" in every language
    };
    return r;
}

// The label of the tool diameter keeps its own name: other windows quote its caption.
QString LabelName(const std::string& name) {
    if (name == setting::ToolDiameter.file) return "lSrednicaFreza";
    // Other labels are "l" plus the file key, so a key "x" gets "lx", in the same way as the "u"
    // prefix of the unit labels.
    return QString::fromStdString("l" + name);
}

}  // namespace

// Build must come before Captions and the refreshes, because they find controls through the maps
// it fills. The listener is registered last, once every map RefreshSetting reads is filled.
TDlgkonfig::TDlgkonfig(ConfigDialog& core, QWidget* parent) : QDialog(parent), core_(core) {
    setObjectName("Dlgkonfig");
    setModal(true);
    Build();
    Captions();
    // A zero LengthUnit skips the switch, so the edits keep the unit they were created with.
    if (core_.environment().LengthUnit != 0) ApplyUnit();
    RefreshAll();
    ApplyControlStates();
    listener_ = core_.settings().AddListener([this](const std::string& name) {
        // AutoConnection runs RefreshSetting at once when the settings change on the dialog's
        // thread and queues it otherwise, so widgets are touched only on their own thread. name is
        // captured by value because a queued call outlives the callback's argument.
        QMetaObject::invokeMethod(
            this, [this, name] { RefreshSetting(name); }, Qt::AutoConnection);
    });
}

// Removes the listener by the id AddListener returned, so the settings stop calling into this
// dialog once it is gone.
TDlgkonfig::~TDlgkonfig() { core_.settings().RemoveListener(listener_); }

// Looked up on every call, so rerunning Captions picks up whatever the environment returns at that
// time.
QString TDlgkonfig::T(TextId id) const { return QString::fromStdString(core_.environment().Text(id)); }

// The dialog answers to its own object name. Any other name is searched among all descendants and
// gives the first match, so control names need to be unique.
QWidget* TDlgkonfig::Control(const QString& name) const {
    if (objectName() == name) return const_cast<TDlgkonfig*>(this);
    return findChild<QWidget*>(name);
}

// nullptr for any name that is not a number edit, including the names of check boxes and radio
// groups.
NumberEditBase* TDlgkonfig::Edit(const std::string& name) const {
    auto it = edits_.find(name);
    return it == edits_.end() ? nullptr : it->second;
}

// Object names set here are the keys that Captions, ApplyControlStates, Control and Edit look for,
// so renaming a widget here means renaming it there too.
void TDlgkonfig::Build() {
    Settings& s = core_.settings();
    auto* top = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    // Every sheet's tab in sight: the dialog is as wide as its row of tabs.
    pages_->setUsesScrollButtons(false);
    top->addWidget(pages_);

    // A page's tab shows its object name until Captions replaces it; the page's vertical layout is
    // returned for filling.
    const auto page = [&](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        pages_->addTab(w, name);
        auto* l = new QVBoxLayout(w);
        return l;
    };
    const auto group = [&](QVBoxLayout* into, const char* name) {
        auto* g = new QGroupBox;
        g->setObjectName(name);
        into->addWidget(g);
        return new QVBoxLayout(g);
    };
    // A click writes the box's new state. Because nextCheckState never yields the grey state, only
    // kChecked or kUnchecked is written.
    const auto makeCheck = [&](FlagKey key) {
        const char* name = key.file;
        auto* c = new TwoStateCheckBox;
        c->setObjectName(name);
        checks_[name] = c;
        connect(c, &QCheckBox::clicked, this, [this, c, key] {
            core_.settings().SetCheckState(key, c->checkState() == Qt::Checked ? kChecked : kUnchecked);
        });
        return c;
    };
    const auto check = [&](QVBoxLayout* into, FlagKey key) { into->addWidget(makeCheck(key)); };
    // A check box across both columns of a form, so that the fields above and below it line up.
    const auto checkRow = [&](QFormLayout* form, FlagKey key) { form->addRow(makeCheck(key)); };
    const auto radio = [&](QVBoxLayout* into, ChoiceKey key) {
        const char* name = key.file;
        auto* g = new QGroupBox;
        g->setObjectName(name);
        auto* l = new QVBoxLayout(g);
        auto* bg = new QButtonGroup(g);
        const auto& def = Settings::Definition(name);
        // One button per choice, ids 0 through the definition's maximum; a maximum of 2 gives
        // three buttons, and the id clicked is the value written.
        for (int i = 0; i <= static_cast<int>(def.maximum); ++i) {
            auto* b = new QRadioButton(g);
            b->setObjectName(QString("%1_%2").arg(name).arg(i));
            l->addWidget(b);
            bg->addButton(b, i);
        }
        // idClicked fires on a click, not on setChecked, so RefreshSetting selecting a button does
        // not write the choice back.
        connect(bg, &QButtonGroup::idClicked, this, [this, key](int id) { core_.settings().SetChoice(key, id); });
        radios_[name] = bg;
        into->addWidget(g);
    };
    const auto number = [&](QFormLayout* form, NumberKey key) {
        const char* name = key.file;
        const auto& def = Settings::Definition(name);
        NumberEditBase* e;
        // Plain definitions get a TFloatEdit stepping by the definition's step; all others get a
        // TFltEditU, the only kind ApplyUnit switches between units.
        if (def.editor == NumberEditor::Plain) {
            auto* f = new TFloatEdit;
            f->SetIncrement(def.step);
            e = f;
        } else {
            auto* u = new TFltEditU;
            if (def.shown == NumberShown::Fixed) {
                u->SetPrecision(8);
                u->SetDigit(2);
            }
            e = u;
        }
        e->setObjectName(name);
        e->Bind(&s, key);
        auto* label = new QLabel;
        label->setObjectName(LabelName(name));
        label->setBuddy(e);
        auto* unit = new QLabel;
        unit->setObjectName(QString::fromStdString(std::string("u") + name));
        // One width for every unit, so that the fields of a sheet end in one line.
        unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("[mm/min]")));
        auto* row = new QHBoxLayout;
        // Stretch factor 1 gives the edit all spare width, so the unit label stays at its fixed
        // minimum.
        row->addWidget(e, 1);
        row->addWidget(unit);
        form->addRow(label, row);
        // Stored under the file key, the same name the listener reports, so RefreshSetting and
        // ApplyControlStates reach these widgets.
        edits_[name] = e;
        labels_[name] = label;
        unitLabels_[name] = unit;
    };
    const auto formIn = [&](QVBoxLayout* into) {
        auto* f = new QFormLayout;
        into->addLayout(f);
        return f;
    };

    // Import
    auto* import = page("TabSheet2");
    auto* automatics = group(import, "hpgl_load");
    for (const FlagKey n : {setting::ConnectNodes, setting::RemoveOverlaps, setting::AutoDirection, setting::AutoOrder})
        check(automatics, n);
    radio(import, setting::ProjectType);
    for (const FlagKey n : {setting::CrossMeansPoint, setting::CutNegative, setting::SkipFrame,
                            setting::EngraveAtHeights, setting::AllInOneFigure})
        check(import, n);
    auto* importForm = formIn(import);
    number(importForm, setting::Scale);
    number(importForm, setting::DepthMultiplier);
    import->addStretch();
    // Order, Directions
    auto* order = page("obj_in_obj");
    radio(order, setting::FigureOrder);
    radio(order, setting::GlobalOrder);
    order->addStretch();
    auto* dirs = page("TabSheet4");
    radio(dirs, setting::OuterDirection);
    radio(dirs, setting::InnerDirection);
    dirs->addStretch();
    // Machining
    auto* cnc = page("TabSheet5");
    auto* cncForm = formIn(cnc);
    number(cncForm, setting::ToolDiameter);
    checkRow(cncForm, setting::AllowForDiameter);
    for (const NumberKey n :
         {setting::MaterialThickness, setting::MillingDepth, setting::SpiralPitch, setting::AboveTable})
        number(cncForm, n);
    checkRow(cncForm, setting::Smoothing);
    for (const NumberKey n :
         {setting::WorkSpeed, setting::AboveMaterial, setting::SpinUpTime, setting::WorkPower, setting::TravelSpeed})
        number(cncForm, n);
    checkRow(cncForm, setting::Polishing);
    for (const NumberKey n :
         {setting::PolishThickness, setting::PolishSpeed, setting::PolishStart, setting::PolishPower})
        number(cncForm, n);
    auto* laser = group(cnc, control::LaserGroup);
    check(laser, setting::LaserSoftStart);
    auto* laserForm = formIn(laser);
    number(laserForm, setting::LaserIdlePower);
    number(laserForm, setting::LaserPulseTime);
    check(laser, setting::FlyingStart);
    cnc->addStretch();
    // Drilling
    auto* drill = page(control::DrillingSheet);
    auto* drillForm = formIn(drill);
    for (const NumberKey n : {setting::DrillFeed, setting::DrillRetract, setting::DrillPeck}) number(drillForm, n);
    drill->addStretch();
    // Machine
    auto* machine = page("Ploter");
    auto* plate = group(machine, control::PlateGroup);
    number(formIn(plate), setting::PlateThickness);
    radio(plate, setting::PlatePosition);
    check(machine, setting::EthernetConnection);
    auto* ip = group(machine, control::IpGroup);
    auto* ipRow = new QHBoxLayout;
    ip->addLayout(ipRow);
    // The controller address edits sit in one row with no label or unit label, so Captions and the
    // unit-label refreshes pass them by. They are still in edits_, so they are committed and
    // refreshed with the rest.
    for (const NumberKey key : setting::kControllerIp) {
        const char* n = key.file;
        auto* e = new TFltEditU;
        e->setObjectName(n);
        e->Bind(&s, key);
        ipRow->addWidget(e);
        edits_[n] = e;
    }
    auto* ipButton = new QPushButton;
    ipButton->setObjectName("ButtonProgramujIPplotera");
    ipButton->setAutoDefault(false);
    ip->addWidget(ipButton);
    connect(ipButton, &QPushButton::clicked, this, &TDlgkonfig::ButtonProgramujIPploteraClick);
    machine->addStretch();
    // Lubrication, General, Bitmap
    auto* oil = page(control::LubricationSheet);
    for (const FlagKey n :
         {setting::OilWhileCutting, setting::OilWhileTravelling, setting::OilWhileDrilling, setting::OilBeforeDrilling})
        check(oil, n);
    oil->addStretch();
    auto* general = page("Ogolne");
    radio(general, setting::DisplayUnit);
    general->addStretch();
    auto* bmp = page(control::BitmapSheet);
    auto* bmpForm = formIn(bmp);
    for (const NumberKey n : {setting::PictureWidth, setting::PictureHeight, setting::BurnPitch, setting::PowerForWhite,
                              setting::PowerForBlack})
        number(bmpForm, n);
    check(bmp, setting::KeepProportions);
    check(bmp, setting::BurnOneWay);
    bmp->addStretch();

    // Buttons
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    const auto button = [&](const char* name, void (TDlgkonfig::*slot)()) {
        auto* b = new QPushButton;
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Only OK is the default button. The others have autoDefault off, so Enter in a field confirms
    // through OK rather than through whichever button last had focus.
    button("zapis", &TDlgkonfig::zapisClick)->setAutoDefault(false);
    button("Odczyt", &TDlgkonfig::OdczytClick)->setAutoDefault(false);
    buttons->addStretch();
    button("Button1", &TDlgkonfig::OkClick)->setDefault(true);
    button("cancel", &TDlgkonfig::cancelClick)->setAutoDefault(false);
}

void TDlgkonfig::Captions() {
    // Read from the machine context on every call, so the captions follow the machine's kind each
    // time the dialog is shown.
    const bool laser = core_.context().PlotParams.Laser != 0;
    const auto tab = [&](const char* name, const QString& text) {
        // Tabs are found through their page's object name; a name with no page is skipped.
        if (auto* w = findChild<QWidget*>(name)) pages_->setTabText(pages_->indexOf(w), text);
    };
    tab("TabSheet2", T(TextId::CfgTabImport));
    tab("obj_in_obj", T(TextId::CfgTabOrder));
    tab("TabSheet4", T(TextId::CfgTabDirections));
    tab("TabSheet5", T(laser ? TextId::CfgTabCutting : TextId::CfgTabCnc));
    tab(control::DrillingSheet, T(TextId::CfgTabDrilling));
    tab("Ploter", "Ploter");
    tab(control::LubricationSheet, T(TextId::CfgTabOil));
    tab("Ogolne", T(TextId::CfgTabGeneral));
    tab(control::BitmapSheet, T(TextId::CfgTabBmp));
    const auto groupTitle = [&](const char* name, TextId id) {
        if (auto* g = findChild<QGroupBox*>(name)) g->setTitle(T(id));
    };
    groupTitle("hpgl_load", TextId::CfgAutomatics);
    groupTitle(control::PlateGroup, TextId::CfgPlateGroup);
    groupTitle(control::LaserGroup, TextId::CfgLaserGroup);
    groupTitle(control::IpGroup, TextId::CfgIpGroup);
    for (const auto& c : kChecks) checks_[c.key.file]->setText(T(laser ? c.laserText : c.text));
    for (const auto& c : kLabels) labels_[c.key.file]->setText(T(laser ? c.laserText : c.text));
    for (const auto& r : Radios()) {
        groupTitle(r.key.file, r.title);
        const auto buttons = radios_[r.key.file]->buttons();
        for (auto* b : buttons) {
            const int id = radios_[r.key.file]->id(b);
            // An empty item list stands for the unit names, indexed by button id; an id past the
            // third gets an empty caption from QStringList::value.
            if (r.items.empty())
                b->setText(QStringList{"mm", "inch", "feet"}.value(id));
            else
                b->setText(T(r.items[static_cast<std::size_t>(id)]));
        }
    }
    const auto buttonText = [&](const char* name, TextId id) {
        if (auto* b = findChild<QPushButton*>(name)) b->setText(T(id));
    };
    buttonText("Button1", TextId::CfgOk);
    buttonText("cancel", TextId::CfgCancel);
    buttonText("zapis", TextId::CfgSave);
    buttonText("Odczyt", TextId::CfgLoad);
    buttonText("ButtonProgramujIPplotera", TextId::CfgSetIp);
    // The core's caption also serves as a path: Save and Load open their pickers in its folder.
    setWindowTitle(QString::fromStdString(core_.Caption()));
}

void TDlgkonfig::ApplyUnit() {
    const int unit = core_.environment().LengthUnit;
    for (const auto& [name, e] : edits_) {
        const auto& def = Settings::Definition(name);
        // only a real change of unit switches a field (and gives it the unit's decimals); a
        // refresh with the unit it already shows leaves the field as it is
        if (def.followsUnit)
            if (auto* u = dynamic_cast<TFltEditU*>(e); u && u->sunit() != unit) u->SetUnit(unit);
    }
    // Every unit label is rewritten, not only those of switched edits, since the core gives each
    // setting's unit text.
    for (const auto& [name, l] : unitLabels_) l->setText(QString::fromStdString(core_.UnitLabel(name)));
}

void TDlgkonfig::RefreshSetting(const std::string& name) {
    // Any setting name may arrive. Each map is tested in turn and only a control holding that name
    // reacts, so a name with no control only reaches the checks at the end.
    if (auto it = checks_.find(name); it != checks_.end()) {
        const int st = SettingsByName::CheckState(core_.settings(), name);
        // The two settings states map onto Qt's, and anything else shows as unchecked.
        it->second->setCheckState(st == kChecked ? Qt::Checked : st == kGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    if (auto it = radios_.find(name); it != radios_.end()) {
        QButtonGroup* g = it->second;
        const int index = SettingsByName::Choice(core_.settings(), name);
        if (QAbstractButton* b = g->button(index)) {
            b->setChecked(true);
        } else {
            g->setExclusive(false);
            for (auto* x : g->buttons()) x->setChecked(false);
            g->setExclusive(true);
        }
    }
    // A new display unit switches edits and unit labels; a new project type recomputes which
    // controls are shown and enabled.
    if (name == setting::DisplayUnit.file) ApplyUnit();
    if (name == setting::ProjectType.file) ApplyControlStates();
    if (name == setting::Smoothing.file || name == setting::ProjectType.file) {
        // limits may have moved; the edits show the values as they are
        for (const auto& [n, e] : edits_) e->Refresh();
    }
}

void TDlgkonfig::RefreshAll() {
    // RefreshSetting refreshes edits only for two names and ApplyUnit only for the display unit,
    // so every edit and unit label is refreshed again here.
    for (const auto& name : core_.settings().Names()) RefreshSetting(name);
    for (const auto& [n, e] : edits_) e->Refresh();
    for (const auto& [name, l] : unitLabels_) l->setText(QString::fromStdString(core_.UnitLabel(name)));
}

void TDlgkonfig::ApplyControlStates() {
    // A name that is a tab page sets the tab's and the page's state. Any other widget gets
    // enabled, visible and tooltip, with its label and unit label enabled alongside it. Names with
    // no widget are skipped.
    for (const auto& [name, st] : core_.ControlStates()) {
        QWidget* w = findChild<QWidget*>(QString::fromStdString(name));
        if (!w) continue;
        // indexOf is -1 for any widget that is not a page, and that is the test.
        const int tab = pages_->indexOf(w);
        if (tab >= 0) {
            pages_->setTabVisible(tab, st.visible);
            pages_->setTabEnabled(tab, st.enabled);
            w->setEnabled(st.enabled);
            continue;
        }
        w->setEnabled(st.enabled);
        w->setVisible(st.visible);
        w->setToolTip(QString::fromStdString(st.hint));
        if (auto it = labels_.find(name); it != labels_.end()) {
            it->second->setEnabled(st.enabled);
            it->second->setToolTip(QString::fromStdString(st.hint));
        }
        if (auto it = unitLabels_.find(name); it != unitLabels_.end()) it->second->setEnabled(st.enabled);
    }
}

// Captions come first; the refresh and control states follow the core's Activate, so the controls
// show whatever Activate leaves in the settings.
void TDlgkonfig::FormActivate() {
    Captions();
    core_.Activate();
    RefreshAll();
    ApplyControlStates();
}

// Runs on every show, so a reopened dialog is rebuilt from the current settings before it appears.
void TDlgkonfig::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

void TDlgkonfig::CommitEdits() {
    for (const auto& [n, e] : edits_) e->Commit();
}

void TDlgkonfig::OkClick() {
    // Committed first so that the core's Ok sees what is typed.
    CommitEdits();
    core_.Ok();
    accept();
}

void TDlgkonfig::cancelClick() { reject(); }

void TDlgkonfig::reject() {
    // The close box reaches here through QDialog::closeEvent with closingByBox_ set; it then skips
    // the cancel so its committed values stay in effect.
    if (!closingByBox_) {
        // what was typed and not yet taken is cancelled too
        for (const auto& [n, e] : edits_) e->DiscardTyped();
        core_.Cancel();
        RefreshAll();
    }
    QDialog::reject();
}

// The flag is held only while the base closeEvent runs, so later rejects from Escape or Cancel
// cancel as usual.
void TDlgkonfig::closeEvent(QCloseEvent* e) {
    // the window's close box keeps the changed values in effect, unsaved
    CommitEdits();
    closingByBox_ = true;
    QDialog::closeEvent(e);
    closingByBox_ = false;
}

namespace {

QString PickFile(QWidget* parent, bool save, const QString& folder) {
    QFileDialog d(parent);
    d.setDirectory(folder);
    d.setNameFilter("Vellisk Config (*.vks)");
    d.setDefaultSuffix("vks");
    d.selectFile("*.vks");
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}

}  // namespace

void TDlgkonfig::zapisClick() {
    // Committed first so that the saved file holds what is typed. The title changes only when
    // SaveAs reports success.
    CommitEdits();
    const QString folder = QFileInfo(QString::fromStdString(core_.Caption())).absolutePath();
    // ChooseFile, when set, takes the place of the file dialog.
    const QString file = ChooseFile ? ChooseFile(true, folder) : PickFile(this, true, folder);
    if (file.isEmpty()) return;
    if (core_.SaveAs(file.toStdString())) setWindowTitle(QString::fromStdString(core_.Caption()));
}

void TDlgkonfig::OdczytClick() {
    const QString folder = QFileInfo(QString::fromStdString(core_.Caption())).absolutePath();
    const QString file = ChooseFile ? ChooseFile(false, folder) : PickFile(this, false, folder);
    if (file.isEmpty()) return;
    // Only the title waits for success; the controls are refreshed and states reapplied whether
    // LoadFrom succeeds or not.
    if (core_.LoadFrom(file.toStdString())) setWindowTitle(QString::fromStdString(core_.Caption()));
    RefreshAll();
    ApplyControlStates();
}

void TDlgkonfig::ButtonProgramujIPploteraClick() {
    // Committed so that the typed address reaches the core. An unset UsbPresent counts as no USB
    // link, and SendCommand and RestartEthernet are passed on as they are, even if empty.
    CommitEdits();
    const bool present = UsbPresent && UsbPresent();
    // A refused programming leaves the dialog open, with nothing saved.
    if (core_.ProgramIp(present, SendCommand, RestartEthernet)) accept();
}

}  // namespace vellisk::ui
