// The sweep planner on plain rectangles: no world, no stage.
#include "tools/runner/sweep_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

using engine::Bounds;
using engine::Vector2;

// The largest distance from any point of `zone` to the nearest planned brush position.
float WorstGap(const Bounds& zone, const std::vector<Vector2>& points,
               const std::vector<Bounds>& skip = {}) {
    // Every 0.05 units, both ends included.
    const Vector2 size{zone.max().x - zone.min().x, zone.max().y - zone.min().y};
    const int columns = static_cast<int>((size.x + 1e-4f) / 0.05f);
    const int rows = static_cast<int>((size.y + 1e-4f) / 0.05f);
    float worst = 0;
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column) {
            const float x = zone.min().x + 0.05f * static_cast<float>(column);
            const float y = zone.min().y + 0.05f * static_cast<float>(row);
            bool skipped = false;
            for (const Bounds& s : skip) skipped |= s.Contains({x, y, s.center.z});
            if (skipped) continue;
            float best = 1e9f;
            for (Vector2 p : points)
                best = std::min(best, std::max(std::abs(p.x - x), std::abs(p.y - y)));
            worst = std::max(worst, best);
        }
    return worst;
}

TEST(SweepPlanner, CoversTheZoneInShortStepsFromNearItsCentre) {
    const Vector2 brush{1.2f, 0.8f};
    struct Case {
        Bounds zone;
    };
    for (Case c : {Case{{{0, 0, 0}, {1.5f, 1.0f, 0}}}, Case{{{2, -1, 0}, {0.1f, 2.0f, 0}}},
                   Case{{{0, 0, 0}, {0, 0, 0}}}}) {
        std::vector<Vector2> path = PlanSweep(c.zone, brush, {0.8f, 0.8f}, {});
        ASSERT_FALSE(path.empty());
        const Vector2 start = path.front() - c.zone.center.XY();
        EXPECT_LE(std::max(std::abs(start.x), std::abs(start.y)), 0.6f)
            << "the press starts near the centre";
        EXPECT_LE(WorstGap(c.zone, path), 0.31f)
            << "every point is within a quarter brush of a lane point";
        for (size_t i = 1; i < path.size(); ++i) {
            const Vector2 d = path[i] - path[i - 1];
            EXPECT_TRUE(std::abs(d.x) < 1e-5f || std::abs(d.y) < 1e-5f) << "one axis at a time";
            EXPECT_LE(std::abs(d.x), brush.x / 2 + 1e-4f);
            EXPECT_LE(std::abs(d.y), brush.y / 2 + 1e-4f);
        }
    }
}

TEST(SweepPlanner, KeepsTheBrushOffForbiddenAreasAndGoesRoundThem) {
    const Bounds zone{{0, 0, 0}, {2, 2, 0}};
    const Vector2 clearance{0.5f, 0.5f};
    // An ear at the top middle, and a bar that walls off the top right corner.
    const std::vector<Bounds> forbidden = {{{0, 1.8f, 0}, {0.3f, 0.2f, 0}},
                                           {{1.5f, 1.0f, 0}, {0.5f, 0.05f, 0}}};
    std::vector<Vector2> path = PlanSweep(zone, {0.8f, 0.8f}, clearance, forbidden);
    ASSERT_FALSE(path.empty());
    for (Vector2 p : path)
        for (const Bounds& f : forbidden) {
            const bool apart = p.x + clearance.x < f.min().x || p.x - clearance.x > f.max().x ||
                               p.y + clearance.y < f.min().y || p.y - clearance.y > f.max().y;
            EXPECT_TRUE(apart) << "brush at (" << p.x << ", " << p.y
                               << ") touches a forbidden area";
        }
    // The bottom half is free of them and fully swept, the left side reached round the ear.
    EXPECT_LE(WorstGap({{0, -1, 0}, {2, 1, 0}}, path), 0.21f);
    EXPECT_TRUE(
        std::any_of(path.begin(), path.end(), [](Vector2 p) { return p.x < -1.5f && p.y > 1.5f; }));
    // A zone with no free place plans nothing.
    EXPECT_TRUE(PlanSweep(zone, {0.8f, 0.8f}, clearance, {zone}).empty());
}

TEST(SweepPlanner, BrushPathRestsAtTheStartTheTurnsAndTheEnd) {
    const SweepRequest request{{{0, 0, 0}, {1, 1, 0}}, {0.8f, 0.8f}, {}};
    const std::vector<Vector2> path = PlanBrushPath(request);
    const float reach = 0.5f * std::sqrt(0.8f * 0.8f * 2) + kClearanceMargin;
    const std::vector<Vector2> sweep = PlanSweep(request.zone, request.brush, {reach, reach}, {});
    ASSERT_GE(sweep.size(), 3u);
    // The path visits the sweep's places in order, resting where the direction changes.
    std::vector<Vector2> places;
    std::vector<int> rests;
    for (Vector2 p : path) {
        if (!places.empty() && std::abs(p.x - places.back().x) < 1e-6f &&
            std::abs(p.y - places.back().y) < 1e-6f) {
            ++rests.back();
            continue;
        }
        places.push_back(p);
        rests.push_back(1);
    }
    ASSERT_EQ(places.size(), sweep.size());
    for (size_t k = 0; k < sweep.size(); ++k) {
        EXPECT_FLOAT_EQ(places[k].x, sweep[k].x);
        EXPECT_FLOAT_EQ(places[k].y, sweep[k].y);
    }
    EXPECT_EQ(rests.front(), kStartFrames);
    EXPECT_EQ(rests.back(), 1 + kCornerFrames);
    for (size_t k = 1; k + 1 < sweep.size(); ++k) {
        const Vector2 a = sweep[k] - sweep[k - 1], b = sweep[k + 1] - sweep[k];
        const bool turn = std::abs(a.x * b.y - a.y * b.x) > 1e-6f || a.x * b.x + a.y * b.y < 0;
        EXPECT_EQ(rests[k], turn ? 1 + kCornerFrames : 1) << "place " << k;
    }
    EXPECT_TRUE(std::any_of(rests.begin() + 1, rests.end() - 1, [](int r) { return r > 1; }))
        << "a serpentine turns";
}

TEST(SweepPlanner, BrushPathKeepsHalfTheDiagonalOffForbiddenAreas) {
    // A bar across the top of the zone: a brush tilted any way must stay half its diagonal away.
    const Bounds bar{{0, 1.0f, 0}, {2, 0.05f, 0}};
    const SweepRequest request{{{0, 0, 0}, {1, 1, 0}}, {0.4f, 0.4f}, {bar}};
    const std::vector<Vector2> path = PlanBrushPath(request);
    ASSERT_FALSE(path.empty());
    const float reach = 0.5f * std::sqrt(0.4f * 0.4f * 2) + kClearanceMargin;
    for (Vector2 p : path) EXPECT_LT(p.y + reach, bar.min().y + 1e-5f) << p.y;
    EXPECT_TRUE(PlanBrushPath({request.zone, request.brush, {request.zone}}).empty());
}

}  // namespace
}  // namespace runner
