/*
 * Keeps an RGBA8 image in up to three places: the processor (pixels_), the GPU (gl_) and the PNG
 * it came from (source_). Edits change pixels_, set dirty_ and clear source_; the next GlTexture
 * or Apply uploads them through Upload and UploadTexels. While source_ is set, a texture that is
 * not readable may drop its pixels after an upload, or both copies through ReleaseCopies, and
 * GlTexture decodes the file again when they are needed. A GL name counts only while its epoch_
 * equals gDeviceEpoch.
 */
#include "engine/render/texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/png.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_cache.h"

namespace engine {

static_assert(sizeof(Color32) == 4, "PNG rows are copied straight into Color32 pixels");

extern int gDeviceEpoch;

namespace {
// GL names made under this epoch belong to the live context.
struct GlName {
    // GL hands out the same small numbers in each context, so deleting a stale name could destroy
    // an unrelated texture of the new one.
    static bool Live(int epoch) { return GraphicsDevice::HasGpu() && epoch == gDeviceEpoch; }
};
long gFrame = 0;  // main thread only, as are GlTexture and ReleaseCopies
}  // namespace

long Texture::CurrentFrame() {
    return gFrame;
}

void Texture::AdvanceFrame() {
    ++gFrame;
}

Texture::Texture(int width, int height, bool readable) : Texture(width, height, readable, true) {}

// With keepPixels false pixels_ stays empty: FromPixels moves its own in, with no blank image
// allocated first.
Texture::Texture(int width, int height, bool readable, bool keepPixels)
    : width_(width), height_(height), readable_(readable) {
    // Checked before the allocation below: a negative size would turn huge as size_t, and
    // 16384x16384 at four bytes a pixel already takes 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument(
            fmt::format("texture size {}x{} is out of range", width, height));
    if (keepPixels) pixels_.assign(static_cast<size_t>(width) * height, Color32{});
}

Texture::~Texture() {
    if (gl_ && GlName::Live(epoch_)) gl::DeleteTextures(1, &gl_);
}

bool Texture::DecodePng(const std::filesystem::path& file, int& width, int& height,
                        std::vector<Color32>& pixels, std::string& error) {
    // PNG rows run from the top; ours from the bottom.
    auto allocate = [&](int w, int h) {
        pixels.assign(static_cast<size_t>(w) * h, Color32{});
        width = w;
        height = h;
        return reinterpret_cast<uint8_t*>(pixels.data());
    };
    if (ReadPngInto(file, allocate, true, &error)) return true;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // After a failure width and height may already be set, so callers go by the return value.
    std::vector<Color32>().swap(pixels);
    return false;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<Color32> pixels,
                                             bool readable, const std::filesystem::path& source) {
    if (pixels.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument(
            fmt::format("{} pixels given for a {}x{} texture", pixels.size(), width, height));
    // This constructor is protected, so std::make_shared could not call it.
    auto t = std::shared_ptr<Texture>(new Texture(width, height, readable, false));
    t->pixels_ = std::move(pixels);
    t->source_ = source;
    return t;
}

std::shared_ptr<Texture> Texture::LoadPng(const std::filesystem::path& file, bool readable) {
    int w = 0, h = 0;
    std::vector<Color32> pixels;
    std::string error;
    if (!DecodePng(file, w, h, pixels, error)) throw std::runtime_error(error);
    auto t = FromPixels(w, h, std::move(pixels), readable, file);
    t->SetName(file.stem().string());
    return t;
}

std::shared_ptr<Texture> Texture::CopyOfKeptPixels() const {
    if (pixels_.empty()) return nullptr;
    // The copy gets no source_, so it counts as made at run time and is never released.
    auto copy = std::make_shared<Texture>(width_, height_, true);
    copy->pixels_ = pixels_;
    copy->SetName(name_);
    return copy;
}

void Texture::SetFilter(FilterMode mode) {
    filter_ = mode;
    // Sampling is part of the GL texture, so it takes effect at the next upload. If the pixels
    // live only on the GPU, that upload sets the sampling and leaves the texels alone.
    dirty_ = true;
}

void Texture::RequireReadable(const char* what) const {
    if (!readable_)
        throw std::logic_error(fmt::format(
            "{} on texture '{}', which is not readable (make a readable copy)", what, name_));
}

const std::vector<Color32>& Texture::GetPixels32() const {
    RequireReadable("GetPixels32");
    return pixels_;
}

std::vector<Color> Texture::GetPixels() const {
    RequireReadable("GetPixels");
    std::vector<Color> out(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Color32 c = pixels_[i];
        out[i] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    return out;
}

Color32 Texture::GetPixel(int x, int y) const {
    RequireReadable("GetPixel");
    // Coordinates outside read the nearest edge pixel: on a texture 4 wide, x = 9 reads column 3.
    // SetPixel ignores such coordinates instead.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture::SetPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() != static_cast<size_t>(width_) * height_)
        throw std::invalid_argument(
            fmt::format("SetPixels32 on '{}': {} pixels given, {}x{} needed", name_, pixels.size(),
                        width_, height_));
    pixels_ = pixels;
    dirty_ = true;
    // The pixels are no longer the file's: with source_ kept, Upload could free them and a lost
    // context would bring the old image back.
    source_.clear();
}

void Texture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    source_.clear();
    if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32{});
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
    dirty_ = true;
}

