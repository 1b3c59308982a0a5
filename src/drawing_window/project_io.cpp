/*
 * Adapts the program's drawing reader to the loading interface and implements the writer behind
 * saving. FileDrawingInput forwards every call to one reader, handing it the depth multiplier and
 * the machine's G-code feed and power limits when a file is opened. JobFileWriter builds a file
 * sink, a job machine and a job writer on each OpenOutput, and refuses writing calls until then.
 * On CloseOutput it keeps the extents of a machine job before letting all three go.
 */
#include "drawing_window/project_io.h"

#include <filesystem>
#include <optional>

#include "drawing_files/hpgl.h"
#include "drawing_files/job_machine_context.h"
#include "machine_link/machine_context.h"
#include "model/core_error.h"
#include "settings/settings.h"

namespace vellisk {

namespace {

// Reads every kind of drawing with the program's reader.
class FileDrawingInput : public DrawingInput {
public:
    FileDrawingInput(MachineContext& ctx, const Settings& settings) : ctx_(ctx), settings_(settings) {}

    int OpenInput(const std::string& path, int kind) override {
        DrawingReaderSettings rs;
        rs.mnoznikZ = settings_.Number(setting::DepthMultiplier);
        const tplotparams& p = ctx_.PlotParams;
        // The limits are read from the plot parameters in force when the file is opened, not when
        // the reader was made.
        rs.gcode = GcodeLimits{double(p.MinFeed), double(p.MaxWorkSpeed), double(p.PowerMin), double(p.PowerMax)};
        return reader_.OpenInput(path, kind, rs);
    }
    void ReadFigure(tfigura& figure) override { reader_.ReadFigure(figure); }
    bool EndOfFile() const override { return reader_.EndOfFile; }
    void CloseInput() override { reader_.CloseInput(); }
    std::string Where() const override { return "line " + std::to_string(reader_.LineNumber()); }
    std::vector<std::string> Warnings() const override { return reader_.Warnings(); }
    double GcodePower() const override { return reader_.GcodePower(); }
    bool GcodeFeedSet() const override { return reader_.GcodeFeedSet(); }
    double FractionRead() const override { return reader_.FractionRead(); }

private:
    MachineContext& ctx_;
    const Settings& settings_;
    Thpgl reader_;
};

}  // namespace

std::unique_ptr<DrawingInput> MakeDrawingInput(MachineContext& ctx, const Settings& settings) {
    return std::make_unique<FileDrawingInput>(ctx, settings);
}

JobFileWriter::JobFileWriter(MachineContext& ctx, double startZ, const CutSettings& settings, int outputKind,
                             double gcodePower)
    : ctx_(ctx), startZ_(startZ), settings_(settings), outputKind_(outputKind), gcodePower_(gcodePower) {}

JobFileWriter::~JobFileWriter() = default;

void JobFileWriter::OpenOutput(const std::string& path, int kind) {
    // The old writer goes first because it refers to the sink and machine that the next two lines
    // replace; a second OpenOutput thus starts a fresh job.
    writer_.reset();
    // The sink's flag is true for every output kind other than HPGL.
    sink_ = std::make_unique<FileJobSink>(path, outputKind_ != OutputHpgl);
    machine_ = std::make_unique<JobMachine>(JobMachineOf(ctx_, startZ_, gcodePower_));
    writer_ = std::make_unique<JobWriter>(*sink_, *machine_, settings_);
    writer_->OpenOutput(kind, outputKind_);
}

void JobFileWriter::WriteLayerSettings(double speed, double power) {
    // Each writing call throws before OpenOutput or after CloseOutput, since both leave writer_
    // null.
    if (!writer_) throw CoreError::io("job output is not open");
    writer_->WriteLayerSettings(speed, power);
}

void JobFileWriter::WriteFigure(tfigura& figure) {
    if (!writer_) throw CoreError::io("job output is not open");
    writer_->WriteFigure(figure);
}

void JobFileWriter::WriteEntries(std::size_t count, const EntryLender& lend) {
    if (!writer_) throw CoreError::io("job output is not open");
    writer_->WriteFigures(count, lend);
}

void JobFileWriter::CloseOutput() {
    if (!writer_) throw CoreError::io("job output is not open");
    writer_->CloseOutput();
    // Only a machine job has extents; after an HPGL output the earlier values stay, which are
    // zeros for a fresh writer.
    if (outputKind_ != OutputHpgl) {
        const tpunkt& lo = writer_->JobExtentMin();
        const tpunkt& hi = writer_->JobExtentMax();
        extentMin_ = {lo.X, lo.Y, lo.Z};
        extentMax_ = {hi.X, hi.Y, hi.Z};
    }
    // Released in reverse order of building: the writer before the machine and sink it refers to.
    writer_.reset();
    machine_.reset();
    sink_.reset();
}

}  // namespace vellisk
