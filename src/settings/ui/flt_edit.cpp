/*
 * Number spin boxes whose value lives either in the widget (value_, min_, max_) or in one entry of
 * a bound Settings object, with Stored and Store choosing between them. The text is always
 * formatted from the stored value through ToShown, and typed_ records that the operator edited it.
 * Only Commit parses the text back through FromShown, so the rounded display never overwrites the
 * value by itself. Steps, the wheel, leaving the field and the keypad all commit first and then
 * store, which clamps and redisplays. TFltEdit adds keypad triggers and validators that report by
 * message box; TFltEditU shows millimetres in a display unit and filters keys.
 */
#include "settings/ui/flt_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QWheelEvent>
#include <cmath>

#include "model/lang_texts.h"
#include "model/length_unit.h"
#include "model/ui/text_width.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/ui/numpad_form.h"

namespace vellisk::ui {

namespace {

// The bounds in the validators' messages: thousands grouped, two decimals.
QString Bound(double v) { return QLocale().toString(v, 'f', 2); }

}  // namespace

// ---- NumberEditBase ----

NumberEditBase::NumberEditBase(QWidget* parent) : QAbstractSpinBox(parent), sep_(LocaleSeparator()) {
    setAccelerated(true);
    // setText does not emit textEdited, so only operator edits reach OnTextEdited.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
    ShowValue();
}

NumberEditBase::~NumberEditBase() {
    // The listener captures this, so it must go before the widget does.
    if (settings_) settings_->RemoveListener(listener_);
}

QSize NumberEditBase::minimumSizeHint() const {
    QSize s = QAbstractSpinBox::minimumSizeHint();
    // Widens the base hint by the width of a sample coordinate, so a full length with decimals
    // fits.
    s.setWidth(s.width() + TextWidthOf(QStringLiteral("-10000.00"), 0, font()));
    return s;
}

QSize NumberEditBase::sizeHint() const {
    QSize s = QAbstractSpinBox::sizeHint();
    s.setWidth(std::max(s.width(), minimumSizeHint().width()));
    return s;
}

// Bind sets key_ together with settings_, so *key_ is valid whenever settings_ is non-null.
double NumberEditBase::MinValue() const { return settings_ ? settings_->Minimum(*key_) : min_; }
double NumberEditBase::MaxValue() const { return settings_ ? settings_->Maximum(*key_) : max_; }

// Only the lower bound changes; the bound setting keeps its current maximum.
void NumberEditBase::SetMinValue(double v) {
    if (settings_)
        settings_->SetRange(*key_, v, settings_->Maximum(*key_));
    else
        min_ = v;
}

void NumberEditBase::SetMaxValue(double v) {
    if (settings_)
        settings_->SetRange(*key_, settings_->Minimum(*key_), v);
    else
        max_ = v;
}

void NumberEditBase::SetPrecision(int p) {
    format_.precision = p;
    ShowValue();
}

void NumberEditBase::SetDigit(int d) {
    format_.digits = d;
    ShowValue();
}

void NumberEditBase::SetDecimalSeparator(char sep) {
    // Pending typed text is parsed with the separator it was typed with, before sep_ changes.
    Commit();
    sep_ = sep;
    ShowValue();
}

double NumberEditBase::Stored() const { return settings_ ? settings_->Number(*key_) : value_; }

void NumberEditBase::Store(double v) {
    // NaN or infinity becomes the minimum before clamping: NaN with a range of 2..10 stores 2.
    if (!std::isfinite(v)) v = MinValue();
    v = ClampFieldValue(v, MinValue(), MaxValue());
    if (settings_)
        settings_->SetNumber(*key_, v);
    else
        value_ = v;
    ShowValue();
}

void NumberEditBase::ShowValue() {
    // showing_ keeps this programmatic text from counting as typed, and typed_ is cleared because
    // the text now mirrors the value.
    showing_ = true;
    lineEdit()->setText(QString::fromStdString(FormatFieldValue(ToShown(Stored()), ShownFormat(), sep_)));
    showing_ = false;
    typed_ = false;
}

void NumberEditBase::OnTextEdited() {
    if (!showing_) typed_ = true;
}

void NumberEditBase::Bind(Settings* settings, NumberKey key) {
    if (settings_) settings_->RemoveListener(listener_);
    settings_ = settings;
    key_ = key;
    if (settings_) {
        listener_ = settings_->AddListener([this](const std::string& changed) {
            // Any change reported under the key's file name triggers a refresh, run in the
            // widget's thread (queued when the change arrives from another thread).
            if (changed == key_->file)
                QMetaObject::invokeMethod(
                    this, [this] { Refresh(); }, Qt::AutoConnection);
        });
    }
    ShowValue();
}

void NumberEditBase::Refresh() {
    // Text the operator is still typing is not overwritten by an outside change.
    if (!typed_) ShowValue();
}

void NumberEditBase::DiscardTyped() {
    typed_ = false;
    ShowValue();
}

void NumberEditBase::Commit() {
    // Untyped text is only the rounded display: re-reading "1.23" would turn a stored 1.23456 into
    // 1.23.
    if (!typed_) return;
    typed_ = false;
    const auto x = ReadFieldText(lineEdit()->text().toStdString(), sep_);
    // Text that cannot be read stores the minimum.
    Store(x ? FromShown(*x) : MinValue());
}

double NumberEditBase::Value() {
    Commit();
    return Stored();
}

void NumberEditBase::SetValue(double v) {
    typed_ = false;
    Store(v);
}

void NumberEditBase::stepBy(int steps) {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    // The step starts from what the operator typed, not from the value before the edit.
    Commit();
    const double v = Stored();
    // The step size is chosen from the shown value and added to the stored value.
    Store(v + steps * StepFor(ToShown(v)));
}

void NumberEditBase::focusOutEvent(QFocusEvent* e) {
    QAbstractSpinBox::focusOutEvent(e);
    Commit();
    // a value that a later range no longer admits is limited when the field is left
    if (ClampFieldValue(Stored(), MinValue(), MaxValue()) != Stored()) Store(Stored());
}

void NumberEditBase::wheelEvent(QWheelEvent* e) {
    // turning the wheel towards the operator counts up
    const int dy = e->angleDelta().y();
    // A negative y delta (wheel turned towards the operator) steps up; a zero delta does nothing
    // but is still accepted.
    if (dy < 0)
        stepBy(1);
    else if (dy > 0)
        stepBy(-1);
    e->accept();
}

void NumberEditBase::mouseDoubleClickEvent(QMouseEvent* e) {
    if (KeypadOnDoubleClick() && isEnabled()) {
        RunKeypad(false, false);
        e->accept();
        return;
    }
    QAbstractSpinBox::mouseDoubleClickEvent(e);
}

bool NumberEditBase::RunKeypad(bool big, bool ownForm) {
    // A private form is deleted after use; the shared one is reused.
    TNumPadForm* pad = ownForm ? new TNumPadForm(this) : TNumPadForm::Shared();
    if (ownForm) pad->BigLayout = big;
    const bool ok = pad->Open(mapToGlobal(QPoint(0, 0)));
    const QString text = pad->Text();
    if (ownForm) pad->deleteLater();
    // Cancel leaves both the text and the value untouched.
    if (!ok) return false;
    lineEdit()->setText(text);
    // Marked as typed so that Commit parses the keypad text into the value.
    typed_ = true;
    Commit();
    return true;
}

// ---- TFltEdit ----

TFltEdit::TFltEdit(QWidget* parent) : NumberEditBase(parent) {}

void TFltEdit::mousePressEvent(QMouseEvent* e) {
    // A single click opens the keypad only in this mode, and a double click only outside it, so
    // one gesture never opens it twice.
    if (JedenKlikKalkulator && isEnabled()) {
        RunKeypad(BigNumPad, true);
        e->accept();
        return;
    }
    NumberEditBase::mousePressEvent(e);
}

void TFltEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!JedenKlikKalkulator && isEnabled()) {
        RunKeypad(BigNumPad, true);
        e->accept();
        return;
    }
    NumberEditBase::mouseDoubleClickEvent(e);
}

