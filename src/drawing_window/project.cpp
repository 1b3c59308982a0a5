#include "drawing_window/project.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "drawing_files/hpgl.h"
#include "drawing_window/box_grid.h"
#include "model/geometry.h"
#include "drawing_window/tool_path.h"
#include "machine_link/machine_context.h"
#include "model/core_error.h"
#include "model/numeric.h"
#include "model/program_environment.h"
#include "platform/notifier.h"
#include "platform/parallel_for.h"
#include "settings/number_text.h"
#include "settings/settings.h"

namespace vellisk {

// Look-up structures over the kept figures while a drawing is read. Every kept figure has a
// sequence number, its place in the figure list while reading: a figure taken out (joined into
// a later one, a crossing line become a point) leaves a hole there, and the holes are closed
// once reading ends, so that taking a figure out costs the same wherever it stands.

struct Project::LoadIndex {
    std::vector<std::uint32_t> onward;  // per sequence number: itself while kept, else a later one
    // Per sequence number, the figure's first and last point in the plan: the joins and the
    // crossings test the candidates the grids give them here, side by side in one array, and
    // read a figure's own record only for the one they take.
    struct Ends {
        tpunkt first, last;
    };
    std::vector<Ends> tips;
    // Per sequence number, whether the figure's list holds its points last point first (see
    // ApplyJoin); the lists are put in order when reading ends. `readingBackward` is the same
    // for the figure just read while the clean-up works on it, until it is kept.
    std::vector<bool> backward;
    bool readingBackward = false;
    BoxGrid ends{16.0};                // end points of open figures with more than one point
    BoxGrid lines{256.0};              // figures of exactly two points
    IdMultimap shapes;                 // by point count and first point
    std::vector<std::uint32_t> cands;  // the candidates of a join or a crossing, kept from figure to figure

    // By the point count and the first point in path order.
    static std::uint64_t ShapeKey(std::size_t count, const tpunkt& p) {
        auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v); };
        std::uint64_t h = count * 0x9E3779B97F4A7C15ull;
        h ^= bits(p.X) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= bits(p.Y) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return h;
    }
    static bool JoinsOthers(const tfigura& f) { return f.Open && f.Contour.size() > 1; }
    static void LineBox(const tfigura& f, double box[4]) {
        const tpunkt& a = f.Contour[0];
        const tpunkt& b = f.Contour[1];
        // Widened a little: the crossing test works on the lines through the segments.
        auto pad = [](double v) { return 1.0 + std::fabs(v) * 1e-9; };
        box[0] = std::fmin(a.X, b.X) - pad(a.X);
        box[1] = std::fmin(a.Y, b.Y) - pad(a.Y);
        box[2] = std::fmax(a.X, b.X) + pad(b.X);
        box[3] = std::fmax(a.Y, b.Y) + pad(b.Y);
    }

    // Calls on(grid, box) for each entry a figure has in the two grids.
    template <typename On>
    void ForEachGridEntry(const tfigura& f, On on) {
        if (JoinsOthers(f)) {
            for (const tpunkt* p : {&f.Contour.front(), &f.Contour.back()}) on(ends, p->X, p->Y, p->X, p->Y);
        }
        if (f.Contour.size() == 2) {
            double b[4];
            LineBox(f, b);
            on(lines, b[0], b[1], b[2], b[3]);
        }
    }
    void Add(tfigura* f, std::uint32_t seq) {
        ForEachGridEntry(
            *f, [seq](BoxGrid& g, double x0, double y0, double x1, double y1) { g.Insert(seq, x0, y0, x1, y1); });
        if (!f->Contour.empty()) shapes.Add(ShapeKey(f->Contour.size(), tips[seq].first), seq);
    }
    void Drop(tfigura* f, std::uint32_t seq) {
        ForEachGridEntry(
            *f, [seq](BoxGrid& g, double x0, double y0, double x1, double y1) { g.Remove(seq, x0, y0, x1, y1); });
        if (!f->Contour.empty()) shapes.Remove(ShapeKey(f->Contour.size(), tips[seq].first), seq);
    }
    // The first kept figure at or after `seq`, or the count of sequence numbers when none is;
    // the steps over holes are shortened as they are walked.
    std::uint32_t KeptFrom(std::uint32_t seq) {
        const auto end = static_cast<std::uint32_t>(onward.size());
        while (seq < end && onward[seq] != seq) {
            const std::uint32_t next = onward[seq];
            if (next < end) onward[seq] = onward[next];
            seq = next;
        }
        return seq;
    }
};

