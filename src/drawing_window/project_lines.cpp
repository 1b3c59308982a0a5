// The cutting order of a hatched project: figure records and compact hatch lines side by side,
// and the records readers are lent for a line, one at a time in a reused record.
#include <algorithm>
#include <utility>

#include "drawing_window/bezier_fit.h"
#include "drawing_window/project.h"
#include "drawing_window/tool_path.h"
#include "model/core_error.h"
#include "model/numeric.h"

namespace vellisk {

namespace {

// The entry at position i; a position outside the list throws.
std::uint32_t CheckedEntry(const Project& p, std::int32_t i) {
    // Count is the length of Sequence when there are hatch lines, else of Figures, so this check
    // fits both forms of the cutting order.
    if (i < 0 || i >= p.Count())
        throw CoreError::range("figure " + std::to_string(i) + " of " + std::to_string(p.Count()));
    return p.EntryAt(i);
}

// A lent line counts as turned round when its record's first contour point now lies where the line
// ended; a line of zero length never counts, as swapping its ends would change nothing.
bool TurnedRound(const HatchLine& line, const tfigura& f) {
    if (f.Contour.size() != 2) return false;
    const tpunkt& a = f.Contour[0];
    return a.X == line.X1 && a.Y == line.Y1 && !(line.X0 == line.X1 && line.Y0 == line.Y1);
}

}  // namespace

tfigura& Project::Figure(std::int32_t i) {
    const std::uint32_t e = CheckedEntry(*this, i);
    if (e & kLineEntry) throw CoreError::range("entry " + std::to_string(i) + " is a hatch line");
    return *Figures[e];
}

const tfigura& Project::Figure(std::int32_t i) const { return const_cast<Project&>(*this).Figure(i); }

tfigura* Project::Record(std::int32_t i) const {
    const std::uint32_t e = CheckedEntry(*this, i);
    return (e & kLineEntry) ? nullptr : Figures[e].get();
}

HatchLine& Project::Line(std::int32_t i) {
    const std::uint32_t e = CheckedEntry(*this, i);
    if (!(e & kLineEntry)) throw CoreError::range("entry " + std::to_string(i) + " is a figure");
    return Lines[e & ~kLineEntry];
}

const HatchLine& Project::Line(std::int32_t i) const { return const_cast<Project&>(*this).Line(i); }

std::int32_t Project::PositionOf(const tfigura* record) const {
    // A linear search over the whole cutting order, one step per entry.
    for (std::int32_t k = 0; k < Count(); ++k)
        if (!IsLine(k) && Figures[EntryAt(k)].get() == record) return k;
    return -1;
}

// Figure entries of Sequence are renumbered to their new place among the records, so after the
// swap Figures follows the cutting order; hatch-line entries keep their value. Example: Sequence
// {2, L0, 0, 1} becomes {0, L0, 1, 2}.
void Project::KeepRecordsInCuttingOrder() {
    std::vector<std::unique_ptr<tfigura>> records;
    records.reserve(Figures.size());
    for (std::uint32_t& e : Sequence) {
        if (e & kLineEntry) continue;
        records.push_back(std::move(Figures[e]));
        e = static_cast<std::uint32_t>(records.size() - 1);
    }
    Figures.swap(records);
}

void Project::FillLineRecord(const HatchLine& line, tfigura& f, bool polishPath) const {
    // Every value is set afresh; the lists keep their room.
    std::vector<tpunkt> contour = std::move(f.Contour), polish = std::move(f.PolishPath), path = std::move(f.ToolPath3D);
    std::vector<PlanPoint> cut = std::move(f.CutPath);
    std::vector<std::uint16_t> profile = std::move(f.SpeedProfile);
    std::vector<BezierSegmentRecord> segments = std::move(f.BezierSegments), ramped = std::move(f.RampedBezierPath);
    // Resetting between moving the lists out and back puts every other field to its default, while
    // the lists, cleared below, keep their allocated room.
    f = tfigura{};
    f.Contour = std::move(contour);
    f.CutPath = std::move(cut);
    f.PolishPath = std::move(polish);
    f.ToolPath3D = std::move(path);
    f.SpeedProfile = std::move(profile);
    f.BezierSegments = std::move(segments);
    f.RampedBezierPath = std::move(ramped);
    f.CutPath.clear();
    f.PolishPath.clear();
    f.ToolPath3D.clear();
    f.SpeedProfile.clear();
    f.BezierSegments.clear();
    f.RampedBezierPath.clear();

    const tpunkt p{line.X0, line.Y0, 0.0}, q{line.X1, line.Y1, 0.0};
    f.Contour.assign({p, q});
    licz_parametry(f);
    f.CutPath.assign({PlanOf(p), PlanOf(q)});
    if (polishPath) f.PolishPath.assign({p, q});
    f.Open = true;
    f.ToCut = line.ToCut;
    f.HatchLine = true;
    f.Direction = 0;
    f.Layer = line.Layer;
    f.Index = line.Index;
    // A hatch line has no origin of its own; it takes the first figure record's, and keeps the
    // default when there is none.
    if (!Figures.empty()) {
        f.OriginX = Figures[0]->OriginX;
        f.OriginY = Figures[0]->OriginY;
    }
    f.CutLength = line.CutLength;
    f.PolishLength = line.PolishLength;
    f.StartIndex = 0;
    f.Level = line.Level;
    f.HatchOwner = line.HatchOwner;
    f.Parent = line.Parent;
    // A prepared line's 3-D path is made on demand from the last preparation and stays empty here;
    // an unprepared line gets a straight path at its depth, run from q to p when PathTurned is
    // set.
    if (line.Prepared) {
        f.ToolPathOnDemand = true;
    } else {
        const tpunkt& a = line.PathTurned ? q : p;
        const tpunkt& b = line.PathTurned ? p : q;
        f.ToolPath3D.assign({{a.X, a.Y, line.Depth}, {b.X, b.Y, line.Depth}});
    }
}

const tfigura& Project::View(std::int32_t i, tfigura& room, bool withSegments) const {
    const std::uint32_t e = CheckedEntry(*this, i);
    if (!(e & kLineEntry)) return *Figures[e];
    const HatchLine& line = Lines[e & ~kLineEntry];
    // The polishing path is filled only for a prepared line whose last preparation had polishing
    // on.
    FillLineRecord(line, room, line.Prepared && recipe_ && recipe_->settings.Polishing);
    if (withSegments && line.Smoothed) {
        // The segments were fitted to the line as it ran when it was smoothed.
        auto turn = [&room] {
            std::reverse(room.Contour.begin(), room.Contour.end());
            std::reverse(room.CutPath.begin(), room.CutPath.end());
        };
        if (line.SmoothTurned) turn();
        PrzyblizFigure(room, static_cast<vellisk::ProjectKind>(ProjectKind));
        Wygladz(room);
        if (line.SmoothTurned) turn();
    }
    return room;
}

void Project::Lend(std::int32_t i, const std::function<void(tfigura&)>& use) {
    const std::uint32_t e = CheckedEntry(*this, i);
    if (!(e & kLineEntry)) {
        use(*Figures[e]);
        return;
    }
    HatchLine& line = Lines[e & ~kLineEntry];
    // One record per thread serves every lent line, so `use` must not hold on to it after
    // returning.
    thread_local tfigura room;
    FillLineRecord(line, room, line.Prepared && recipe_ && recipe_->settings.Polishing);
    use(room);
    // Only the cut flag and a reversal are carried back to the line; other changes made by `use`
    // are dropped.
    line.ToCut = room.ToCut;
    if (TurnedRound(line, room)) {
        std::swap(line.X0, line.X1);
        std::swap(line.Y0, line.Y1);
        // After the swap, flipping PathTurned keeps an unprepared line's depth path running as
        // before, and flipping SmoothTurned keeps the fitted segments tied to the direction they
        // were fitted in.
        if (!line.Prepared) line.PathTurned = !line.PathTurned;
        if (line.Smoothed) line.SmoothTurned = !line.SmoothTurned;
    }
}

void Project::WithEntryPath(std::int32_t i, const std::function<void(tfigura&)>& use) {
    const std::uint32_t e = CheckedEntry(*this, i);
    if (!(e & kLineEntry)) {
        WithToolPath(*Figures[e], use);
        return;
    }
    const HatchLine& line = Lines[e & ~kLineEntry];
    thread_local tfigura room;
    // Unlike Lend, nothing done to this record is carried back to the line.
    FillLineRecord(line, room, line.Prepared && recipe_ && recipe_->settings.Polishing);
    WithToolPath(room, use);
}

}  // namespace vellisk
