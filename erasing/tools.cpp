#include "erasing/tools.h"

#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"

namespace game {

engine::Vector2 Tools::PointerPos(engine::Vector3 mousePos, const engine::Camera& mainCam,
                                  bool mouse) {
    engine::Vector3 world = mainCam.ScreenToWorldPoint(mousePos);
    return {world.x, world.y + (mouse ? 0.0f : kTouchLift)};
}

engine::Vector2 Tools::LerpPointerPos(engine::Vector2 oldPos, engine::Vector2 newPos) {
    return oldPos + (newPos - oldPos) * kLerp;
}

std::shared_ptr<engine::Texture> Tools::DuplicateTexture(engine::Texture& source) {
    // Without a GPU every texture still holds its pixels: the copy is exact.
    if (!engine::GraphicsDevice::HasGpu()) {
        auto kept = source.CopyOfKeptPixels();
        return kept ? kept
                    : std::make_shared<engine::Texture>(source.Width(), source.Height(), true);
    }
    // Art not yet drawn still holds the pixels its file decoded to: at the art's own size they are
    // what the round trip through the GPU would give, without making the frame wait for the GPU.
    if (source.ArtScale() == 1.0f)
        if (auto kept = source.CopyOfKeptPixels()) return kept;
    // At the art's own size, which sprite rects use: a texture from the half-resolution set is
    // scaled up to it. The target is the copy's own, not a pooled one: erasable art comes in many
    // sizes, and a pooled target of each would stay in the driver for the rest of the run.
    const int w = source.ArtWidth(), h = source.ArtHeight();
    auto target = engine::RenderTexture::Create(w, h);
    engine::Graphics::Blit(&source, target.get(), nullptr);
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(target.get());
    // Read on the processor only; it reaches the GPU if it is ever drawn.
    auto copy = std::make_shared<engine::Texture>(w, h, true);
    copy->ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    engine::RenderTexture::SetActive(previous);
    return copy;
}

}  // namespace game
