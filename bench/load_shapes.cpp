// Loading and preparing drawings whose shape takes the load's other roads: squares exploded into
// LINE entities written grouped by kind (every square's first edge, then every second edge, ...;
// the load joins each square's edges again, taking the piece read long before out of the
// figure list) at 12,500 / 25,000 / 50,000 squares, and short LINE entities crossing in pairs
// (each pair becomes a drilling point, taking out a line read long before) at 100,000 /
// 200,000 / 400,000 and 1,000,000 lines; and the generated DXF of lines, arcs, circles and bulged
// polylines (bench/project_load's, 200,000 entities: 42 MB, 8 million points) at 50,000 /
// 100,000 / 200,000 entities. Target: twice the drawing in at most 2.2 times the time, for the
// whole load and for each step; a million crossing lines under 10 s; the dense DXF loaded and
// prepared within 4 times its reading (`per_read`). And one long path exploded into LINE
// entities at 20,000 / 40,000 / 80,000 pieces, written in its own order and last piece first
// (as some CAD exports and reversed tool paths write it; the load then joins every piece to
// the path's start): a doubling within 2.2 times the time, and the path written last piece first
// within twice the time of the same path in its own order (`load_per_in_order`, and
// `cpu_per_in_order` of the processor time); its loads are short and run five times a size.
//
// Each size runs in three repetitions of one load; a repetition times the whole load and
// preparation (`Project::Load`, the timed figure), then the reading alone (the reader through
// its figures, nothing kept) and each preparation step run again on the loaded project:
// nesting, ordering keys, directions, cutting order (with its nested keys), tool paths (offset,
// 3-D paths and measuring). The clean-up of the import (joining, duplicates, crossings, figure
// parameters) is what the load takes beyond the reading and these steps (`cleanup_s`). Each
// counter `<step>_s` is the repetitions' median in seconds; `<step>_x2` is the fastest of the
// size against the fastest of the half size (the growth per doubling); `load_x2` the same of
// the whole load. `cpu_s` is the processor time of all the process's threads during the load:
// on a machine shared with other work its growth (`cpu_x2`) shows the work's own growth better
// than the wall time, which other programs' threads stretch. `contour_points` and `path_points` count the points the prepared project keeps
// (24 and 16 bytes each: a contour point has its height, a cutting path lies in the plan).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_drawings.h"
#include "peak_memory.h"
#include "drawing_window/project.h"
#include "machine_link/machine_context.h"
#include "platform/notifier.h"
#include "settings/settings.h"
#include "support/machine_rig.h"

