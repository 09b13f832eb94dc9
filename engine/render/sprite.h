// Sprites: a rectangle of a texture with a pivot and a scale (pixels per world unit). Shared by
// pointer; loaded from "sprite:path" (assets/path.png, the whole image, pivot at the centre,
// 100 pixels per unit).
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

class Sprite {
  public:
    // `rect` in the texture's art pixels (its ArtWidth x ArtHeight; origin bottom left); `pivot`
    // normalised within the rect.
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           float pixelsPerUnit = 100.0f);
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture,
                                          float pixelsPerUnit = 100.0f);

    Texture* texture() const { return texture_.get(); }
    const std::shared_ptr<Texture>& SharedTexture() const { return texture_; }
    // Rectangle in the texture, pixels.
    Rect rect() const { return rect_; }
    // Pivot in pixels from the rect's lower-left corner.
    Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    Vector2 NormalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Local-space box of the sprite in world units (centre and half size; pivot at the origin).
    Vector2 LocalCenter() const;
    Vector2 LocalExtents() const;
    // Texture coordinates of the rect: (u0, v0, u1, v1).
    void Uv(float out[4]) const;

  private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

// An axis-aligned box in world units (z included so that 2-D code can keep depth).
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2; }
    // Grows the size by `amount` (half on each side).
    void Expand(Vector3 amount) { extents = extents + amount * 0.5f; }
    // Touching counts (inclusive on all three axes).
    bool Intersects(const Bounds& o) const;
    bool Contains(Vector3 p) const;
    // Squared distance from `p` to the box (0 inside).
    float SqrDistance(Vector3 p) const;
    static Bounds FromMinMax(Vector3 min, Vector3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
};

}  // namespace engine
