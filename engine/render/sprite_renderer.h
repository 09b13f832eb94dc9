// SpriteRenderer: draws a sprite at its object's transform, tinted, in a sorting order, through
// a material. `material` is the shared material (from the template); Material() gives this
// renderer its own instance (made on first call and kept), SetMaterial gives it an instance of
// another material. Without a material the engine's default sprite material draws it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false, flipY = false;
    std::shared_ptr<engine::Material> material;  // shared; nullptr = the default sprite material

    // The renderer's own material instance (a clone of `material`, made on the first call).
    engine::Material* Material();
    // Gives the renderer its own instance of `m` (nullptr: back to the default).
    void SetMaterial(const std::shared_ptr<engine::Material>& m);
    // The material drawn with, without making an instance.
    const std::shared_ptr<engine::Material>& SharedMaterial() const { return material; }
    void SetSharedMaterial(std::shared_ptr<engine::Material> m);

    // World-space box of the sprite (transform applied; a box around the rotated corners).
    engine::Bounds Bounds() const;
    // Enabled, active and on screen for at least one enabled camera that draws its layer.
    bool IsVisible() const;

    // Every enabled renderer on an active object, in creation order (the renderer's list).
    static const std::vector<SpriteRenderer*>& All();

  public:
    ~SpriteRenderer() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    bool SwitchShapesTree() const override { return false; }  // a world sprite: no UI reads it

  private:
    bool instanced_ = false;
};

}  // namespace engine
