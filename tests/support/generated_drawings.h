#pragma once
// Drawings generated for the reading tests and the reading benchmarks, as CAD programs, plotter
// drivers and CAM programs write them: a DXF R12 of lines, arcs, circles and bulged closed
// polylines, a G-code program of rapid, feed and arc moves, a plot of long pen-down runs and a
// plot of a grid of squares with holes; squares exploded into lines and lines crossing in pairs;
// a dense DXF of such entities at random places.
// Header only, so that the benchmarks use the same drawings without the test framework.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace vellisk::test {

namespace generated_detail {

inline void Pair(std::string& s, const char* code, const char* value, const char* eol) {
    s += code;
    s += eol;
    s += value;
    s += eol;
}

inline void PairNum(std::string& s, const char* code, double v, const char* eol) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);  // generated input only; "C" locale
    Pair(s, code, buf, eol);
}

}  // namespace generated_detail

// A DXF R12 of `entities` entities (200,000 make about 42 MB), lines ended by `eol`.
inline std::string GeneratedDxf(int entities, const char* eol = "\n") {
    using generated_detail::Pair;
    auto num = [eol](std::string& s, const char* code, double v) { generated_detail::PairNum(s, code, v, eol); };
    std::string s;
    s.reserve(static_cast<std::size_t>(entities) * 220 + 256);
    Pair(s, "  0", "SECTION", eol);
    Pair(s, "  2", "HEADER", eol);
    Pair(s, "  9", "$ACADVER", eol);
    Pair(s, "  1", "AC1009", eol);
    Pair(s, "  0", "ENDSEC", eol);
    Pair(s, "  0", "SECTION", eol);
    Pair(s, "  2", "ENTITIES", eol);
    auto common = [&s, eol](int i) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        Pair(s, "  5", handle, eol);
        Pair(s, "  6", "CONTINUOUS", eol);
    };
    // The start of a LINE, ARC or CIRCLE: its name, handle, layer, colour and first point.
    auto head = [&](int i, const char* name, const char* colour, double x, double y) {
        Pair(s, "  0", name, eol);
        common(i);
        Pair(s, "  8", "CUT", eol);
        Pair(s, " 62", colour, eol);
        num(s, " 10", x);
        num(s, " 20", y);
        num(s, " 30", 0.0);
    };
    for (int i = 0; i < entities; ++i) {
        double x = (i % 1000) * 3.0, y = (i / 1000) * 3.0;
        switch (i % 4) {
            case 0:
                head(i, "LINE", "1", x, y);
                num(s, " 11", x + 2.5);
                num(s, " 21", y + 1.25);
                num(s, " 31", 0.0);
                break;
            case 1:
                head(i, "ARC", "2", x, y);
                num(s, " 40", 1.2);
                num(s, " 50", 30.0);
                num(s, " 51", 300.0);
                break;
            case 2:
                head(i, "CIRCLE", "3", x, y);
                num(s, " 40", 1.0);
                break;
            default:
                Pair(s, "  0", "POLYLINE", eol);
                common(i);
                Pair(s, "  8", "CUT", eol);
                Pair(s, " 66", "1", eol);
                num(s, " 10", 0.0);
                num(s, " 20", 0.0);
                num(s, " 30", 0.0);
                Pair(s, " 70", "1", eol);
                for (int v = 0; v < 4; ++v) {
                    Pair(s, "  0", "VERTEX", eol);
                    Pair(s, "  8", "CUT", eol);
                    num(s, " 10", x + (v == 1 || v == 2 ? 2.0 : 0.0));
                    num(s, " 20", y + (v >= 2 ? 2.0 : 0.0));
                    num(s, " 30", 0.0);
                    num(s, " 42", v % 2 ? 0.0 : 0.4142);
                }
                Pair(s, "  0", "SEQEND", eol);
                Pair(s, "  8", "CUT", eol);
                break;
        }
    }
    Pair(s, "  0", "ENDSEC", eol);
    Pair(s, "  0", "EOF", eol);
    return s;
}

