// Graphics: immediate draws outside the cameras. Blit draws a whole source texture into a whole
// target through a material; a texture bound as the draw target is never sampled (it reads as
// transparent black), so a merge into an accumulated target uses BlendMode::Max instead.
#pragma once

#include <memory>

#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

class Graphics {
  public:
    // Draws `source` (as _MainTex; may be nullptr) over all of `dest` (nullptr = back buffer)
    // through `material` (nullptr = a plain copy). Afterwards `dest` is the active target.
    static void Blit(Texture* source, RenderTexture* dest, Material* material = nullptr);
    static void Blit(const std::shared_ptr<Texture>& source,
                     const std::shared_ptr<RenderTexture>& dest, Material* material = nullptr) {
        Blit(source.get(), dest.get(), material);
    }
    // The same draw, changing only the pixels of `region` of `dest` (GL scissor): where the
    // source can differ from what a full blit would leave alone. An empty region draws nothing
    // (`dest` still becomes the active target).
    static void Blit(Texture* source, RenderTexture* dest, Material* material,
                     const PixelBox& region);
    // Fills all of `target` (nullptr = back buffer) with `color`.
    static void ClearTarget(RenderTexture* target, Color color);
    // The default materials: sprite (alpha blend), particle, and the plain copy (no blend).
    static std::shared_ptr<Material> DefaultSpriteMaterial();
    static std::shared_ptr<Material> DefaultParticleMaterial();
    static std::shared_ptr<Material> CopyMaterial();
};

}  // namespace engine
