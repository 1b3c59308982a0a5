/*
 * Adapts a TMDIChild drawing window to the frame's DrawingChild calls, forwarding each one to the
 * window or its project and doing nothing once the window is gone. A job drawing exists only after
 * a successful Load, so Save does nothing and Job gives null before then. The view callback is
 * read at construction and on every Repaint.
 */
#include "app/ui/mdi_drawing_child.h"

#include <QStatusBar>

#include "settings/cut_settings.h"
#include "settings/start_height.h"

namespace vellisk::ui {

MdiDrawingChild::MdiDrawingChild(int kind, const Settings& settings, MachineContext& ctx, const ProgramEnvironment& env,
                                 StartHeight& startHeight, Notifier& notifier, std::function<ViewOptions()> view)
    : settings_(settings),
      ctx_(ctx),
      startHeight_(startHeight),
      notifier_(notifier),
      view_(std::move(view)),
      window_(new TMDIChild(kind, settings, ctx, env, startHeight, notifier)) {
    if (view_) window_->SetViewOptions(view_());
}

MdiDrawingChild::~MdiDrawingChild() {
    // A window that never went into the frame (its drawing could not be loaded) goes with this.
    if (window_ && !window_->parent()) delete window_.data();
}

int MdiDrawingChild::ProjectKind() const { return window_ ? window_->ProjectKind() : 0; }
// With no window, the zoom reads as 1 and the project kind as 0.
int MdiDrawingChild::Zoom() const { return window_ ? window_->Zoom() : 1; }

void MdiDrawingChild::SetZoom(int zoom) {
    if (window_) window_->SetZoom(zoom);
}

void MdiDrawingChild::UpdateScrollRatios() {
    if (window_) window_->UpdateScrollRatios();
}

void MdiDrawingChild::SetLoadProgress(std::function<bool(double)> progress) {
    if (window_) window_->project().LoadProgress = std::move(progress);
}

bool MdiDrawingChild::Load(const QString& file) {
    const bool loaded = window_ && window_->Load(file);
    // The progress callback is dropped after every load, failed or not, so nothing calls it later.
    if (window_) window_->project().LoadProgress = nullptr;
    if (!loaded) return false;
    job_ = std::make_unique<ProjectJobDrawing>(window_->project(), settings_, ctx_, notifier_);
    return true;
}

void MdiDrawingChild::Save(const QString& file, int outputKind) {
    if (!window_ || !job_ || window_->project().Count() == 0) return;
    // Writes every element, index 0 through Count()-1; the empty-project check above keeps that
    // last index from being -1.
    job_->Save(file.toStdString(), 0, window_->project().Count() - 1, outputKind, CutSettingsOf(settings_),
               startHeight_.Z());
}

void MdiDrawingChild::Reprepare() {
    if (window_) window_->PrzeliczPoWaznejZmianie();
}

void MdiDrawingChild::Simulate() {
    if (window_) window_->StartSimulation();
}

void MdiDrawingChild::ShowViewHint(const QString& hint) {
    if (window_) window_->StatusBar()->showMessage(hint);
}

void MdiDrawingChild::Repaint() {
    if (!window_) return;
    // The frame's options are fetched again here, so a change made since the last paint shows.
    if (view_) window_->SetViewOptions(view_());
    window_->iWektorowy()->update();
}

}  // namespace vellisk::ui
