// The automatic player's sweep planner: pure geometry, no world. Given the touch zone of the
// target, the size of the brush and the forbidden areas to keep it off (world units), it plans
// where the brush goes, one position a frame, serpentine lanes half a brush apart.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite.h"  // Bounds

namespace runner {

// World units kept between the brush and a forbidden area.
inline constexpr float kClearanceMargin = 0.05f;
// Frames the brush rests before its first move (the press chooses the object on its second).
inline constexpr int kStartFrames = 3;
// Frames the brush rests at a corner of its path and at its end, so that the smoothed pointer
// catches up.
inline constexpr int kCornerFrames = 8;

// Brush positions that sweep `zone` in lanes half a brush apart, from the free place nearest its
// centre, never putting a box of half-size `clearance` around the brush onto any of `forbidden`.
// Neighbouring positions are at most half a brush apart on one axis. Empty when no place is free.
std::vector<engine::Vector2> PlanSweep(const engine::Bounds& zone, engine::Vector2 brush,
                                       engine::Vector2 clearance,
                                       const std::vector<engine::Bounds>& forbidden);

// What a rub sweeps.
struct SweepRequest {
    engine::Bounds zone{};                  // the target's touch zone
    engine::Vector2 brush{0.5f, 0.5f};      // the brush's size
    std::vector<engine::Bounds> forbidden;  // areas the brush, however it is tilted, stays off
};

// The brush's path, one position a frame: the sweep of the request's zone, with a clearance of
// half the brush's diagonal plus kClearanceMargin, resting kStartFrames at its start and
// kCornerFrames at every turn and at its end. Empty when no place of the zone is free.
std::vector<engine::Vector2> PlanBrushPath(const SweepRequest& request);

}  // namespace runner