namespace {

QString Lang(TextId id) { return QString::fromStdString(LangText(id, kLangPolish)); }

void Complain(QWidget* field, const QString& text) {
    field->setFocus();
    QMessageBox::critical(field, Lang(TextId::FieldErrorCaption), text);
}

}  // namespace

bool TFltEdit::Filled() {
    // Whitespace alone counts as empty.
    if (!lineEdit()->text().trimmed().isEmpty()) return true;
    Complain(this, Lang(TextId::FieldFillIn) + NzwPola + "«");
    return false;
}

bool TFltEdit::ValidateReal() {
    if (!Filled()) return false;
    const double v = Value();
    // Equal bounds mean no range, so any value passes: min = max = 0 accepts 12.5.
    if (MinValue() != MaxValue() && (v < MinValue() || v > MaxValue())) {
        Complain(this, Lang(TextId::FieldInPrefix) + NzwPola + Lang(TextId::FieldOutOfRange) +
                           "\r\n( min= " + Bound(MinValue()) + "; max= " + Bound(MaxValue()) + " )");
        return false;
    }
    return true;
}

bool TFltEdit::ValidateInteger() {
    if (!Filled()) return false;
    const double v = Value();
    // 2.5 fails here; 3 goes on to the range check in ValidateReal.
    if (v != std::floor(v)) {
        QString msg = Lang(TextId::FieldInPrefix) + NzwPola + Lang(TextId::FieldWholeNumber);
        if (MinValue() != MaxValue())
            msg += "\r\n" + Lang(TextId::FieldAllowedRange) + Bound(MinValue()) + "; max= " + Bound(MaxValue()) + " )";
        Complain(this, msg);
        return false;
    }
    return ValidateReal();
}

