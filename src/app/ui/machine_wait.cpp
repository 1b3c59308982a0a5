#include "app/ui/machine_wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

#include "app/ui/operator_input.h"
#include "machine_link/command_layer.h"

namespace vellisk::ui {

namespace {

constexpr const char* kStopProperty = "machineStop";

bool IsStopWidget(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(kStopProperty).toBool()) return true;
    return false;
}

// The widget a press at `at` (in the receiver's coordinates) lands on: the widget it was sent
// to, or, for a press the window system hands to a top-level window, that window's widget
// under the pointer.
QWidget* WidgetAt(QObject* watched, QPointF at) {
    if (auto* w = qobject_cast<QWidget*>(watched)) return w;
    if (!watched->isWindowType()) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (static_cast<QObject*>(top->windowHandle()) != watched) continue;
        QWidget* under = top->childAt(at.toPoint());
        return under ? under : top;
    }
    return nullptr;
}

bool PressOnStop(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::TouchBegin) {
        for (const QEventPoint& p : static_cast<QTouchEvent*>(event)->points())
            if (IsStopWidget(WidgetAt(watched, p.position()))) return true;
        return false;
    }
    return IsStopWidget(WidgetAt(watched, static_cast<QMouseEvent*>(event)->position()));
}

}  // namespace

MachineWaitGate::MachineWaitGate(CommandLayer& layer, QStatusBar* bar, const QString& busyText) : layer_(layer) {
    if (bar) {
        label_ = new QLabel(busyText, bar);
        label_->setObjectName("machineBusy");
        label_->setStyleSheet("QLabel { font-weight: bold; color: #a00000; padding: 0 6px; }");
        bar->addPermanentWidget(label_);
        label_->hide();
    }
    // The word goes once no wait has kept the window alive for a moment (a command's waits
    // follow each other closely).
    hide_ = new QTimer(this);
    hide_->setSingleShot(true);
    hide_->setInterval(300);
    connect(hide_, &QTimer::timeout, this, [this] {
        if (label_) label_->hide();
    });
    qApp->installEventFilter(this);
}

MachineWaitGate::~MachineWaitGate() { qApp->removeEventFilter(this); }

void MachineWaitGate::MarkStop(QWidget* button) {
    if (button) button->setProperty(kStopProperty, true);
}

void MachineWaitGate::KeepAlive() {
    if (label_ && !label_->isVisible()) label_->show();
    hide_->start();
    modalAtEntry_ = QApplication::activeModalWidget();
    ++depth_;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    --depth_;
}

void MachineWaitGate::Stop() { layer_.EndWaits(); }

void MachineWaitGate::TellRelease(QEvent* event) {
    if (releaseListener_) releaseListener_(event);
}

// A box opened from inside the wait (a link's message) is answered as usual.
bool MachineWaitGate::FromModalOpenedInside(QObject* watched) const {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalAtEntry_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) {
        // Input reaches a window's QWindow first.
        return watched->isWindowType() && static_cast<QObject*>(modal->windowHandle()) == watched;
    }
    return w->window() == modal;
}

bool MachineWaitGate::eventFilter(QObject* watched, QEvent* event) {
    if (depth_ == 0) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: {
            if (FromModalOpenedInside(watched)) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() &&
                (key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape))
                Stop();
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) TellRelease(event);
            // A shortcut override taken here keeps the key from running a menu command.
            event->accept();
            if (event->type() == QEvent::KeyPress) ++dropped_;
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (FromModalOpenedInside(watched)) return false;
            if (PressOnStop(watched, event)) Stop();
            ++dropped_;
            return true;
        case QEvent::MouseButtonRelease:
            if (FromModalOpenedInside(watched)) return false;
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) TellRelease(event);
            return true;
        case QEvent::Close:
            // No window closes inside a wait (the close box, File > Close, the main window).
            if (FromModalOpenedInside(watched)) return false;
            if (qobject_cast<QWidget*>(watched)) {
                event->ignore();
                ++dropped_;
                return true;
            }
            return false;
        default:
            // Every other input (a release, a move, the wheel, touch, a drag) goes nowhere.
            return IsOperatorInput(event->type()) && !FromModalOpenedInside(watched);
    }
}

}  // namespace vellisk::ui
