#pragma once
// The program's reader and writer behind a project's load and save.
#include <array>
#include <memory>
#include <string>

#include "drawing_files/job_machine.h"
#include "drawing_files/job_sink.h"
#include "drawing_files/job_writer.h"
#include "drawing_window/project.h"

namespace vellisk {

// Writes a project's figures as the machine job "out.cnx" (output kinds 4 and 5) or as an HPGL
// file (output kind 1), with the settings of the job (read by the caller when the job's road
// began), the job's start height (mm) it was handed and the machine in force at the moment the
// output is opened. After a machine job the extents of its moves are kept in this writer
// (ExtentMin, ExtentMax).
class JobFileWriter : public FigureWriter {
public:
    JobFileWriter(MachineContext& ctx, double startZ, const CutSettings& settings, int outputKind,
                  double gcodePower = 0.0);
    ~JobFileWriter() override;

    void OpenOutput(const std::string& path, int kind) override;
    void WriteLayerSettings(double speed, double power) override;
    void WriteFigure(tfigura& figure) override;
    void WriteEntries(std::size_t count, const EntryLender& lend) override;
    void CloseOutput() override;
    // The space the moves of the job last closed cover, mm (zeros for an HPGL output).
    const std::array<double, 3>& ExtentMin() const { return extentMin_; }
    const std::array<double, 3>& ExtentMax() const { return extentMax_; }

private:
    MachineContext& ctx_;
    double startZ_;
    const CutSettings settings_;
    int outputKind_;
    double gcodePower_;
    std::unique_ptr<JobSink> sink_;
    std::unique_ptr<JobMachine> machine_;
    std::unique_ptr<JobWriter> writer_;
    std::array<double, 3> extentMin_{}, extentMax_{};
};

}  // namespace vellisk
