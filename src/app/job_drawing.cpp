/*
 * Adapts a drawing window's vector project and a bitmap project to the interface job control
 * starts jobs from. ProjectJobDrawing reads kind, size, figures and selection straight from the
 * project. Each of its three save methods hands one write step to a single template. That template
 * builds the job file writer, runs the step, and collects the extents the writer recorded.
 * RasterJobDrawing reports the bitmap kind and lets the burn set its size in mm.
 */
#include "app/job_drawing.h"

#include "drawing_window/project.h"
#include "drawing_window/project_io.h"
#include "drawing_window/raster_project.h"
#include "model/core_error.h"
#include "platform/notifier.h"
#include "settings/cut_settings.h"

namespace vellisk {

int ProjectJobDrawing::Kind() const { return project_.ProjectKind; }
double ProjectJobDrawing::Width() const { return project_.ProjectWidth; }
double ProjectJobDrawing::Height() const { return project_.ProjectHeight; }
double ProjectJobDrawing::GcodeMaxZ() const { return project_.GcodeMaxZ; }
std::int32_t ProjectJobDrawing::FigureCount() const { return project_.Count(); }
std::int32_t ProjectJobDrawing::SelectedFigure() const { return project_.SelectedFigure; }

bool ProjectJobDrawing::HatchingDone() const { return project_.HatchingDone(); }

std::optional<double> ProjectJobDrawing::AddOutline(const CutSettings& settings) {
    // The selection is kept before the rebuild and put back after it, whatever the rebuild leaves
    // there, so SaveSelected and SaveFromSelected still find the figure the operator chose.
    const std::int32_t selected = project_.SelectedFigure;
    const std::optional<double> startZ = project_.AddOutline(settings);
    project_.SelectedFigure = selected;
    return startZ;
}

// A write that fails (a file that cannot be made, a value the job file cannot hold) is told to
// the operator; the job is then not started.
template <typename Write>
std::optional<WrittenJob> ProjectJobDrawing::Written(const std::filesystem::path& file, int outputKind,
                                                     const CutSettings& settings, double startZ, Write write) {
    try {
        // The writer is made inside the try, so a CoreError from its constructor or from the write
        // step becomes a message and an empty result.
        JobFileWriter writer(ctx_, startZ, settings, outputKind, project_.GcodePower);
        // A write step that answers false gives none with no message from here.
        if (!write(file.string(), writer)) return std::nullopt;
        WrittenJob written;
        written.path = file;
        // The extents are those the writer recorded while the figures went through it.
        written.extentMin = writer.ExtentMin();
        written.extentMax = writer.ExtentMax();
        return written;
    } catch (const CoreError& e) {
        notifier_.Message(e.what(), MessageKind::Error);
        return std::nullopt;
    }
}

std::optional<WrittenJob> ProjectJobDrawing::Save(const std::filesystem::path& file, std::int32_t first,
                                                  std::int32_t last, int outputKind, const CutSettings& settings,
                                                  double startZ) {
    return Written(file, outputKind, settings, startZ, [&](const std::string& name, JobFileWriter& writer) {
        // This project save gives no answer, so a failure arrives only as a CoreError caught in
        // Written.
        project_.Save(name, first, last, writer);
        return true;
    });
}

std::optional<WrittenJob> ProjectJobDrawing::SaveSelected(const std::filesystem::path& file,
                                                          const CutSettings& settings, double startZ) {
    // Output kind 4 is the vector job; only the selected figure is written.
    return Written(file, 4, settings, startZ, [&](const std::string& name, JobFileWriter& writer) {
        return project_.Save_selected(name, writer);
    });
}

std::optional<WrittenJob> ProjectJobDrawing::SaveFromSelected(const std::filesystem::path& file,
                                                              const CutSettings& settings, double startZ) {
    return Written(file, 4, settings, startZ, [&](const std::string& name, JobFileWriter& writer) {
        // Writes the selected figure and every one after it.
        return project_.Save_from_selected(name, writer);
    });
}

// The kind is the class's constant, not a field of the project.
int RasterJobDrawing::Kind() const { return RasterProject::kKind; }
double RasterJobDrawing::Width() const { return project_.ProjectWidth; }
double RasterJobDrawing::Height() const { return project_.ProjectHeight; }
const RasterPicture* RasterJobDrawing::Picture() const { return &project_.Picture; }
void RasterJobDrawing::SetSizeMm(double width, double height) {
    // Width and Height then report this configured size.
    project_.ProjectWidth = width;
    project_.ProjectHeight = height;
}

}  // namespace vellisk
