// Tools: the static helpers of the erasing gameplay: where the pointer sits in the world for a
// screen position (one unit above a finger, so the finger does not hide it; right at a mouse
// cursor), the per-frame smoothing, and a readable copy of a
// texture's pixels.
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace engine {
class Camera;
class Texture;
}  // namespace engine

namespace game {

class Tools {
  public:
    // The world point `mainCam` maps `mousePos` (pixels; z passed through) to, one unit higher
    // for a touch; for a mouse (`mouse`) the point itself.
    static engine::Vector2 PointerPos(engine::Vector3 mousePos, const engine::Camera& mainCam,
                                      bool mouse = false);
    static constexpr float kTouchLift = 1.0f;  // world units between a finger and its eraser
    // oldPos + (newPos - oldPos) * 0.3: covers 30 % of the remaining way each frame.
    static engine::Vector2 LerpPointerPos(engine::Vector2 oldPos, engine::Vector2 newPos);
    // A new readable texture with the same pixels as `source` (which need not be readable), at the
    // art's own size (ArtWidth x ArtHeight: half-resolution art comes back scaled up). Full-size
    // art that still keeps its pixels on the processor is copied from them; other art is read
    // back from the GPU.
    static std::shared_ptr<engine::Texture> DuplicateTexture(engine::Texture& source);

    static constexpr float kLerp = 0.3f;
};

}  // namespace game