// A DXF R12 of `entities` entities at random places in a 1000 x 1000 mm square (200,000 make
// about 42 MB and 8 million points once the arcs are divided), in turn a LINE of up to 5 mm in
// X and in Y, an ARC of radius 0.5 to 5 mm between random start and end angles, a CIRCLE of
// radius 0.5 to 5 mm and a closed 3 x 3 mm POLYLINE square with a bulge of 0.3 on every vertex:
// a dense drawing whose figures overlap, cross and lie inside each other as they fall. The
// same `seed` gives the same drawing on every machine.
inline std::string GeneratedDenseDxf(int entities, std::uint64_t seed = 48) {
    using generated_detail::Pair;
    auto num = [](std::string& s, const char* code, double v) { generated_detail::PairNum(s, code, v, "\n"); };
    // splitmix64: the same numbers wherever it runs, unlike the standard distributions.
    std::uint64_t state = seed;
    auto uniform = [&state](double lo, double hi) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return lo + (hi - lo) * static_cast<double>(z >> 11) * 0x1.0p-53;
    };
    std::string s;
    s.reserve(static_cast<std::size_t>(entities) * 230 + 256);
    Pair(s, "  0", "SECTION", "\n");
    Pair(s, "  2", "HEADER", "\n");
    Pair(s, "  9", "$ACADVER", "\n");
    Pair(s, "  1", "AC1009", "\n");
    Pair(s, "  0", "ENDSEC", "\n");
    Pair(s, "  0", "SECTION", "\n");
    Pair(s, "  2", "ENTITIES", "\n");
    // An entity's name, handle, line type and layer.
    auto common = [&](int i, const char* name) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        Pair(s, "  0", name, "\n");
        Pair(s, "  5", handle, "\n");
        Pair(s, "  6", "CONTINUOUS", "\n");
        Pair(s, "  8", "CUT", "\n");
    };
    auto head = [&](int i, const char* name, const char* colour) {
        common(i, name);
        Pair(s, " 62", colour, "\n");
    };
    auto point = [&](const char* x, const char* y, const char* z, double px, double py) {
        num(s, x, px);
        num(s, y, py);
        num(s, z, 0.0);
    };
    for (int i = 0; i < entities; ++i) {
        const double x = uniform(0.0, 1000.0), y = uniform(0.0, 1000.0);
        switch (i % 4) {
            case 0:
                head(i, "LINE", "1");
                point(" 10", " 20", " 30", x, y);
                point(" 11", " 21", " 31", x + uniform(-5.0, 5.0), y + uniform(-5.0, 5.0));
                break;
            case 1:
                head(i, "ARC", "2");
                point(" 10", " 20", " 30", x, y);
                num(s, " 40", uniform(0.5, 5.0));
                num(s, " 50", uniform(0.0, 360.0));
                num(s, " 51", uniform(0.0, 360.0));
                break;
            case 2:
                head(i, "CIRCLE", "3");
                point(" 10", " 20", " 30", x, y);
                num(s, " 40", uniform(0.5, 5.0));
                break;
            default:
                common(i, "POLYLINE");
                Pair(s, " 66", "1", "\n");
                point(" 10", " 20", " 30", 0.0, 0.0);
                Pair(s, " 70", "1", "\n");
                for (int v = 0; v < 4; ++v) {
                    Pair(s, "  0", "VERTEX", "\n");
                    Pair(s, "  8", "CUT", "\n");
                    point(" 10", " 20", " 30", x + (v == 1 || v == 2 ? 3.0 : 0.0), y + (v >= 2 ? 3.0 : 0.0));
                    num(s, " 42", 0.3);
                }
                Pair(s, "  0", "SEQEND", "\n");
                Pair(s, "  8", "CUT", "\n");
                break;
        }
    }
    Pair(s, "  0", "ENDSEC", "\n");
    Pair(s, "  0", "EOF", "\n");
    return s;
}

// A DXF R12 of bare LINE entities, lines ended by "\n": each line is x0, y0, x1, y1 (mm).
inline std::string GeneratedDxfLines(const std::vector<std::array<double, 4>>& lines) {
    using generated_detail::Pair;
    auto num = [](std::string& s, const char* code, double v) { generated_detail::PairNum(s, code, v, "\n"); };
    std::string s;
    s.reserve(lines.size() * 120 + 256);
    Pair(s, "  0", "SECTION", "\n");
    Pair(s, "  2", "ENTITIES", "\n");
    for (const auto& l : lines) {
        Pair(s, "  0", "LINE", "\n");
        Pair(s, "  8", "0", "\n");
        num(s, " 10", l[0]);
        num(s, " 20", l[1]);
        num(s, " 11", l[2]);
        num(s, " 21", l[3]);
    }
    Pair(s, "  0", "ENDSEC", "\n");
    Pair(s, "  0", "EOF", "\n");
    return s;
}

// `squares` squares of 4 mm, 5 mm apart, 250 to a row, exploded into LINE entities as CAD
// programs write them grouped by kind: every square's first edge, then every second edge, then
// the third and the fourth. The load joins each square's four edges back into one figure.
inline std::string GeneratedExplodedSquares(int squares) {
    std::vector<std::array<double, 4>> lines;
    lines.reserve(static_cast<std::size_t>(squares) * 4);
    for (int edge = 0; edge < 4; ++edge)
        for (int i = 0; i < squares; ++i) {
            const double x = (i % 250) * 5.0, y = (i / 250) * 5.0;
            const double cx[] = {x, x + 4.0, x + 4.0, x}, cy[] = {y, y, y + 4.0, y + 4.0};
            lines.push_back({cx[edge], cy[edge], cx[(edge + 1) % 4], cy[(edge + 1) % 4]});
        }
    return GeneratedDxfLines(lines);
}

