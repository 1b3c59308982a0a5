/*
 * A drawing window: a scroll area holding a canvas, a status bar and a popup menu around an engine
 * that holds the drawing and calls back into the window through SetView. The canvas's paint and
 * mouse events go straight to the engine. Size and zoom changes go through Relayout, which asks
 * the engine for a layout of the viewport and puts the scroll bars back at the engine's ratios. A
 * simulation takes a walk from the engine and drains it on a 10 ms timer by a time budget,
 * recording marks painted over the drawing, while an application-wide event filter lets any key or
 * left click end it.
 */
#include "drawing_window/ui/tmdichild.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/start_height.h"
#include "machine_link/machine_context.h"
#include "model/lang_texts.h"
#include "model/numeric.h"
#include "model/program_environment.h"
#include "platform/notifier.h"
#include "settings/settings.h"

namespace vellisk::ui {

// The picture inside the scroll box: paints the part of the drawing that is shown and hands
// the mouse to the window.
class DrawingCanvas : public QWidget {
public:
    explicit DrawingCanvas(TMDIChild& window) : QWidget(nullptr), window_(window) {
        // Qt does not clear the area before paintEvent, so everything in the rect comes from
        // PaintDrawing.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // With tracking off, Qt delivers mouseMoveEvent only while a button is held.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        PaintDrawing(painter, event->rect(), window_.engine_, window_.marks_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const QPoint p = event->position().toPoint();
        // The ratios are taken before MouseDown, so the engine has the current scroll position.
        window_.UpdateScrollRatios();
        window_.engine_.MouseDown(p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        window_.engine_.MouseMove(p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0);
    }
    void mouseReleaseEvent(QMouseEvent*) override { window_.engine_.MouseUp(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_.FormDblClick();
    }
    void contextMenuEvent(QContextMenuEvent* event) override { window_.popup_->popup(event->globalPos()); }

private:
    TMDIChild& window_;
};

TMDIChild::TMDIChild(int kind, const Settings& settings, MachineContext& ctx, const ProgramEnvironment& env,
                     StartHeight& startHeight, Notifier& notifier, QWidget* parent)
    : QWidget(parent),
      env_(env),
      notifier_(notifier),
      engine_(kind, settings, ctx, env, startHeight, notifier),
      scroll_(new QScrollArea(this)),
      canvas_(new DrawingCanvas(*this)),
      status_(new QStatusBar(this)),
      popup_(new QMenu(this)),
      simTimer_(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);
    scroll_->setWidget(canvas_);
    // The canvas keeps the size Relayout gives it instead of following the viewport.
    scroll_->setWidgetResizable(false);
    // Any viewport area around a smaller canvas shows the picture background colour.
    QPalette pal = scroll_->palette();
    pal.setColor(QPalette::Window, PictureBackground());
    scroll_->setPalette(pal);
    scroll_->setBackgroundRole(QPalette::Window);
    status_->setSizeGripEnabled(false);

    // Info runs the same handler as a double click.
    pmInfo_ = popup_->addAction(QString::fromStdString(env.Text(TextId::PopupInfo)), this, &TMDIChild::FormDblClick);
    pmFiguraDoCiecia_ = popup_->addAction(QString::fromStdString(env.Text(TextId::PopupFigureToCut)));
    pmFiguraDoCiecia_->setCheckable(true);
    // The item starts disabled; the engine turns it on through SetFigureToCutItem.
    pmFiguraDoCiecia_->setEnabled(false);
    connect(pmFiguraDoCiecia_, &QAction::triggered, this, [this] { engine_.ToggleFigureToCut(); });
    pmWarstwy_ = popup_->addAction(QString::fromStdString(env.Text(TextId::PopupLayers) + "..."), this,
                                   &TMDIChild::pmWarstwyClick);
    // Read once at construction: the item is enabled only when the ProjectType choice is 1.
    pmWarstwy_->setEnabled(settings.Choice(setting::ProjectType) == 1);

    simTimer_->setInterval(10);
    connect(simTimer_, &QTimer::timeout, this, &TMDIChild::SimulationTick);
    // Cleared again in the destructor, so the engine never calls a destroyed window.
    engine_.SetView(this);
    resize(640, 480);
}

TMDIChild::~TMDIChild() {
    // The filter is installed only while a walk runs, so it is removed only then.
    if (walk_) qApp->removeEventFilter(this);
    engine_.SetView(nullptr);
}

QWidget* TMDIChild::iWektorowy() const { return canvas_; }

bool TMDIChild::Load(const QString& path) {
    setWindowTitle(QFileInfo(path).fileName());
    const bool ok = engine_.Load(path.toStdString());
    Relayout();
    return ok;
}

void TMDIChild::SetZoom(int zoom) {
    UpdateScrollRatios();
    engine_.SetZoom(zoom);
    Relayout();
}

void TMDIChild::SetViewOptions(const ViewOptions& options) {
    engine_.Options() = options;
    canvas_->update();
}

void TMDIChild::UpdateScrollRatios() {
    const QScrollBar* h = scroll_->horizontalScrollBar();
    const QScrollBar* v = scroll_->verticalScrollBar();
    // Each range is maximum minus minimum, the same measure Relayout multiplies the ratios by.
    engine_.UpdateScrollRatios(h->value(), h->maximum() - h->minimum(), v->value(), v->maximum() - v->minimum());
}

void TMDIChild::Relayout() {
    const QSize client = scroll_->maximumViewportSize();
    const ViewTransform* view = &engine_.Layout(client.width(), client.height());
    // Each failed layout shows the message and lowers the zoom once; when the engine can go no
    // lower, the loop stops and the oversized view is used.
    while (view->TooLarge) {
        notifier_.Message(env_.Text(TextId::ViewOutOfResources), MessageKind::Error, Buttons::Ok, "");
        if (!engine_.ZoomDownAfterFailedPicture()) break;
        emit zoomLowered(engine_.Zoom());
        // Layout returns a reference, so it is taken again after each zoom change.
        view = &engine_.Layout(client.width(), client.height());
    }
    // The canvas is never smaller than 1 x 1 pixel.
    canvas_->resize(std::max(view->ImageWidth, 1), std::max(view->ImageHeight, 1));
    QScrollBar* h = scroll_->horizontalScrollBar();
    QScrollBar* v = scroll_->verticalScrollBar();
    // The scroll value is range times ratio, rounded half to even: a range of 400 and a ratio of
    // 0.25 give 100.
    h->setValue(static_cast<int>(RoundHalfEven((h->maximum() - h->minimum()) * engine_.ScrollRatioX())));
    v->setValue(static_cast<int>(RoundHalfEven((v->maximum() - v->minimum()) * engine_.ScrollRatioY())));
    canvas_->update();
}

void TMDIChild::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TMDIChild::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Relayout();
}

void TMDIChild::PrzeliczPoWaznejZmianie() {
    engine_.Reprepare();
    Relayout();
}

// --- the engine's view ---

void TMDIChild::SetWindowStatus(const std::string& text) { status_->showMessage(QString::fromStdString(text)); }

void TMDIChild::RepaintAll() { canvas_->update(); }

void TMDIChild::RepaintRect(const PixelRect& r) {
    // A QRect made from two points includes the right and bottom pixels.
    canvas_->update(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}

void TMDIChild::SetFigureToCutItem(bool enabled, bool checked) {
    pmFiguraDoCiecia_->setEnabled(enabled);
    pmFiguraDoCiecia_->setChecked(checked);
}

// --- popup ---

void TMDIChild::pmWarstwyClick() {
    // The hook may be empty; LayersConfirmed and the relayout run only after an OK.
    if (ShowLayersDialog && ShowLayersDialog()) {
        engine_.LayersConfirmed();
        Relayout();
    }
}

void TMDIChild::FormDblClick() {
    if (ShowInfo) ShowInfo();
}

// --- simulation ---

void TMDIChild::StartSimulation() {
    // A second start while a walk runs is ignored.
    if (walk_) return;
    Relayout();
    walk_ = engine_.StartSimulation();
    // When the engine gives no walk, no marks are cleared and neither the filter nor the timer
    // starts.
    if (!walk_) return;
    marks_.clear();
    canvas_->update();
    simulationAborted_ = false;
    qApp->installEventFilter(this);
    // The budget starts at zero and the clock restarts, so the first tick only counts time since
    // the start.
    simBudgetMs_ = 0.0;
    simClock_.start();
    simTimer_->start();
}

void TMDIChild::StopSimulation() {
    if (walk_) EndSimulation(true);
}

// The timer, filter and walk are all gone before simulationFinished is emitted, so its receivers
// see no running simulation.
void TMDIChild::EndSimulation(bool aborted) {
    simTimer_->stop();
    qApp->removeEventFilter(this);
    walk_.reset();
    simulationAborted_ = aborted;
    canvas_->update();
    emit simulationFinished();
}

void TMDIChild::SimulationTick() {
    if (!walk_) return;
    // The tool goes at 1 ms a pixel of travel and 2 ms a pixel of cutting; a late tick catches
    // up, but never by more than a fifth of a second.
    simBudgetMs_ = std::min(simBudgetMs_ + static_cast<double>(simClock_.restart()), 200.0);
    QRect dirty;
    QPoint last(-1, -1);
    SimulationStep step;
    // The last step may overshoot: a budget of 3 ms and a step of 4 ms leave -1, which the next
    // tick pays back first.
    while (simBudgetMs_ > 0.0) {
        if (!walk_->Next(step)) {
            // Marks made in this tick are repainted before the simulation ends.
            if (!dirty.isNull()) canvas_->update(dirty);
            EndSimulation(false);
            return;
        }
        simBudgetMs_ -= step.delayMs;
        // Travel leaves no mark; every other step marks its point with its radius.
        if (step.kind != SimulationStep::Travel) {
            marks_.push_back({step.at.x, step.at.y, step.radius, true});
            const int r = step.radius + 1;
            // A square of side 2r+1 around the point with r one more than the radius: radius 2
            // dirties 7 x 7 pixels from (x-3, y-3).
            dirty |= QRect(step.at.x - r, step.at.y - r, 2 * r + 1, 2 * r + 1);
        }
        last = QPoint(step.at.x, step.at.y);
        if (OnSimulationStep) OnSimulationStep(step);
        if (!walk_) return;  // the step's observer ended the simulation
    }
    if (!dirty.isNull()) canvas_->update(dirty);
    // The point stays at (-1, -1) when no step ran this tick, and then the view and cursor stay
    // put.
    if (last.x() >= 0) {
        scroll_->ensureVisible(last.x(), last.y(), 20, 20);
        // The mouse cursor follows the tool, 2 pixels to the right of and 3 below its point.
        QCursor::setPos(canvas_->mapToGlobal(QPoint(last.x() + 2, last.y() + 3)));
    }
}

// Installed on the application, the filter sees every object's events while a walk runs.
bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
    if (walk_) {
        const bool key = event->type() == QEvent::KeyPress;
        const bool click =
            event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (key || click) {
            EndSimulation(true);
            return true;  // the key or click only ends the simulation
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vellisk::ui
