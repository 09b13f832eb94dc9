/*
 * Plans a pointer path that sweeps a brush over a zone and keeps out of forbidden areas.
 * PlanBrushPath derives the clearance from the brush, has PlanSweep choose the points, then
 * repeats the first point, the corners and the last one so that the pointer rests there. PlanSweep
 * lays a grid over the zone, drops the blocked places and walks the others row by row, finding its
 * way round obstacles. An empty result means that no place is free.
 */
#include "tools/runner/sweep_planner.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace runner {

using engine::Bounds;
using engine::Vector2;

namespace {

// Boxes that merely touch count as overlapping; z is ignored.
bool Overlaps2D(const Bounds& a, const Bounds& b) {
    return a.min().x <= b.max().x && a.max().x >= b.min().x && a.min().y <= b.max().y &&
           a.max().y >= b.min().y;
}

}  // namespace

std::vector<Vector2> PlanSweep(const Bounds& zone, Vector2 brush, Vector2 clearance,
                               const std::vector<Bounds>& forbidden) {
    // Lanes lie half a brush apart, so neighbouring passes overlap. The floor of 0.05 keeps a zero
    // brush from dividing by zero.
    const float lx = std::max(brush.x * 0.5f, 0.05f), ly = std::max(brush.y * 0.5f, 0.05f);
    const Vector2 lo = zone.min().XY(), size = zone.size().XY();
    auto steps = [](float extent, float lane) {
        // An extent of 1 with lanes of 0.25 gives 4 gaps and so 5 points. The 1e-4 stops a
        // rounding error from adding a lane; a flat extent gets one point, at the centre.
        return extent > 0 ? static_cast<int>(std::ceil(extent / lane - 1e-4f)) + 1 : 1;
    };
    const int nx = steps(size.x, lx), ny = steps(size.y, ly);
    auto at = [&](int i, int j) -> Vector2 {
        return {nx > 1 ? lo.x + size.x * static_cast<float>(i) / static_cast<float>(nx - 1)
                       : zone.center.x,
                ny > 1 ? lo.y + size.y * static_cast<float>(j) / static_cast<float>(ny - 1)
                       : zone.center.y};
    };
    // Indexed row by row: place (i, j) is j * nx + i.
    std::vector<char> free(static_cast<size_t>(nx * ny));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const Vector2 p = at(i, j);
            const Bounds box{{p.x, p.y, 0}, {clearance.x, clearance.y, 0}};
            free[static_cast<size_t>(j) * nx + i] =
                std::none_of(forbidden.begin(), forbidden.end(),
                             [&](const Bounds& f) { return Overlaps2D(box, f); });
        }
    // Start on the free place nearest the centre, so that the press chooses this zone.
    int start = -1;
    float best = 0;
    for (int c = 0; c < nx * ny; ++c) {
        if (!free[static_cast<size_t>(c)]) continue;
        const Vector2 d = at(c % nx, c / nx) - zone.center.XY();
        const float dd = d.x * d.x + d.y * d.y;
        // Squared distances are enough for comparing; on a tie the lower index stays.
        if (start < 0 || dd < best) start = c, best = dd;
    }
    if (start < 0) return {};

    std::vector<char> visited(free.size(), 0);
    std::vector<int> cells{start};
    visited[static_cast<size_t>(start)] = 1;
    int current = start;
    // For each place, the one the search reached it from; -1 means not reached.
    std::vector<int> from(free.size());
    for (int j = 0; j < ny; ++j) {
        for (int k = 0; k < nx; ++k) {
            // Odd rows run backwards, so a row ends next to the start of the following one: with
            // nx = 4, row 1 goes 7, 6, 5, 4.
            const int target = j * nx + (j % 2 == 0 ? k : nx - 1 - k);
            if (!free[static_cast<size_t>(target)] || visited[static_cast<size_t>(target)])
                continue;
            // The shortest way there over free places, one lane step at a time.
            std::fill(from.begin(), from.end(), -1);
            std::deque<int> queue{current};
            // The start points to itself so that the search does not enter it again.
            from[static_cast<size_t>(current)] = current;
            while (!queue.empty() && from[static_cast<size_t>(target)] < 0) {
                const int c = queue.front();
                queue.pop_front();
                const int ci = c % nx, cj = c / nx;
                const int next[4][2] = {{ci + 1, cj}, {ci - 1, cj}, {ci, cj + 1}, {ci, cj - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[0] >= nx || n[1] < 0 || n[1] >= ny) continue;
                    const int nc = n[1] * nx + n[0];
                    if (!free[static_cast<size_t>(nc)] || from[static_cast<size_t>(nc)] >= 0)
                        continue;
                    from[static_cast<size_t>(nc)] = c;
                    queue.push_back(nc);
                }
            }
            if (from[static_cast<size_t>(target)] < 0) continue;  // walled off by forbidden areas
            std::vector<int> way;
            // Follows the links back from the target, so the way is in reverse; `current` is left
            // out as it is already in `cells`.
            for (int c = target; c != current; c = from[static_cast<size_t>(c)]) way.push_back(c);
            for (auto it = way.rbegin(); it != way.rend(); ++it) {
                cells.push_back(*it);
                // Places crossed on a detour count as swept and are not targeted again.
                visited[static_cast<size_t>(*it)] = 1;
            }
            current = target;
        }
    }
    std::vector<Vector2> points;
    points.reserve(cells.size());
    for (int c : cells) points.push_back(at(c % nx, c / nx));
    return points;
}

std::vector<Vector2> PlanBrushPath(const SweepRequest& request) {
    const Vector2 brush = request.brush;
    // Half the diagonal reaches the brush's corners at any angle: a 3 by 4 brush needs 2.5 plus
    // the margin.
    const float reach = 0.5f * std::sqrt(brush.x * brush.x + brush.y * brush.y) + kClearanceMargin;
    const std::vector<Vector2> sweep =
        PlanSweep(request.zone, brush, {reach, reach}, request.forbidden);
    if (sweep.empty()) return {};
    std::vector<Vector2> path(kStartFrames, sweep[0]);
    for (size_t k = 1; k < sweep.size(); ++k) {
        if (k >= 2) {
            const Vector2 a = sweep[k - 1] - sweep[k - 2], b = sweep[k] - sweep[k - 1];
            // A non-zero cross product is a turn. A reversal has a cross product of zero, so the
            // negative dot product catches it.
            if (std::abs(a.x * b.y - a.y * b.x) > 1e-6f || a.x * b.x + a.y * b.y < 0)
                path.insert(path.end(), kCornerFrames, sweep[k - 1]);
        }
        path.push_back(sweep[k]);
    }
    path.insert(path.end(), kCornerFrames, path.back());
    return path;
}

}  // namespace runner
