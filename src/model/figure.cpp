/*
 * Copies point lists built in reused buffers into a figure at about their exact size, gives the
 * cutting path as one 3-D list, and finds a figure's lowest point and its extents. StoreExact and
 * StoreFromBuffer share one rule: the kept list's room is reused only when it is at least the new
 * size and its spare room is at most a quarter of that size; otherwise the list gets fresh room of
 * the new size.
 */
#include "model/figure.h"

namespace vellisk {

void StoreExact(std::vector<tpunkt>& kept, const std::vector<tpunkt>& built) {
    // Example: for 100 points, a capacity of 120 (spare 20, limit 25) is reused. A capacity of 200
    // (spare 100) or of 80 (too small) is replaced by a new vector, swapped in, which frees the
    // old room.
    if (kept.capacity() >= built.size() && kept.capacity() - built.size() <= built.size() / 4) {
        kept.assign(built.begin(), built.end());
    } else {
        std::vector<tpunkt>(built.begin(), built.end()).swap(kept);
    }
}

void StoreFromBuffer(std::vector<PlanPoint>& kept, std::vector<tpunkt>& buffer) {
    const std::size_t n = buffer.size();
    // Same rule as StoreExact: room that does not fit is dropped by the swap, so reserve(n) then
    // allocates room for n points.
    if (!(kept.capacity() >= n && kept.capacity() - n <= n / 4)) std::vector<PlanPoint>().swap(kept);
    kept.clear();
    kept.reserve(n);
    for (const tpunkt& p : buffer) kept.push_back(PlanOf(p));
    // The buffer's points have been copied, so its room can go; a buffer of up to kKeptRoomPoints
    // capacity keeps its room for the next figure.
    GiveBackLargeRoom(buffer);
}

const std::vector<tpunkt>& CuttingPath(const tfigura& figure, std::vector<tpunkt>& room) {
    // Returns a reference to the figure's own Contour and leaves room as it is, so the result
    // lives as long as the figure or room it refers to.
    if (figure.CutAlongContour) return figure.Contour;
    room.clear();
    room.reserve(figure.CutPath.size());
    for (const PlanPoint& p : figure.CutPath) room.push_back(p);
    return room;
}

std::int32_t LowestPointIndex(tfigura& figure) {
    std::int32_t best = 0;
    // The strict < keeps the earliest of equal lowest points; an empty or one-point contour leaves
    // 0.
    for (std::size_t i = 1; i < figure.Contour.size(); ++i)
        if (figure.Contour[i].Y < figure.Contour[static_cast<std::size_t>(best)].Y) best = static_cast<std::int32_t>(i);
    figure.StartIndex = best;
    return best;
}

void SetFigureExtents(tfigura& f) {
    // The sentinels lie beyond any finite coordinate, so the first point sets all four extremes.
    double maxX = -1.7e308, maxY = -1.7e308, minX = 1.7e308, minY = 1.7e308;
    std::int32_t start = 0;
    for (std::size_t i = 0; i < f.Contour.size(); ++i) {
        const tpunkt& p = f.Contour[i];
        if (p.X > maxX) maxX = p.X;
        if (p.Y > maxY) maxY = p.Y;
        if (p.X < minX) minX = p.X;
        // Strict < here too, so StartIndex is the first lowest point, as LowestPointIndex gives.
        if (p.Y < minY) {
            minY = p.Y;
            start = static_cast<std::int32_t>(i);
        }
    }
    f.StartIndex = start;
    f.Width = maxX - minX;
    f.Height = maxY - minY;
    f.MinX = minX;
    f.MinY = minY;
    f.MaxX = maxX;
    f.MaxY = maxY;
    f.CentreX = (minX + maxX) / 2.0;
    f.CentreY = (minY + maxY) / 2.0;
    f.Level = 0;
    f.Parent = nullptr;
}

}  // namespace vellisk
