/*
 * Loads a bitmap drawing for one window. The file is checked and decoded, handed to a raster
 * project that builds itself from the settings and the configuration dialog, and wrapped in a
 * raster job drawing that Job() returns. The view is made on the first Widget call from whatever
 * project exists then, and its grey image is never rebuilt afterwards, so a view made before a
 * successful Load shows nothing.
 */
#include "app/ui/project_child.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "app/job_drawing.h"
#include "drawing_window/raster_project.h"
#include "drawing_window/ui/picture_file.h"
#include "machine_link/machine_context.h"
#include "model/program_environment.h"
#include "platform/notifier.h"

namespace vellisk::ui {

class ProjectView : public QWidget {
public:
    explicit ProjectView(const RasterProject* raster) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        if (raster && !raster->Picture.Empty()) {
            const RasterPicture& pic = raster->Picture;
            image_ = QImage(pic.Width, pic.Height, QImage::Format_Grayscale8);
            // Only the red plane is copied, one row at a time from offset row*Width. Rows go
            // through scanLine because a QImage row is padded to four bytes, so a width of 3 gives
            // 4-byte rows.
            for (int row = 0; row < pic.Height; ++row)
                std::copy_n(pic.Red.data() + static_cast<std::size_t>(row) * pic.Width, pic.Width,
                            image_.scanLine(row));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A view made without a picture paints only its white background.
        if (image_.isNull()) return;
        QPainter p(this);
        // The full-size image is scaled again to the current size on every paint, keeping its
        // aspect ratio.
        p.drawImage(rect(), image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation),
                    image_.scaled(size(), Qt::KeepAspectRatio).rect());
    }

private:
    QImage image_;
};

ProjectChild::ProjectChild(int kind, Settings& settings, const ProgramEnvironment& env, Notifier& notifier,
                           ConfigDialog* config)
    : kind_(kind), settings_(settings), env_(env), notifier_(notifier), config_(config) {}

// Job control has ended a burn of this window's picture when the window closed (the frame's
// DrawingClosing), before the picture goes.
ProjectChild::~ProjectChild() = default;

QWidget* ProjectChild::Widget() {
    // The view is made only once, so the first call fixes which picture it shows.
    if (!view_) view_ = new ProjectView(raster_.get());
    return view_;
}

bool ProjectChild::Load(const QString& file) {
    const std::string name = file.toStdString();
    RasterPicture picture;
    QImage shown;
    QString reason;
    // The size check runs first, so a file that does not fit is never decoded. Either failure
    // reports the file name with the reason given by the check that failed.
    if (!PictureFileFits(file, env_, reason) || !DecodePicture(file, picture, shown, reason)) {
        notifier_.Message(env_.Text(TextId::PictureCannotBeRead) + name + "\n" + reason.toStdString(),
                          MessageKind::Error);
        return false;
    }
    raster_ = std::make_unique<RasterProject>();
    if (!raster_->LoadBMP(std::move(picture), settings_, config_)) {
        notifier_.Message(env_.Text(TextId::DrawingCannotBeRead) + name, MessageKind::Error);
        raster_.reset();
        return false;
    }
    // job_ is declared after raster_, so it is destroyed before the project it is built on.
    job_ = std::make_unique<RasterJobDrawing>(*raster_);
    return true;
}

void ProjectChild::Repaint() {
    // Does nothing until Widget has made the view.
    if (view_) view_->update();
}

}  // namespace vellisk::ui