// `count` short LINE entities (an even count) that cross in pairs, 1,000 crossings to a row: the
// first half every pair's falling line, the second half every pair's rising line in another
// order, so that each crossing takes out a line read long before. The load turns every pair
// into one drilling point.
inline std::string GeneratedCrossingLines(int count) {
    const int pairs = count / 2;
    std::vector<std::array<double, 4>> lines;
    lines.reserve(static_cast<std::size_t>(pairs) * 2);
    auto centre = [](int i) { return std::array<double, 2>{(i % 1000) * 3.0, (i / 1000) * 3.0}; };
    for (int i = 0; i < pairs; ++i) {
        const auto c = centre(i);
        lines.push_back({c[0] - 1.0, c[1] + 0.8, c[0] + 1.0, c[1] - 0.8});
    }
    // The rising lines by a fixed stride through the pairs (a stride prime to the count visits
    // every pair once).
    std::size_t stride = 7919;
    while (std::gcd(stride, static_cast<std::size_t>(pairs)) != 1) stride += 2;
    for (std::size_t k = 0, i = 0; k < static_cast<std::size_t>(pairs); ++k, i = (i + stride) % pairs) {
        const auto c = centre(static_cast<int>(i));
        lines.push_back({c[0] - 0.9, c[1] - 1.0, c[0] + 0.9, c[1] + 1.1});
    }
    return GeneratedDxfLines(lines);
}

// A G-code program of `moves` moves (1,000,000 make about 27 MB): rapid moves, feed moves with
// and without Z, and clockwise arcs.
inline std::string GeneratedGcode(int moves) {
    std::string s;
    s.reserve(static_cast<std::size_t>(moves) * 28 + 64);
    s += "G21 G90 G17\n";
    char buf[64];
    for (int i = 0; i < moves; ++i) {
        double x = (i % 2000) * 0.05, y = (i / 2000) * 0.05;
        int n;
        if (i % 100 == 0)
            n = std::snprintf(buf, sizeof buf, "G0 X%.3f Y%.3f Z5.0\n", x, y);
        else if (i % 50 == 25)
            n = std::snprintf(buf, sizeof buf, "G2 X%.3f Y%.3f I%.3f J%.3f\n", x, y, x - 0.5, y);
        else if (i % 3 == 0)
            n = std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f Z-0.500 F1200\n", x, y);
        else
            n = std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f F1200\n", x, y);
        s.append(buf, static_cast<std::size_t>(n));
    }
    s += "M30\n";
    return s;
}

// A plot as a plotter driver writes it: pen selects, pen-up moves and long pen-down runs of
// integer plotter units, one command per line (2,000 figures of 500 points make about 13 MB).
inline std::string GeneratedHpgl(int figures, int pointsPerFigure) {
    std::string s;
    s.reserve(static_cast<std::size_t>(figures) * static_cast<std::size_t>(pointsPerFigure) * 13 + 64);
    s += "IN;\r\nPW0.3,1;PW0.5,2;\r\n";
    char buf[64];
    for (int f = 0; f < figures; ++f) {
        int x0 = (f % 50) * 800, y0 = (f / 50) * 800;
        int n = std::snprintf(buf, sizeof buf, "SP%d;PU%d,%d;PD", 1 + f % 2, x0, y0);
        s.append(buf, static_cast<std::size_t>(n));
        for (int i = 1; i < pointsPerFigure; ++i) {
            // A wavy line across the figure's cell.
            int x = x0 + i, y = y0 + (i * 37) % 700;
            n = std::snprintf(buf, sizeof buf, i + 1 < pointsPerFigure ? "%d,%d," : "%d,%d", x, y);
            s.append(buf, static_cast<std::size_t>(n));
        }
        s += ";\r\n";
    }
    s += "PU;SP0;\r\n";
    return s;
}

// A grid of `figures` / 2 squares of 40 mm, each with a 20 mm hole, 50 mm apart, 100 to a row
// (HPGL units), as the speed benchmarks and the job checksums draw it.
inline std::string GeneratedGrid(int figures) {
    std::string s = "IN;SP1;\n";
    auto square = [&s](long x, long y, long side) {
        s += "PU" + std::to_string(x) + ',' + std::to_string(y) + ";PD" + std::to_string(x + side) + ',' +
             std::to_string(y) + ',' + std::to_string(x + side) + ',' + std::to_string(y + side) + ',' +
             std::to_string(x) + ',' + std::to_string(y + side) + ',' + std::to_string(x) + ',' + std::to_string(y) +
             ";\n";
    };
    for (int i = 0; i < figures / 2; ++i) {
        const long x = (i % 100) * 2000L, y = (i / 100) * 2000L;
        square(x, y, 1600);
        square(x + 400, y + 400, 800);
    }
    s += "PU0,0;SP0;\n";
    return s;
}

// Writes `text` to `path` (aborts when it cannot: generated input for tests and benchmarks).
inline void WriteGenerated(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
}

}  // namespace vellisk::test
