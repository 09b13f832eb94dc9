// Textures: RGBA8 images the GPU samples (loaded from PNG or made at run time), and the base of
// render targets. A readable texture keeps its pixels on the processor (GetPixels, SetPixels,
// ReadPixels); on the null device every texture keeps them. Not for text atlases' packing logic.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// One 8-bit RGBA pixel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

enum class TextureFormat { RGBA32, R8 };
enum class FilterMode { Point, Bilinear };

// Sets the sampling of the GL texture bound to GL_TEXTURE_2D: `filter` for both minifying and
// magnifying, edges clamped. Shared by the renderer's texture classes; needs a current GPU.
void ApplySampling(FilterMode filter);

class Texture {
  public:
    // A new texture of `width` x `height` pixels, transparent black; readable keeps CPU pixels.
    Texture(int width, int height, bool readable = true);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Loads a PNG; throws std::runtime_error naming the file and what is wrong with it.
    static std::shared_ptr<Texture> LoadPng(const std::filesystem::path& file,
                                            bool readable = false);
    // Decodes a PNG into pixels row by row from the bottom; false and `error` set on a fault.
    // Touches no GPU state, so any thread may call it.
    static bool DecodePng(const std::filesystem::path& file, int& width, int& height,
                          std::vector<Color32>& pixels, std::string& error);
    // A texture that takes `pixels` (width * height, rows from the bottom) as its own; `source`
    // is the PNG they were decoded from, read again should the GL context be lost.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<Color32> pixels,
                                               bool readable = false,
                                               const std::filesystem::path& source = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual TextureFormat Format() const { return TextureFormat::RGBA32; }
    bool IsReadable() const { return readable_; }
    FilterMode Filter() const { return filter_; }
    void SetFilter(FilterMode mode);
    // Texels per pixel of the art's own geometry: 1, or 0.5 for a texture from the half-resolution
    // art set, whose sprites keep the rect (and so the world size) the full-resolution file gives.
    float ArtScale() const { return artScale_; }
    void SetArtScale(float scale) { artScale_ = scale > 0 ? scale : 1.0f; }
    // The size in the art's own pixels (the full-resolution file's size): what sprite rects use.
    // Sizes and scale are positive, so adding a half rounds.
    // NOLINTBEGIN(bugprone-incorrect-roundings)
    int ArtWidth() const { return static_cast<int>(static_cast<float>(width_) / artScale_ + 0.5f); }
    int ArtHeight() const {
        return static_cast<int>(static_cast<float>(height_) / artScale_ + 0.5f);
    }
    // NOLINTEND(bugprone-incorrect-roundings)
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Pixels row by row from the bottom (y up). Throw std::logic_error on a texture that is not
    // readable, naming it.
    const std::vector<Color32>& GetPixels32() const;
    std::vector<Color> GetPixels() const;
    Color32 GetPixel(int x, int y) const;
    void SetPixels32(const std::vector<Color32>& pixels);
    void SetPixel(int x, int y, Color32 c);
    // Copies `source` (pixels, origin bottom left) of the active render target into this texture
    // at (destX, destY); call Apply to upload. Out-of-range parts are clipped.
    void ReadPixels(Rect source, int destX, int destY);
    // On the null device, where every texture keeps its pixels on the processor: a readable copy
    // of them (what a GPU round trip would give); nullptr when this texture kept none.
    std::shared_ptr<Texture> CopyOfKeptPixels() const;
    // Uploads the CPU pixels; `makeNoLongerReadable` frees them afterwards (GPU only).
    void Apply(bool makeNoLongerReadable = false);

    // The GL texture name, uploading first if needed (0 on the null device). Marks the texture
    // drawn in the current frame; one that gave its copies up (ReleaseCopies) is read again
    // from its file first, taking the pixels a prefetch decoded if there are any. Throws
    // std::runtime_error naming the file when it no longer reads.
    unsigned GlTexture();
    // Uploads a file's decoded pixels before anything draws the texture (the texture cache does it
    // while the screen before still plays) and keeps only their alpha, for the erasing's progress
    // grids, until the first GlTexture. A texture that could not be read again from its file, or
    // that is readable, keeps its pixels too. GPU only.
    void UploadAhead();
    // The alpha of the file's pixels, row by row from the bottom, as UploadAhead kept them; empty
    // once the texture was drawn or gave its copies up.
    const std::vector<uint8_t>& KeptAlpha() const { return keptAlpha_; }
    // Counts as asked for in the current frame, as a load that claims it does (the frame sweep
    // then waits as for art just loaded).
    void MarkUsed() { lastUsed_ = CurrentFrame(); }

    // Art that is not on screen: a texture loaded from a file and not readable gives up its GPU
    // copy and its decoded pixels (it keeps its size, name and file); the next GlTexture reads
    // it again. False, and nothing done, on the null device and for a texture that cannot be
    // read again (made or changed at run time, readable, or without a file) or that holds
    // nothing already.
    bool ReleaseCopies();
    // Released and not read again since: neither a GPU copy nor decoded pixels.
    bool IsReleased() const { return released_; }
    const std::filesystem::path& SourceFile() const { return source_; }
    // The frames GlTexture counts in (advanced once a frame by whoever draws; see
    // TextureCache::EndFrame), and the last one this texture was asked for in.
    static long CurrentFrame();
    static void AdvanceFrame();
    long LastUsedFrame() const { return lastUsed_; }
    // Asked for by a draw since it was made (GlTexture).
    bool WasDrawn() const { return drawn_; }
    // Art that must be ready the moment it shows (a stage's, revealed by the win): the texture
    // cache's frame sweep leaves it as it is.
    bool KeepResident() const { return keepResident_; }
    void SetKeepResident(bool keep) { keepResident_ = keep; }
    // Names what the GPU copy holds: a new number (unique in the process) after every upload or
    // draw into it, 0 while a change waits for the next upload. Equal non-zero numbers mean the
    // same texels, so a frame can tell a redraw would change nothing.
    uint64_t ContentVersion() const { return dirty_ || !gl_ ? 0 : contentVersion_; }

  protected:
    Texture(int width, int height, bool readable, bool keepPixels);
    void RequireReadable(const char* what) const;
    virtual void Upload();
    // Makes the GL texture on first use, binds it with this texture's sampling and fills it with
    // `texels` (one byte a channel; left undefined when null on a fresh texture, kept otherwise);
    // the GPU copy then counts as new content. Every override of Upload goes through here, so a
    // kept back buffer can tell what changed.
    void UploadTexels(int internalFormat, unsigned format, const void* texels);
    static uint64_t NewContentVersion();

    int width_, height_;
    bool readable_;
    bool dirty_ = true;  // CPU pixels newer than the GPU copy
    FilterMode filter_ = FilterMode::Bilinear;
    float artScale_ = 1.0f;
    std::string name_;
    std::vector<Color32> pixels_;
    std::vector<uint8_t> keptAlpha_;  // see UploadAhead
    unsigned gl_ = 0;
    int epoch_ = 0;  // device the GL name belongs to
    uint64_t contentVersion_ = 0;
    long lastUsed_ = CurrentFrame();
    bool released_ = false;
    bool drawn_ = false;
    bool keepResident_ = false;
    // The PNG it was loaded from, while its pixels are still that file's: a texture that keeps
    // them only on the GPU is read from it again when the GL context is lost.
    std::filesystem::path source_;
};

}  // namespace engine
