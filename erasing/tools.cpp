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
    // At the art's own size, which sprite rects use: a texture from the half-resolution set is
    // scaled up to it.
    const int w = source.ArtWidth(), h = source.ArtHeight();
    auto temporary = engine::RenderTexture::GetTemporary(w, h, 0);
    engine::Graphics::Blit(&source, temporary.get(), nullptr);
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(temporary.get());
    auto copy = std::make_shared<engine::Texture>(w, h, true);
    copy->ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    copy->Apply();
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(temporary);
    return copy;
}

}  // namespace game