namespace {

using namespace vellisk;

enum class Shape { Exploded, Crossing, Dense, PathInOrder, PathLastPieceFirst };

// The processor time of every thread of the process so far, in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest time of each (shape, step, size) so far.
std::map<std::tuple<int, std::string, int>, double>& Fastest() {
    static std::map<std::tuple<int, std::string, int>, double> fastest;
    return fastest;
}

void Report(benchmark::State& state, Shape shape, int size, const std::string& step, double seconds) {
    double& best = Fastest().try_emplace({static_cast<int>(shape), step, size}, 1e300).first->second;
    best = std::min(best, seconds);
    state.counters[step + "_s"] = seconds;
    const auto half = Fastest().find({static_cast<int>(shape), step, size / 2});
    if (half != Fastest().end() && half->second > 0) state.counters[step + "_x2"] = best / half->second;
}

// The reading of the drawing at `path` alone: the reader through its figures, nothing kept.
double ReadSeconds(const std::filesystem::path& path) {
    return Seconds([&] {
        Settings settings;
        test::MachineRig machine;
        auto reader = MakeDrawingInput(machine.ctx, settings);
        if (reader->OpenInput(path.string(), KindDxf) != 0) return;
        tfigura f;
        while (!reader->EndOfFile()) {
            f = tfigura{};
            reader->ReadFigure(f);
        }
        reader->CloseInput();
    });
}

// Loads and prepares the drawing at `path`, which should give `expected` figures (-1: any).
void LoadDrawing(benchmark::State& state, Shape shape, const std::filesystem::path& path, std::int32_t expected) {
    const int size = static_cast<int>(state.range(0));
    std::int32_t kept = 0;
    for (auto _ : state) {
        Settings settings;
        test::MachineRig machine;
        SilentNotifier notifier;
        Project project(KindDxf, settings, machine.ctx, machine.env, machine.startHeight, notifier);
        auto input = MakeDrawingInput(machine.ctx, settings);
        LoadResult result;
        const double cpu0 = ProcessCpuSeconds();
        const double load = Seconds([&] { result = project.Load(path.string(), *input); });
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(load);
        if (result.status != LoadStatus::Ok || (expected >= 0 && project.Count() != expected)) {
            state.SkipWithError("drawing not loaded as expected");
            return;
        }
        kept = project.Count();
        double contourPoints = 0, pathPoints = 0;
        for (const auto& f : project.Figures) {
            contourPoints += static_cast<double>(f->Contour.size());
            pathPoints += static_cast<double>(f->CutPath.size() + f->PolishPath.size());
        }
        state.counters["contour_points"] = contourPoints;
        state.counters["path_points"] = pathPoints;
        Report(state, shape, size, "load", load);
        Report(state, shape, size, "cpu", cpu);
        double steps = 0.0;
        const double read = ReadSeconds(path);
        Report(state, shape, size, "read", read);
        state.counters["per_read"] = load / read;
        const std::pair<const char*, std::function<void()>> prep[] = {
            {"nesting", [&] { project.co_w_czym(); }},
            {"keys", [&] { project.ustal_dist(); }},
            {"direction",
             [&] {
                 project.JakiKierunek(-1);
                 project.UstawKierunek();
             }},
            {"order", [&] { project.UstawKolejnosc(); }},
            {"toolpaths", [&] { project.AddOutline(); }},
        };
        for (const auto& [name, run] : prep) {
            const double s = Seconds(run);
            steps += s;
            Report(state, shape, size, name, s);
        }
        Report(state, shape, size, "cleanup", std::max(0.0, load - read - steps));
        benchmark::DoNotOptimize(project.Figures.data());
    }
    state.counters["figures"] = kept;
}

void LoadShape(benchmark::State& state, Shape shape) {
    const int size = static_cast<int>(state.range(0));
    const auto path = shape == Shape::Exploded   ? bench::ExplodedSquaresDrawing(size)
                      : shape == Shape::Crossing ? bench::CrossingLinesDrawing(size)
                                                 : bench::GeneratedDxfDrawing(size);
    const std::int32_t expected = shape == Shape::Exploded ? size : shape == Shape::Crossing ? size / 2 : -1;
    LoadDrawing(state, shape, path, expected);
}

void BM_DenseDxf(benchmark::State& state) { LoadShape(state, Shape::Dense); }

void BM_ExplodedSquares(benchmark::State& state) { LoadShape(state, Shape::Exploded); }
void BM_CrossingLines(benchmark::State& state) { LoadShape(state, Shape::Crossing); }

// One long path, a serpentine of 400 points to a row, 3 mm apart, exploded into `pieces` LINE
// entities, each drawn in the path's direction: in the path's order, or last piece first, so
// that every piece read joins the start of the path read so far.
std::filesystem::path PathPiecesDrawing(int pieces, bool lastPieceFirst) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ((lastPieceFirst ? "vellisk_path_last_first_" : "vellisk_path_in_order_") + std::to_string(pieces) + ".dxf");
    if (std::filesystem::exists(path)) return path;
    auto point = [](int i) {
        const int row = i / 400, along = row % 2 == 0 ? i % 400 : 399 - i % 400;
        return std::array<double, 2>{along * 3.0, row * 3.0};
    };
    std::vector<std::array<double, 4>> lines;
    lines.reserve(static_cast<std::size_t>(pieces));
    for (int i = 0; i < pieces; ++i) {
        const auto a = point(i), b = point(i + 1);
        lines.push_back({a[0], a[1], b[0], b[1]});
    }
    if (lastPieceFirst) std::reverse(lines.begin(), lines.end());
    test::WriteGenerated(path, test::GeneratedDxfLines(lines));
    return path;
}