// ---- TFltEditU ----

TFltEditU::TFltEditU(QWidget* parent) : TFltEdit(parent) {}

double TFltEditU::ToShown(double v) const { return MmToUnit(unit_, v); }
double TFltEditU::FromShown(double v) const { return UnitToMm(unit_, v); }

double TFltEditU::StepFor(double shown) {
    // a fixed step is kept in millimetres, so it means the same length in every unit
    if (LiniowyInkrement) return Increment();
    const double step = AdjustIncrement(shown, unit_);
    SetIncrement(step);
    return step;
}

void TFltEditU::SetUnit(int unit) {
    // Typed text is converted with the unit it was typed in, before unit_ changes.
    Commit();
    // Any value outside mm..foot falls back to millimetres.
    unit_ = unit >= kUnitMm && unit <= kUnitFoot ? unit : kUnitMm;
    format_.digits = UnitDigits(format_.digits, unit_);
    ShowValue();
}

void TFltEditU::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        e->ignore();  // left to the dialog's default button
        return;
    }
    // Either keypad key inserts the field's own separator, whichever of the two was pressed.
    if ((e->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma)) {
        if (!isEnabled() || isReadOnly()) return;
        lineEdit()->insert(QString(QChar(DecimalSeparator())));
        OnTextEdited();
        e->accept();
        return;
    }
    const QString text = e->text();
    // Ctrl and Alt combinations pass through unfiltered, leaving shortcuts to the base class.
    if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const char32_t c = text.toUcs4().value(0);
        // Character 127 is let through; any other character the field rejects only beeps.
        if (c != 127 && !IsValidFieldChar(c, DecimalSeparator(), isEnabled())) {
            QApplication::beep();
            e->accept();
            return;
        }
    }
    TFltEdit::keyPressEvent(e);
}

void TFltEditU::mouseDoubleClickEvent(QMouseEvent* e) {
    if (isEnabled()) {
        // Unlike TFltEdit, this ignores JedenKlikKalkulator and BigNumPad.
        RunKeypad(false, false);  // the shared keypad
        e->accept();
        return;
    }
    NumberEditBase::mouseDoubleClickEvent(e);
}

// ---- TFloatEdit ----

TFloatEdit::TFloatEdit(QWidget* parent) : NumberEditBase(parent) {}

}  // namespace vellisk::ui
