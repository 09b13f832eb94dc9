// Render targets: GPU textures that cameras and blits draw into (RGBA8 or single-channel R8, no
// depth), the pool of temporary targets, and the active target that ReadPixels reads from.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, R8 };

class RenderTexture final : public Texture {
public:
    // A target of `width` x `height` pixels; `depth` must be 0 (no depth buffers are made).
    RenderTexture(int width, int height, int depth = 0,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture() override;

    static std::shared_ptr<RenderTexture> Create(int width, int height,
                                                 RenderTextureFormat format = RenderTextureFormat::ARGB32) {
        return std::make_shared<RenderTexture>(width, height, 0, format);
    }

    TextureFormat Format() const override {
        return format_ == RenderTextureFormat::R8 ? TextureFormat::R8 : TextureFormat::RGBA32;
    }
    RenderTextureFormat ColorFormat() const { return format_; }
    // Makes the GPU objects now (they are otherwise made on first use).
    void Create();
    // Where draws go while this target is bound (0 on the null device).
    unsigned GlFramebuffer();

    // The target that ReadPixels reads from and that Graphics draws into; nullptr = back buffer.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* target);

    // A pooled target; give it back with ReleaseTemporary. Valid until released.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& target);
    // Drops the pooled targets nobody holds (device teardown).
    static void ClearTemporaryPool();
    // Reads every render target's contents back to the processor, to be put back when the
    // target is made again on a new GL context (the device's context loss).
    static void KeepContentsOfAll();
    // Drops what KeepContentsOfAll kept (the context survived after all).
    static void ForgetKeptContents();

    // On the null device: the colour the last clear left (what readbacks return).
    Color NullClearColor() const { return nullClear_; }
    void SetNullClearColor(Color c) { nullClear_ = c; }

private:
    void Upload() override;
    RenderTextureFormat format_;
    unsigned fbo_ = 0;
    std::vector<uint8_t> kept_;  // RGBA rows from the bottom, kept over a lost context
    Color nullClear_{0, 0, 0, 0};
    bool temporaryInUse_ = false;
};

}  // namespace engine
