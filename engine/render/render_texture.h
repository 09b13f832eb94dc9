// Render targets: GPU textures that cameras and blits draw into (RGBA8 or single-channel R8, no
// depth), the pool of temporary targets, and the active target that ReadPixels reads from. Each
// target knows the colour it was last cleared to and a box around what was drawn since, so a
// frame can leave out a clear or a copy that would change nothing.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, R8 };

// Whole pixels [x0, x1) x [y0, y1) of a target, counted from its bottom left; empty when either
// span is.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    constexpr bool operator==(const PixelBox&) const = default;
    constexpr bool Empty() const { return x0 >= x1 || y0 >= y1; }
    constexpr int Width() const { return Empty() ? 0 : x1 - x0; }
    constexpr int Height() const { return Empty() ? 0 : y1 - y0; }
    // The smallest box holding both (an empty one adds nothing).
    constexpr PixelBox Union(const PixelBox& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    // The part inside a target of `width` x `height`.
    constexpr PixelBox ClampedTo(int width, int height) const {
        return {std::clamp(x0, 0, width), std::clamp(y0, 0, height), std::clamp(x1, 0, width),
                std::clamp(y1, 0, height)};
    }
};

class RenderTexture final : public Texture {
  public:
    // A target of `width` x `height` pixels; `depth` must be 0 (no depth buffers are made).
    RenderTexture(int width, int height, int depth = 0,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture() override;

    static std::shared_ptr<RenderTexture> Create(
        int width, int height, RenderTextureFormat format = RenderTextureFormat::ARGB32) {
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
    static std::shared_ptr<RenderTexture> GetTemporary(
        int width, int height, int depth = 0,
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

    // What the GPU target holds: ClearedTo() everywhere outside Drawn(), a box around every draw
    // since the last clear of all of it (empty: nothing drawn since). A new target is cleared to
    // transparent black; contents put back after a lost context count as drawn all over. The
    // device notes its clears and draws here (engine/render only).
    Color ClearedTo() const { return clearedTo_; }
    const PixelBox& Drawn() const { return drawn_; }
    void NoteCleared(Color c) {
        clearedTo_ = c;
        drawn_ = {};
        NoteChange({0, 0, width_, height_});
    }
    void NoteDrawn(const PixelBox& box) {
        drawn_ = drawn_.Union(box.ClampedTo(width_, height_));
        NoteChange(box.ClampedTo(width_, height_));
    }
    void NoteDrawnAll() {
        drawn_ = {0, 0, width_, height_};
        NoteChange({0, 0, width_, height_});
    }
    // The box holding every change made to the contents since they were `version` (a
    // ContentVersion of this target); false when that is too long ago to tell.
    bool ChangedSince(uint64_t version, PixelBox& box) const;

  private:
    void Upload() override;
    void NoteChange(const PixelBox& box);
    RenderTextureFormat format_;
    // The latest changes: the version each made and the box it touched.
    struct Change {
        uint64_t version = 0;
        PixelBox box;
    };
    static constexpr int kChangesKept = 8;
    Change changes_[kChangesKept];
    int nextChange_ = 0;
    unsigned fbo_ = 0;
    std::vector<uint8_t> kept_;  // RGBA rows from the bottom, kept over a lost context
    Color nullClear_{0, 0, 0, 0};
    Color clearedTo_{0, 0, 0, 0};
    PixelBox drawn_;
    bool temporaryInUse_ = false;
};

}  // namespace engine