Project::Project(int kind, const Settings& settings, MachineContext& ctx, const ProgramEnvironment& env,
                 StartHeight& startHeight, Notifier& notifier)
    : ProjectKind(kind), settings_(settings), ctx_(ctx), env_(env), startHeight_(startHeight), notifier_(notifier) {}

Project::~Project() {
    if (Layers) Layers->Done();
}

std::vector<tfigura*> Project::FigurePointers() const {
    std::vector<tfigura*> v;
    v.reserve(Figures.size());
    for (const auto& f : Figures) v.push_back(f.get());
    return v;
}

bool Project::Multilayer() const { return settings_.Choice(setting::ProjectType) == 1; }

void Project::Clear() {
    Figures.clear();
    Lines.clear();
    Sequence.clear();
    Bounds = {};
    ProjectWidth = ProjectHeight = ProjectCentreX = ProjectCentreY = 0.0;
    MaxNestingLevel = 0;
    SelectedFigure = -1;
    TotalCutLength = TotalRapidLength = TotalPolishLength = TotalExtraLength = 0.0;
    Layers.reset();
    GcodeMaxZ = 0.0;
    DrawingFigureCount = 0;
    HasFrame = false;
    frameRule_ = false;
    index_.reset();
}

// ---------------------------------------------------------------------------------------------
// Clean-up of the import

void Project::licz_parametry(tfigura& f) {
    if (f.Contour.empty()) {
        f.Valid = false;
        return;
    }
    SetFigureExtents(f);
    f.Valid = true;
    f.Open = f.Contour.size() < 3 || !NearPoint(f.Contour.front(), f.Contour.back());
}

void Project::CopyContourToPaths(tfigura& f) {
    UseContourAsCutPath(f);
    f.PolishPath = f.Contour;
}

void Project::KeepFigure(std::unique_ptr<tfigura> figure) {
    tfigura* f = figure.get();
    const auto seq = static_cast<std::uint32_t>(Figures.size());
    Figures.push_back(std::move(figure));
    if (!index_) return;
    index_->onward.push_back(seq);
    const bool backward = std::exchange(index_->readingBackward, false);
    index_->backward.push_back(backward);
    if (f->Contour.empty()) {
        index_->tips.push_back({});
    } else {
        const tpunkt& first = backward ? f->Contour.back() : f->Contour.front();
        const tpunkt& last = backward ? f->Contour.front() : f->Contour.back();
        index_->tips.push_back({{first.X, first.Y, 0.0}, {last.X, last.Y, 0.0}});
    }
    index_->Add(f, seq);
}

std::unique_ptr<tfigura> Project::TakeKept(std::size_t position) {
    std::unique_ptr<tfigura> f = std::move(Figures[position]);
    if (index_) {
        // While reading, the place stays empty until the list is closed up.
        const auto seq = static_cast<std::uint32_t>(position);
        index_->Drop(f.get(), seq);
        index_->onward[seq] = seq + 1;
        return f;
    }
    Figures.erase(Figures.begin() + static_cast<std::ptrdiff_t>(position));
    return f;
}