void Texture::ReadPixels(Rect source, int destX, int destY) {
    source_.clear();
    RequireReadable("ReadPixels");
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) throw std::logic_error("ReadPixels needs a graphics device");
    RenderTexture* from = RenderTexture::Active() ? RenderTexture::Active() : &device->BackBuffer();
    int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
    int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
    // Clip against the source target and this texture.
    if (sx < 0) {
        w += sx;
        destX -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        destY -= sy;
        sy = 0;
    }
    if (destX < 0) {
        w += destX;
        sx -= destX;
        destX = 0;
    }
    if (destY < 0) {
        h += destY;
        sy -= destY;
        destY = 0;
    }
    w = std::min({w, from->Width() - sx, width_ - destX});
    h = std::min({h, from->Height() - sy, height_ - destY});
    if (w <= 0 || h <= 0) return;
    if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32{});
    if (!GraphicsDevice::HasGpu()) {
        // Without a GPU there are no drawn texels to read, so the target's clear colour fills the
        // whole clipped area.
        Color c = from->NullClearColor();
        auto q = [](float v) {
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to [0, 1]: a half rounds
            return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        };
        Color32 fill{q(c.r), q(c.g), q(c.b), q(c.a)};
        // Matches GL, which reads a red-only target as RGBA with green and blue 0 and alpha full.
        if (from->Format() == TextureFormat::R8) fill = {fill.r, 0, 0, 255};
        for (int y = 0; y < h; ++y)
            std::fill_n(pixels_.begin() + static_cast<long>(destY + y) * width_ + destX, w, fill);
    } else {
        // GL writes the rows tightly packed, w pixels each, while rows here are width_ apart, so
        // they are copied in one by one. Both run from the bottom, so nothing is flipped.
        std::vector<Color32> rows(static_cast<size_t>(w) * h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, from->GlFramebuffer());
        gl::ReadPixels(sx, sy, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < h; ++y)
            std::copy_n(rows.begin() + static_cast<long>(y) * w, w,
                        pixels_.begin() + static_cast<long>(destY + y) * width_ + destX);
        // Puts the device's own target back after the direct framebuffer bind above.
        device->BindTarget(device->BoundTarget());
    }
    dirty_ = true;
}

void Texture::Apply(bool makeNoLongerReadable) {
    dirty_ = true;
    if (GraphicsDevice::HasGpu()) {
        GlTexture();
        if (makeNoLongerReadable) {
            // Only after GlTexture has uploaded the pixels. On the null device the texture stays
            // readable, as pixels_ is its only copy.
            readable_ = false;
            std::vector<Color32>().swap(pixels_);
        }
    }
}

