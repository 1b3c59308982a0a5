#include "app/ui/load_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "app/ui/operator_input.h"

namespace vellisk::ui {

namespace {

constexpr qint64 kQuietMs = 1000;  // a load shorter than this shows nothing
constexpr qint64 kLookMs = 50;     // how often the windows are painted and Escape looked for

}  // namespace

LoadWatch::LoadWatch(QStatusBar* bar, QString text, QString file)
    : bar_(bar), text_(std::move(text)), file_(std::move(file)) {
    clock_.start();
    qApp->installEventFilter(this);
}

LoadWatch::~LoadWatch() { qApp->removeEventFilter(this); }

bool LoadWatch::Tick(double fraction) {
    if (stopped_) return false;
    const qint64 now = clock_.elapsed();
    if (inside_ || now - lastLook_ < kLookMs) return true;
    lastLook_ = now;
    if (now >= kQuietMs && bar_) {
        const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
        bar_->showMessage(text_ + " " + file_ + "  " + QString::number(percent) + " %");
    }
    // Painting, timers and the links; the operator's input reaches only the filter below.
    inside_ = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    inside_ = false;
    return !stopped_;
}

bool LoadWatch::eventFilter(QObject* watched, QEvent* event) {
    // A message box that came up meanwhile (from the links or the panel) is answered as usual.
    if (!IsOperatorInput(event->type()) || QApplication::activeModalWidget())
        return QObject::eventFilter(watched, event);
    // A close asked by the program itself waits too: it stops the load first (see TMainForm).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        stopped_ = true;
    event->ignore();
    return true;
}

}  // namespace vellisk::ui