namespace {

// Which of the four ways of joining applies to kept figure k and the new figure n (1..4), or 0;
// each figure is given by its first and last point in path order.
int JoinRule(const tpunkt& nFirst, const tpunkt& nLast, const tpunkt& kFirst, const tpunkt& kLast) {
    if (NearPoint(nLast, kFirst)) return 1;
    if (NearPoint(nLast, kLast)) return 2;
    if (NearPoint(nFirst, kFirst)) return 3;
    if (NearPoint(nFirst, kLast)) return 4;
    return 0;
}

// A figure's first and last point in path order, its list held last point first when `backward`.
const tpunkt& FirstPoint(const tfigura& f, bool backward) { return backward ? f.Contour.back() : f.Contour.front(); }
const tpunkt& LastPoint(const tfigura& f, bool backward) { return backward ? f.Contour.front() : f.Contour.back(); }

// Joins k (taken out of the list) to n by the rule JoinRule gave:
//   1. k's points 1 .. m-1 after n's end;
//   2. k's points m-2 down to 0 after n's end;
//   3. k's points 1 .. m-1 put in front one by one (n then begins with k's last point);
//   4. k's points m-2 down to 0 put in front one by one (n then begins with k's first point).
// n keeps its own direction and k's touching point is left out. Either list may hold its points
// last point first (`backward`). The joined path is built at the end of the longer list: in
// order when that list's part of the path comes first, last point first when it comes second;
// the list is turned round only when it holds its part the other way. A path read piece by
// piece so grows at the end of one list whichever end the pieces come to, instead of being
// copied whole for every piece. n is left with the joined list and its direction.
void ApplyJoin(tfigura& n, bool& nBackward, tfigura& k, bool kBackward, int rule) {
    if (rule < 1 || rule > 4) return;
    // The joined path is `lead` followed by `tail`, each a list and whether it holds its part of
    // the path last point first. k's touching point is lead's last point when k leads, tail's
    // first when n leads.
    struct Part {
        std::vector<tpunkt>* list;
        bool backward;
    };
    const bool nLeads = rule <= 2;
    const bool kTurned = rule == 2 || rule == 3;
    const Part nPart{&n.Contour, nBackward};
    const Part kPart{&k.Contour, kBackward != kTurned};
    const Part lead = nLeads ? nPart : kPart;
    const Part tail = nLeads ? kPart : nPart;
    std::vector<tpunkt>& leadList = *lead.list;
    std::vector<tpunkt>& tailList = *tail.list;
    const bool onLead =
        leadList.size() > tailList.size() || (leadList.size() == tailList.size() && !(lead.backward && tail.backward));
    if (onLead) {
        // The path in order: tail's points after lead's last.
        if (lead.backward) std::reverse(leadList.begin(), leadList.end());
        if (!nLeads) leadList.pop_back();
        const std::ptrdiff_t skip = nLeads ? 1 : 0;
        if (tail.backward)
            leadList.insert(leadList.end(), tailList.rbegin() + skip, tailList.rend());
        else
            leadList.insert(leadList.end(), tailList.begin() + skip, tailList.end());
    } else {
        // The path last point first: lead's points, from its last to its first, after tail's
        // first.
        if (!tail.backward) std::reverse(tailList.begin(), tailList.end());
        if (nLeads) tailList.pop_back();
        const std::ptrdiff_t skip = nLeads ? 0 : 1;
        if (lead.backward)
            tailList.insert(tailList.end(), leadList.begin() + skip, leadList.end());
        else
            tailList.insert(tailList.end(), leadList.rbegin() + skip, leadList.rend());
    }
    std::vector<tpunkt>& joined = onLead ? leadList : tailList;
    if (&joined != &n.Contour) n.Contour = std::move(joined);
    nBackward = !onLead;
}

}  // namespace