unsigned Texture::GlTexture() {
    if (!GraphicsDevice::HasGpu()) return 0;
    lastUsed_ = gFrame;
    drawn_ = true;
    if (!keptAlpha_.empty()) std::vector<uint8_t>().swap(keptAlpha_);
    if (gl_ && epoch_ != gDeviceEpoch) {
        // Forgotten, not deleted; a zero name makes UploadTexels generate a new one.
        gl_ = 0;  // made on a context that is gone
        dirty_ = true;
    }
    // Pixels that lived only on the GPU (a lost context, or copies given up while the art was
    // not on screen) come back from the file they were loaded from.
    if (!gl_ && pixels_.empty() && !source_.empty()) {
        int w = 0, h = 0;
        std::string error;
        const bool read = TextureCache::Instance().DecodeAgain(source_, w, h, pixels_, error);
        released_ = false;
        dirty_ = true;
        // width_ and height_ are fixed and go to GL with the pixels, so a file that shrank from
        // 1024x1024 to 512x512 would have GL read past the buffer.
        if (read && (w != width_ || h != height_))
            error = fmt::format("{}: changed size while the game ran ({}x{}, was {}x{})",
                                source_.string(), w, h, width_, height_);
        if (!error.empty()) {
            // Drawn transparent from now on: the fault is told once, not read again each frame.
            pixels_.assign(static_cast<size_t>(width_) * height_, Color32{});
            // dirty_ is still set, so the next call uploads the transparent pixels; without
            // source_ they also stay on the processor.
            source_.clear();
            throw std::runtime_error(error);
        }
    }
    if (!gl_ || dirty_) Upload();
    return gl_;
}

void Texture::UploadAhead() {
    if (!GraphicsDevice::HasGpu() || pixels_.empty()) return;
    // Copied before Upload, which may free pixels_. Upload is called directly because GlTexture
    // would drop this alpha and mark the texture drawn, which changes how long
    // TextureCache::EndFrame lets it wait.
    keptAlpha_.resize(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) keptAlpha_[i] = pixels_[i].a;
    Upload();
}

bool Texture::ReleaseCopies() {
    // The null device has nowhere else to keep the pixels (its readbacks are of them).
    if (!GraphicsDevice::HasGpu() || readable_ || source_.empty() || released_) return false;
    if (gl_ && GlName::Live(epoch_)) gl::DeleteTextures(1, &gl_);
    gl_ = 0;
    std::vector<Color32>().swap(pixels_);
    std::vector<uint8_t>().swap(keptAlpha_);
    dirty_ = true;
    // Lets TextureCache::Prefetch queue the file before the next draw, and makes a second call
    // return false until GlTexture has read it again.
    released_ = true;
    return true;
}

void ApplySampling(FilterMode filter) {
    // Only level 0 is ever uploaded, and GL's default minifying filter expects mipmaps: without
    // these calls the texture would be incomplete and not sample properly.
    const GLint mode = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

uint64_t Texture::NewContentVersion() {
    static uint64_t last = 0;
    // The first number is 1, since ContentVersion returns 0 for a change still waiting.
    return ++last;
}

void Texture::UploadTexels(int internalFormat, unsigned format, const void* texels) {
    const bool fresh = !gl_;
    if (fresh) {
        gl::GenTextures(1, &gl_);
        epoch_ = gDeviceEpoch;
    }
    gl::BindTexture(GL_TEXTURE_2D, gl_);
    ApplySampling(filter_);
    // Null texels on a fresh name still reserve storage of the right size; on an existing name the
    // call is skipped, as it would discard the contents.
    if (texels || fresh)
        gl::TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width_, height_, 0, format,
                       GL_UNSIGNED_BYTE, texels);
    dirty_ = false;
    contentVersion_ = NewContentVersion();
}

void Texture::Upload() {
    UploadTexels(GL_RGBA8, GL_RGBA, pixels_.empty() ? nullptr : pixels_.data());
    // A texture nobody reads on the processor keeps its pixels only on the GPU when it can read
    // them again from its file (the GL context may be lost); one made at run time keeps them.
    if (!readable_ && !source_.empty()) std::vector<Color32>().swap(pixels_);
}

}  // namespace engine
