#pragma once
// Drawings generated for the benchmarks, written once into the temporary folder.
#include <filesystem>
#include <string>

#include "support/generated_drawings.h"

namespace vellisk::bench {

// A grid of `figures` / 2 squares of 40 mm, each with a 20 mm hole, 50 mm apart (HPGL units).
std::filesystem::path GridDrawing(int figures) {
    const auto path = std::filesystem::temp_directory_path() / ("vellisk_grid_" + std::to_string(figures) + ".plt");
    if (std::filesystem::exists(path)) return path;
    test::WriteGenerated(path, test::GeneratedGrid(figures));
    return path;
}

// The generated DXF R12 of `entities` lines, arcs, circles and bulged closed polylines (200,000
// entities: about 42 MB).
std::filesystem::path GeneratedDxfDrawing(int entities) {
    const auto path = std::filesystem::temp_directory_path() / ("vellisk_dxf_" + std::to_string(entities) + ".dxf");
    if (std::filesystem::exists(path)) return path;
    test::WriteGenerated(path, test::GeneratedDxf(entities));
    return path;
}

// `squares` squares exploded into LINE entities grouped by kind (every first edge, then every
// second edge, ...), as a DXF.
std::filesystem::path ExplodedSquaresDrawing(int squares) {
    const auto path = std::filesystem::temp_directory_path() / ("vellisk_exploded_" + std::to_string(squares) + ".dxf");
    if (std::filesystem::exists(path)) return path;
    test::WriteGenerated(path, test::GeneratedExplodedSquares(squares));
    return path;
}

// `lines` short LINE entities crossing in pairs, every pair's second line read long after its
// first, as a DXF.
std::filesystem::path CrossingLinesDrawing(int lines) {
    const auto path = std::filesystem::temp_directory_path() / ("vellisk_crossing_" + std::to_string(lines) + ".dxf");
    if (std::filesystem::exists(path)) return path;
    test::WriteGenerated(path, test::GeneratedCrossingLines(lines));
    return path;
}

// The dense DXF of `entities` lines, arcs, circles and bulged squares at random places, made
// with the fixed seed (200,000 entities: about 39 MB, 8 million points).
std::filesystem::path DenseDxfDrawing(int entities) {
    const auto path = std::filesystem::temp_directory_path() / ("vellisk_dense_" + std::to_string(entities) + ".dxf");
    if (std::filesystem::exists(path)) return path;
    test::WriteGenerated(path, test::GeneratedDenseDxf(entities));
    return path;
}

}  // namespace vellisk::bench