void Project::JoinOpenPaths(tfigura& n) {
    if (!settings_.Flag(setting::ConnectNodes) || !n.Open || n.Contour.size() <= 1) return;
    if (!index_) {
        // Plain walk over the list (used when no load is running); the kept figures hold their
        // points in order, and so does n when the walk ends.
        bool backward = false;
        bool joined = true;
        while (joined) {
            joined = false;
            const std::size_t count0 = Figures.size();
            for (std::size_t i = 0; i < count0; ++i) {
                if (i >= Figures.size()) break;
                const tfigura& k = *Figures[i];
                if (!LoadIndex::JoinsOthers(k)) continue;
                const int rule =
                    JoinRule(FirstPoint(n, backward), LastPoint(n, backward), k.Contour.front(), k.Contour.back());
                if (rule == 0) continue;
                ApplyJoin(n, backward, *TakeKept(i), false, rule);
                joined = true;
            }
        }
        if (backward) std::reverse(n.Contour.begin(), n.Contour.end());
        return;
    }
    // The same walk, visiting only the figures whose ends lie near the new figure's ends. A
    // joined figure leaves the list and the one that moves into its place is passed over until
    // the next pass.
    LoadIndex& ix = *index_;
    bool& backward = ix.readingBackward;
    for (;;) {
        bool joined = false;
        std::uint32_t from = 0;
        for (;;) {
            std::vector<std::uint32_t>& cands = ix.cands;
            cands.clear();
            for (const tpunkt* p : {&n.Contour.front(), &n.Contour.back()}) {
                ix.ends.Query(p->X - 2.0, p->Y - 2.0, p->X + 2.0, p->Y + 2.0,
                              [&](std::uint32_t id) { cands.push_back(id); });
            }
            std::sort(cands.begin(), cands.end());
            cands.erase(std::unique(cands.begin(), cands.end()), cands.end());
            std::uint32_t hit = 0;
            int rule = 0;
            const tpunkt& nFirst = FirstPoint(n, backward);
            const tpunkt& nLast = LastPoint(n, backward);
            // Every figure in the grid of ends is kept and joins others.
            for (std::uint32_t s : cands) {
                if (s < from) continue;
                rule = JoinRule(nFirst, nLast, ix.tips[s].first, ix.tips[s].last);
                if (rule != 0) {
                    hit = s;
                    break;
                }
            }
            if (rule == 0) break;
            const bool kBackward = ix.backward[hit];
            ApplyJoin(n, backward, *TakeKept(hit), kBackward, rule);
            joined = true;
            // The figure after the joined one would have moved into its place: it waits for the
            // next pass.
            const std::uint32_t next = ix.KeptFrom(hit + 1);
            if (next >= ix.onward.size()) break;
            from = next + 1;
        }
        if (!joined) break;
    }
}

bool Project::IsDuplicateFigure(const tfigura& n) const {
    auto same = [&](const tfigura& k, bool nBackward, bool kBackward) {
        const std::size_t count = k.Contour.size();
        if (count != n.Contour.size()) return false;
        for (std::size_t p = 0; p < count; ++p)
            if (!SamePoint(k.Contour[kBackward ? count - 1 - p : p], n.Contour[nBackward ? count - 1 - p : p]))
                return false;
        return true;
    };
    if (index_ && !n.Contour.empty()) {
        // While reading, n is the figure just read.
        const bool nBackward = index_->readingBackward;
        const auto key = LoadIndex::ShapeKey(n.Contour.size(), FirstPoint(n, nBackward));
        return index_->shapes.Any(key, [&](std::uint32_t s) {
            const tfigura* k = Figures[s].get();
            return k && same(*k, nBackward, index_->backward[s]);
        });
    }
    for (const auto& k : Figures)
        if (same(*k, false, false)) return true;
    return false;
}