void BM_PathInOrder(benchmark::State& state) {
    LoadDrawing(state, Shape::PathInOrder, PathPiecesDrawing(static_cast<int>(state.range(0)), false), 1);
}
void BM_PathLastPieceFirst(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    LoadDrawing(state, Shape::PathLastPieceFirst, PathPiecesDrawing(pieces, true), 1);
    // Against the fastest load of the same path in its own order (run before), in wall and in
    // processor time.
    const auto& fastest = Fastest();
    for (const char* step : {"load", "cpu"}) {
        const auto inOrder = fastest.find({static_cast<int>(Shape::PathInOrder), step, pieces});
        const auto lastFirst = fastest.find({static_cast<int>(Shape::PathLastPieceFirst), step, pieces});
        if (inOrder != fastest.end() && lastFirst != fastest.end() && inOrder->second > 0)
            state.counters[std::string(step) + "_per_in_order"] = lastFirst->second / inOrder->second;
    }
}

// The dense drawing: 200,000 lines, arcs, circles and bulged squares at random places in a
// 1000 x 1000 mm square (GeneratedDenseDxf, a fixed seed; 8 million points), so that figures
// overlap, cross and lie inside each other. Each repetition reads the drawing alone (the reader
// through its figures, nothing kept), then loads and prepares it (`Project::Load`, the timed
// figure). Counters: `read_s` and `load_s` (wall time), `per_read` = load / read (target at
// most 3), `cpu_s` (processor time of all threads during the load) and `cores` = cpu_s / load_s,
// how many cores the load kept busy; `peak_MiB`, the resident memory the load adds at its
// highest (measured once in a child process; target at most 300 MiB), and `peak_B_per_point`
// over the contour points kept (`points`).
void BM_DenseRandomDxf(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto path = bench::DenseDxfDrawing(size);
    // Loads the drawing; the wall and processor time of the load alone (not of the project's end).
    auto load = [&](double* points, double* seconds = nullptr, double* cpu = nullptr) {
        Settings settings;
        test::MachineRig machine;
        SilentNotifier notifier;
        Project project(KindDxf, settings, machine.ctx, machine.env, machine.startHeight, notifier);
        auto input = MakeDrawingInput(machine.ctx, settings);
        LoadResult result;
        const double cpu0 = ProcessCpuSeconds();
        const double wall = Seconds([&] { result = project.Load(path.string(), *input); });
        if (cpu) *cpu = ProcessCpuSeconds() - cpu0;
        if (seconds) *seconds = wall;
        if (points) {
            *points = 0;
            for (const auto& f : project.Figures) *points += static_cast<double>(f->Contour.size());
        }
        return result.status == LoadStatus::Ok && project.Count() > 0;
    };
    static std::map<int, double> peaks;
    if (!peaks.contains(size)) peaks[size] = bench::PeakMiB([&] { load(nullptr); });
    double points = 0;
    for (auto _ : state) {
        const double read = ReadSeconds(path);
        double seconds = 0, cpu = 0;
        if (!load(&points, &seconds, &cpu)) {
            state.SkipWithError("drawing not loaded");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["read_s"] = read;
        state.counters["load_s"] = seconds;
        state.counters["per_read"] = seconds / read;
        state.counters["cpu_s"] = cpu;
        state.counters["cores"] = cpu / seconds;
    }
    state.counters["points"] = points;
    state.counters["peak_MiB"] = peaks[size];
    state.counters["peak_B_per_point"] = points > 0 ? peaks[size] * 1048576.0 / points : 0.0;
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes, int repetitions) {
    for (int n : sizes) b->Arg(n);
    b->Iterations(1)
        ->Repetitions(repetitions)
        ->UseManualTime()
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK(BM_ExplodedSquares)->Apply([](auto* b) { Sizes(b, {12500, 25000, 50000}, 3); });
BENCHMARK(BM_CrossingLines)->Apply([](auto* b) { Sizes(b, {100000, 200000, 400000}, 3); });
BENCHMARK(BM_CrossingLines)->Apply([](auto* b) { Sizes(b, {1000000}, 1); });
BENCHMARK(BM_DenseDxf)->Apply([](auto* b) { Sizes(b, {50000, 100000, 200000}, 3); });
BENCHMARK(BM_PathInOrder)->Apply([](auto* b) { Sizes(b, {20000, 40000, 80000}, 5); });
BENCHMARK(BM_PathLastPieceFirst)->Apply([](auto* b) { Sizes(b, {20000, 40000, 80000}, 5); });
BENCHMARK(BM_DenseRandomDxf)->Apply([](auto* b) { Sizes(b, {200000}, 3); });
