#include "engine/render/render_texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/render/device.h"
#include "engine/render/gl.h"

namespace engine {

extern int gDeviceEpoch;

namespace {
RenderTexture* gActive = nullptr;
// Every render target alive, so their contents can be kept over the loss of the GL context.
std::vector<RenderTexture*>& Live() {
    static auto* live = new std::vector<RenderTexture*>();  // never destroyed
    return *live;
}
std::vector<std::shared_ptr<RenderTexture>>& Pool() {
    static auto* pool = new std::vector<std::shared_ptr<RenderTexture>>();  // never destroyed
    return *pool;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height, false, false), format_(format) {
    if (depth != 0)
        throw std::invalid_argument(
            fmt::format("render targets have no depth buffer (asked for {} bits)", depth));
    Live().push_back(this);
}

RenderTexture::~RenderTexture() {
    if (gActive == this) gActive = nullptr;
    if (GraphicsDevice* d = GraphicsDevice::Current()) d->ForgetTarget(this);
    std::erase(Live(), this);
    if (fbo_ && GraphicsDevice::HasGpu() && epoch_ == gDeviceEpoch)
        gl::DeleteFramebuffers(1, &fbo_);
}

void RenderTexture::Create() {
    GlFramebuffer();
}

void RenderTexture::Upload() {
    const bool r8 = format_ == RenderTextureFormat::R8;
    if (gl_) {  // already made: only the sampling state changes
        UploadTexels(r8 ? GL_R8 : GL_RGBA8, r8 ? GL_RED : GL_RGBA, nullptr);
        NoteChange({0, 0, width_, height_});
        return;
    }
    // Contents kept over a lost context go back in; a new target starts cleared.
    const bool restoring = !kept_.empty();
    std::vector<uint8_t> red;
    const void* texels = restoring ? kept_.data() : nullptr;
    if (restoring && r8) {
        red.resize(kept_.size() / 4);
        for (size_t i = 0; i < red.size(); ++i) red[i] = kept_[i * 4];
        texels = red.data();
    }
    UploadTexels(r8 ? GL_R8 : GL_RGBA8, r8 ? GL_RED : GL_RGBA, texels);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl_, 0);
    GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error(fmt::format("render target '{}' ({}x{}) is incomplete: 0x{:x}",
                                             name_, width_, height_, status));
    if (!restoring) {
        gl::ClearColor(0, 0, 0, 0);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        NoteCleared({0, 0, 0, 0});
    } else {
        NoteDrawnAll();
    }
    std::vector<uint8_t>().swap(kept_);
    dirty_ = false;
    if (GraphicsDevice* d = GraphicsDevice::Current();
        d && d->BoundTarget() && d->BoundTarget() != this)
        d->BindTarget(d->BoundTarget());
}

void RenderTexture::NoteChange(const PixelBox& box) {
    contentVersion_ = NewContentVersion();
    changes_[nextChange_] = {contentVersion_, box};
    nextChange_ = (nextChange_ + 1) % kChangesKept;
}

bool RenderTexture::ChangedSince(uint64_t version, PixelBox& box) const {
    box = {};
    if (version == 0) return false;
    bool known = false;  // a change kept made `version` or came before it: none was lost since
    for (const Change& c : changes_) {
        if (c.version == 0) continue;
        if (c.version > version) {
            box = box.Union(c.box);
        } else {
            known = true;
        }
    }
    return known;
}

unsigned RenderTexture::GlFramebuffer() {
    if (!GraphicsDevice::HasGpu()) return 0;
    GlTexture();
    return fbo_;
}

void RenderTexture::KeepContentsOfAll() {
    if (!GraphicsDevice::HasGpu()) return;
    for (RenderTexture* t : Live()) {
        if (!t->fbo_ || t->epoch_ != gDeviceEpoch) continue;  // never drawn, or already stale
        t->kept_.resize(static_cast<size_t>(t->width_) * t->height_ * 4);
        gl::BindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
        gl::ReadPixels(0, 0, t->width_, t->height_, GL_RGBA, GL_UNSIGNED_BYTE, t->kept_.data());
    }
}

void RenderTexture::ForgetKeptContents() {
    for (RenderTexture* t : Live()) std::vector<uint8_t>().swap(t->kept_);
}

RenderTexture* RenderTexture::Active() {
    return gActive;
}

void RenderTexture::SetActive(RenderTexture* target) {
    gActive = target;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    for (auto& t : Pool())
        if (!t->temporaryInUse_ && t->Width() == width && t->Height() == height &&
            t->format_ == format) {
            t->temporaryInUse_ = true;
            return t;
        }
    auto t = std::make_shared<RenderTexture>(width, height, depth, format);
    t->SetName(fmt::format("Temporary {}x{}", width, height));
    t->temporaryInUse_ = true;
    Pool().push_back(t);
    return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& target) {
    if (!target) return;
    for (auto& t : Pool())
        if (t == target) {
            t->temporaryInUse_ = false;
            return;
        }
}

void RenderTexture::ClearTemporaryPool() {
    auto& pool = Pool();
    pool.erase(
        std::remove_if(pool.begin(), pool.end(), [](const auto& t) { return t.use_count() == 1; }),
        pool.end());
    for (auto& t : pool) t->temporaryInUse_ = false;
}

}  // namespace engine