bool Project::CrossingLinesToPoint(tfigura& n) {
    if (n.Contour.size() != 2) return false;
    const todcinek ns{n.Contour[0], n.Contour[1]};
    auto crosses = [&](const tfigura& k, tpunkt& at) {
        if (k.Contour.size() != 2) return false;
        return SegmentIntersection(todcinek{k.Contour[0], k.Contour[1]}, ns, at);
    };
    std::size_t hitPos = Figures.size();
    tpunkt at;
    if (index_) {
        double b[4];
        LoadIndex::LineBox(n, b);
        std::vector<std::uint32_t>& cands = index_->cands;
        cands.clear();
        index_->lines.Query(b[0], b[1], b[2], b[3], [&](std::uint32_t id) { cands.push_back(id); });
        std::sort(cands.begin(), cands.end());
        cands.erase(std::unique(cands.begin(), cands.end()), cands.end());
        // Every figure in the grid of lines is kept and has two points, its first and last.
        for (std::uint32_t s : cands) {
            if (SegmentIntersection(todcinek{index_->tips[s].first, index_->tips[s].last}, ns, at)) {
                hitPos = s;
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i < Figures.size(); ++i)
            if (crosses(*Figures[i], at)) {
                hitPos = i;
                break;
            }
    }
    if (hitPos >= Figures.size()) return false;
    for (tpunkt& p : n.Contour) {
        p.X = at.X;
        p.Y = at.Y;
    }
    n.PointFigure = true;
    TakeKept(hitPos);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

tWarstwy& Project::EnsureLayers() {
    if (!Layers) {
        const bool laser = ctx_.PlotParams.Laser != 0;
        double value = 0.0;
        std::int32_t speed = 0;
        if (!(ProjectKind == KindHpgl && !laser)) {
            value = laser ? settings_.Number(setting::WorkPower) : settings_.Number(setting::MillingDepth);
            speed = RoundTo<std::int32_t>(settings_.Number(setting::WorkSpeed), "work speed");
        }
        const auto figures = FigurePointers();
        Layers = std::make_unique<tWarstwy>(figures, ProjectKind, value, speed, laser);
    }
    return *Layers;
}

namespace {

// The operator stopped the load (not an error of the file).
struct LoadStoppedByOperator {};

}  // namespace

LoadResult Project::Load(const std::string& name, DrawingInput& input) {
    LoadResult result;
    auto checkpoint = [this](double fraction) {
        if (LoadProgress && !LoadProgress(fraction)) throw LoadStoppedByOperator{};
    };
    auto stopped = [&] {
        index_.reset();
        try {
            input.CloseInput();
        } catch (...) {}
        Clear();
        notifier_.Status("");
        result.status = LoadStatus::Stopped;
        return result;
    };
    Clear();
    notifier_.Status(env_.Text(TextId::OpeningFile) + name);
    BusyCursor busy(notifier_);

    const int opened = input.OpenInput(name, ProjectKind);
    if (opened != 0) {
        const bool locked = opened == Thpgl::kFileInUse;
        result.status = locked ? LoadStatus::FileLocked : LoadStatus::CannotOpen;
        result.message =
            locked ? env_.Text(TextId::FileUsedByAnotherProgram) : env_.Text(TextId::CannotOpenFile) + " " + name;
        notifier_.Status("");
        notifier_.Message(result.message, MessageKind::Error, Buttons::Ok, "");
        return result;
    }
    const std::string figuresText = env_.Text(TextId::NumberOfFigures);
    try {
        index_ = std::make_unique<LoadIndex>();
        const bool autoRemove = settings_.Flag(setting::RemoveOverlaps);
        const bool crossToPoint = settings_.Flag(setting::CrossMeansPoint);
        // The clean-up of one figure read; it needs the figures kept before it, never the reader.
        auto cleanUp = [&](std::unique_ptr<tfigura> f) {
            index_->readingBackward = false;
            if (ProjectKind == KindGcode) {
                KeepFigure(std::move(f));
                return;
            }
            if (!f->Valid || f->Contour.empty()) return;
            const std::size_t pointsRead = f->Contour.size();
            JoinOpenPaths(*f);
            if (autoRemove && IsDuplicateFigure(*f)) return;
            // The clean-up looks only at the points and the open flag; the figure's box, centre
            // and start point and its path copies are worked out once reading is done, from the
            // same final points (a figure joined into a later one never needs them).
            f->Open = f->Contour.size() < 3 || !NearPoint(f->Contour.back(), f->Contour.front());
            f->PointFigure = false;
            if (f->Contour.size() == 2 && crossToPoint) CrossingLinesToPoint(*f);
            // The reader's list grew point by point: it is held at its size as it is kept, so that
            // the room it grew through serves the next figure instead of lying spread over all.
            // A path joined from pieces keeps its room until reading ends: the next piece mostly
            // grows it again, and a path held at its size would be copied whole for every piece.
            if (f->Contour.size() == pointsRead) f->Contour.shrink_to_fit();
            KeepFigure(std::move(f));
        };
        // The reader reads the next figures on one thread while those read before are cleaned
        // up, in their order, on another. The window's count and the progress (which may stop
        // the load) are told on this thread between the two.
        constexpr std::size_t kReadAhead = 1024;
        std::vector<std::unique_ptr<tfigura>> read, cleaning;
        auto readAhead = [&] {
            while (read.size() < kReadAhead && !input.EndOfFile()) {
                auto f = std::make_unique<tfigura>();
                input.ReadFigure(*f);
                read.push_back(std::move(f));
            }
        };
        readAhead();
        while (!read.empty()) {
            result.figuresRead += static_cast<std::int32_t>(read.size());
            WindowText(figuresText + std::to_string(result.figuresRead));
            checkpoint(input.FractionRead());
            read.swap(cleaning);
            ParallelFor(2, 2, [&](std::size_t k, std::size_t, std::size_t) {
                if (k == 0) {
                    readAhead();
                    return;
                }
                for (auto& f : cleaning) cleanUp(std::move(f));
                cleaning.clear();
            });
        }
        // A path the joins built last point first is put in order.
        for (std::size_t seq = 0; seq < Figures.size(); ++seq)
            if (Figures[seq] && index_->backward[seq])
                std::reverse(Figures[seq]->Contour.begin(), Figures[seq]->Contour.end());
        std::erase(Figures, nullptr);  // the places of the figures taken out
        index_.reset();
        if (ProjectKind != KindGcode) {
            // The tool-path preparation at the end of the load builds the paths of every closed
            // figure of a plot or a DXF drawing afresh, and every finishing path: their copies
            // would be thrown away. An open figure is cut along its contour, read in place.
            const bool pathsRebuilt = ProjectKind == KindHpgl || ProjectKind == KindDxf;
            // Each figure by itself, on every core.
            ParallelEach(Figures.size(), 2048, [&](std::size_t k) {
                tfigura& f = *Figures[k];
                // The reader's list grew point by point; the figure keeps it at its size.
                f.Contour.shrink_to_fit();
                licz_parametry(f);
                if (!pathsRebuilt)
                    CopyContourToPaths(f);
                else if (f.Open)
                    UseContourAsCutPath(f);
            });
        }
        result.warnings = input.Warnings();
        GcodePower = input.GcodePower();
        // A program that never sets a feed is cut at the feed its figures were given for it
        // (the machine's lowest): the operator hears which before starting it.
        if (ProjectKind == KindGcode && !input.GcodeFeedSet()) {
            const auto cut = std::find_if(Figures.begin(), Figures.end(), [](const auto& f) {
                return f && !f->RapidFigure && f->ToolPath3D.size() > 1;
            });
            if (cut != Figures.end())
                result.warnings.push_back(env_.Text(TextId::GcodeSetsNoFeed) + " " +
                                          FormatGeneralNumber((*cut)->Feed, LocaleDecimalSeparator()) + " mm/min.");
        }
        input.CloseInput();
    } catch (const LoadStoppedByOperator&) {
        return stopped();
    } catch (const std::exception& e) {
        index_.reset();
        const std::string where = input.Where();
        try {
            input.CloseInput();
        } catch (...) {}
        Clear();
        result.status = LoadStatus::ReaderError;
        result.message =
            env_.Text(TextId::DrawingCannotBeRead) + name + (where.empty() ? "" : ", " + where) + ": " + e.what();
        notifier_.Status("");
        notifier_.Message(result.message, MessageKind::Error, Buttons::Ok, "");
        return result;
    }

    try {
        // Bounds and origin.
        if (!Figures.empty()) {
            std::int32_t maxX = -2147483647, maxY = -2147483647, minX = 2147483647, minY = 2147483647;
            for (std::size_t i = 0; i < Figures.size(); ++i) {
                tfigura& f = *Figures[i];
                f.Index = static_cast<std::int32_t>(i);
                if (f.MaxX > maxX) maxX = RoundTo<std::int32_t>(f.MaxX, "drawing size");
                if (f.MaxY > maxY) maxY = RoundTo<std::int32_t>(f.MaxY, "drawing size");
                if (f.MinX < minX) minX = RoundTo<std::int32_t>(f.MinX, "drawing size");
                if (f.MinY < minY) minY = RoundTo<std::int32_t>(f.MinY, "drawing size");
            }
            Bounds = {minX, minY, maxX, maxY};
            ProjectWidth = static_cast<double>(maxX) - minX;
            ProjectHeight = static_cast<double>(maxY) - minY;
            ProjectCentreX = static_cast<double>(static_cast<std::int64_t>(minX) + maxX) / 2;
            ProjectCentreY = static_cast<double>(static_cast<std::int64_t>(minY) + maxY) / 2;
        }
        for (auto& f : Figures) {
            f->OriginX = Bounds.MinX;
            f->OriginY = Bounds.MinY;
            f->ToCut = true;
        }
        MaxNestingLevel = 0;
        SelectedFigure = -1;
        // The layer table is made for every project, so that switching to a layer project later
        // finds one.
        EnsureLayers();

        if (ProjectKind == KindGcode) {
            double maxZ = -2147483647.0;
            for (const auto& f : Figures)
                for (const tpunkt& p : f->ToolPath3D) maxZ = std::max(maxZ, p.Z);
            GcodeMaxZ = maxZ / 100;
            TotalCutLength = TotalRapidLength = 0.0;
            for (const auto& f : Figures) {
                TotalCutLength += f->CutLength;
                TotalRapidLength += f->RapidLength;
            }
            TotalPolishLength = 0.0;
            TotalExtraLength = 0.0;
        } else if (!Figures.empty()) {
            // The nesting is always worked out: a hole left at level 0 would be offset to the
            // wrong side.
            frameRule_ = settings_.Flag(setting::AutoDirection) ||
                         (settings_.Flag(setting::AutoOrder) && settings_.Choice(setting::FigureOrder) != 0);
            checkpoint(1.0);
            co_w_czym();
            checkpoint(1.0);
            ustal_dist();
            JakiKierunek(-1);
            if (settings_.Flag(setting::AutoDirection)) UstawKierunek();
            checkpoint(1.0);
            if (settings_.Flag(setting::AutoOrder)) UstawKolejnosc();
            checkpoint(1.0);
            AddOutline();
            checkpoint(1.0);
        }
        HasFrame = false;
        const std::int32_t frame = FrameIndex();
        for (std::int32_t i = 0; i < Count(); ++i) {
            Figures[static_cast<std::size_t>(i)]->FrameFigure = i == frame;
            if (i == frame) HasFrame = true;
        }
    } catch (const LoadStoppedByOperator&) {
        return stopped();
    } catch (const std::exception& e) {
        Clear();
        result.status = LoadStatus::ReaderError;
        result.message = env_.Text(TextId::DrawingCannotBeRead) + name + ": " + e.what();
        notifier_.Status("");
        notifier_.Message(result.message, MessageKind::Error, Buttons::Ok, "");
        return result;
    }

    WindowText(figuresText + std::to_string(Count()));
    notifier_.Status("");
    const double scale = settings_.Number(setting::Scale) / 100;
    if (UnitsToMm(ProjectKind, ProjectWidth) * scale > ctx_.WorkAreaX ||
        UnitsToMm(ProjectKind, ProjectHeight) * scale > ctx_.WorkAreaY) {
        result.exceedsWorkArea = true;
        result.message = env_.Text(TextId::ProjectBiggerThanWorkArea);
        notifier_.Message(result.message, MessageKind::Error, Buttons::Ok, "");
    }
    DrawingFigureCount = Count();
    // What the reader left out (entities it does not take, one the file ends inside) and a
    // drawing that gave nothing to cut are told on opening; the window opens all the same.
    std::string told;
    for (const std::string& w : result.warnings) told += (told.empty() ? "" : "\n") + w;
    if (Count() == 0) told += (told.empty() ? "" : "\n") + env_.Text(TextId::DrawingHasNoFigures);
    if (!told.empty()) {
        if (result.message.empty()) result.message = told;
        notifier_.Message(told, MessageKind::Warning, Buttons::Ok, name);
    }
    return result;
}

}  // namespace vellisk
