/*
 * Owns the GL context and what drawing shares: the back buffer, small built-in textures and one
 * quad vertex and index buffer. A factory constructs the device, which makes it current, and the
 * GL kinds then go through InitGl, which RebuildContext runs again after a context loss. Drawing
 * goes to the target chosen by BindTarget, and Present copies the back buffer into the window.
 * Clears and counted draws are also noted on the bound target, so ClearBox can tell when it is
 * uniformly clear again. The null kind keeps the same bookkeeping without a context.
 */
#include "engine/render/device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/png.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader.h"

namespace engine {
namespace {

// Each device remembers the one it replaced and restores it on destruction, so devices have to be
// destroyed in reverse order of creation.
GraphicsDevice* gCurrent = nullptr;

// SDL reads these when it creates a window or context, so they have to be set beforehand. Depth
// and stencil are not requested, as InitGl turns the depth test off.
void SetEsAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// A white dot fading out towards its rim: the default particle image.
std::shared_ptr<Texture> MakeParticleTexture() {
    constexpr int kSize = 64;
    auto t = std::make_shared<Texture>(kSize, kSize, true);
    std::vector<Color32> px(static_cast<size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Maps pixel centres into (-1, 1), symmetric about the middle: x = 0 gives about
            // -0.984 and x = 63 about 0.984.
            float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to distance 0.75, then fading linearly to 0 at 1; a distance of 0.9 gives
            // 0.4, stored as 102.
            float a = std::clamp((1.0f - d) / 0.25f, 0.0f, 1.0f);
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): a is in [0, 1], so adding a half rounds
            const auto alpha = static_cast<uint8_t>(a * 255 + 0.5f);
            px[static_cast<size_t>(y) * kSize + x] = {255, 255, 255, alpha};
        }
    t->SetPixels32(px);
    t->SetName("Default-Particle");
    return t;
}

}  // namespace

// The id of the live GL context (a new one for every GL device), so that GPU objects made on an
// earlier context are known stale.
int gDeviceEpoch = 0;
// Counts separately from gDeviceEpoch, which can go back to an earlier device's value; new
// contexts therefore don't reuse a number.
static int gNextEpoch = 0;
// glGetError's answer once the context is gone (GL ES 3.2, KHR_robustness).
constexpr GLenum kContextLost = 0x0507;

GraphicsDevice::GraphicsDevice(DeviceKind kind, int width, int height)
    : kind_(kind), width_(width), height_(height) {
    // Throws before gCurrent is touched, since the destructor that would restore it doesn't run
    // for a failed constructor.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("the back buffer needs a positive size");
    previous_ = gCurrent;
    gCurrent = this;
}

GraphicsDevice::~GraphicsDevice() {
    // GPU resources are released while this device is still current and its context exists; the
    // context and then the window go last.
    RenderTexture::SetActive(nullptr);
    RenderTexture::ClearTemporaryPool();
    backBuffer_.reset();
    white_.reset();
    black_.reset();
    particle_.reset();
    if (kind_ != DeviceKind::Null && context_) {
        if (vao_) gl::DeleteVertexArrays(1, &vao_);
        if (vbo_) gl::DeleteBuffers(1, &vbo_);
        if (ibo_) gl::DeleteBuffers(1, &ibo_);
        Shader::ClearCache();
    }
    gCurrent = previous_;
    if (kind_ != DeviceKind::Null) {
        // Anything still holding GL names from this context drops them unused.
        bool previousGl = previous_ && previous_->kind_ != DeviceKind::Null;
        // Going back to an earlier GL device restores its epoch, so its objects count as live
        // again; otherwise a fresh number matches no existing object.
        gDeviceEpoch = previousGl ? previous_->glEpoch_ : ++gNextEpoch;
        if (previousGl)
            SDL_GL_MakeCurrent(previous_->window_, static_cast<SDL_GLContext>(previous_->context_));
    }
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
    // The video subsystem stays up: quitting it unloads the GL driver, whose own allocations
    // (Mesa keeps some for the process) would then read as leaks.
    (void)ownsVideo_;
}

GraphicsDevice* GraphicsDevice::Current() {
    return gCurrent;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateNull(int width, int height) {
    // The device is built first, so it is already current while its back buffer and textures are
    // made.
    std::unique_ptr<GraphicsDevice> d(new GraphicsDevice(DeviceKind::Null, width, height));
    d->backBuffer_ = RenderTexture::Create(width, height);
    d->backBuffer_->SetName("BackBuffer");
    d->white_ = std::make_unique<Texture>(1, 1, true);
    d->white_->SetPixel(0, 0, {255, 255, 255, 255});
    d->black_ = std::make_unique<Texture>(1, 1, true);
    d->particle_ = MakeParticleTexture();
    d->boundTarget_ = d->backBuffer_.get();
    return d;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateOffscreen(int width, int height) {
    // Remembers whether this call started SDL's video, so that the failure paths below don't stop
    // one that was already running.
    bool startedVideo = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // The offscreen driver gives a real EGL context (Mesa) without a display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("cannot start SDL's offscreen video driver: ") +
                                     SDL_GetError());
        startedVideo = true;
    }
    SetEsAttributes();
    // The small hidden window only gives the context a surface; the image has the requested size
    // because it is drawn into the back buffer texture.
    SDL_Window* window =
        SDL_CreateWindow("rubout-offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        // Copied before the cleanup, as later SDL calls may replace the message.
        std::string why = SDL_GetError();
        if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot make an offscreen GL surface: " + why);
    }
    std::unique_ptr<GraphicsDevice> d;
    try {
        d.reset(new GraphicsDevice(DeviceKind::Offscreen, width, height));
    } catch (...) {
        // No device owns the window yet, so it is destroyed by hand.
        SDL_DestroyWindow(window);
        if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    // From here the device's destructor cleans up, also when InitGl throws.
    d->window_ = window;
    d->ownsWindow_ = true;
    d->ownsVideo_ = startedVideo;
    d->InitGl();
    return d;
}

// For a window that will be passed to CreateForWindow: call this before creating it, because SDL
// chooses the window's pixel format at that point.
void GraphicsDevice::PrepareWindowAttributes() {
    SetEsAttributes();
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateForWindow(SDL_Window* window, int width,
                                                                int height) {
    SetEsAttributes();
    std::unique_ptr<GraphicsDevice> d(new GraphicsDevice(DeviceKind::Window, width, height));
    d->window_ = window;
    d->InitGl();
    // The swap interval applies to the current context, so it is set after InitGl; 1 makes swaps
    // wait for the display's refresh.
    SDL_GL_SetSwapInterval(1);
    return d;
}

// Sets up all state a new context lacks, both for a new device and for a rebuilt one, so
// context-wide GL setup belongs here. It throws on failure and leaves cleanup to the device's
// destructor.
void GraphicsDevice::InitGl() {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        throw std::runtime_error(std::string("cannot make an OpenGL ES 3.0 context: ") +
                                 SDL_GetError());
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // Pin the GL driver for the process: unloading Mesa (when the window goes) would strand the
    // allocations it keeps for the process, and it is needed again by the next context anyway.
    static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    const char* missing = nullptr;
    if (!gl::Load(&missing))
        throw std::runtime_error(std::string("the GL ES 3 driver lacks ") +
                                 (missing ? missing : "?"));
    // Advanced before any object below is made, so that they belong to this context and don't look
    // stale.
    gDeviceEpoch = glEpoch_ = ++gNextEpoch;
    auto str = [](GLenum e) {
        const GLubyte* s = gl::GetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    description_ = str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
    // rfind from position 0 is a prefix test. A driver that returns no version string yields "?
    // (...)" and is refused too.
    if (description_.rfind("OpenGL ES 3", 0) != 0)
        throw std::runtime_error("the context is not OpenGL ES 3: " + description_);

    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    gl::GenBuffers(1, &ibo_);
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Reserves room for the largest draw, four vertices per quad, without filling it.
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(static_cast<size_t>(kMaxQuadsPerDraw) * 4 *
                                           sizeof(SceneRenderer::Vertex)),
                   nullptr, GL_DYNAMIC_DRAW);
    // Quad q uses vertices 4q to 4q + 3 as two triangles: quad 1 gets 4, 5, 6 and 4, 6, 7. The
    // indices are 16-bit, so kMaxQuadsPerDraw must not exceed 16384 or they would wrap.
    std::vector<uint16_t> indices(static_cast<size_t>(kMaxQuadsPerDraw) * 6);
    for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
        auto base = static_cast<uint16_t>(q * 4);
        uint16_t* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = base;
        i[1] = static_cast<uint16_t>(base + 1);
        i[2] = static_cast<uint16_t>(base + 2);
        i[3] = base;
        i[4] = static_cast<uint16_t>(base + 2);
        i[5] = static_cast<uint16_t>(base + 3);
    }
    // The vertex array records this binding, so it has to be bound at this point.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                   indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei kStride = sizeof(SceneRenderer::Vertex);
    // The offsets mirror SceneRenderer::Vertex: three floats at 0, two floats at 12, four bytes at
    // 20. Changing that struct means changing these. The bytes are normalized, so 255 reaches the
    // shader as 1.0.
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(12));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, reinterpret_cast<void*>(20));
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    // Rows are tightly packed; with GL's default alignment of 4, a 3-byte row would be expected to
    // take 4 bytes.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);

    backBuffer_ = RenderTexture::Create(width_, height_);
    backBuffer_->SetName("BackBuffer");
    backBuffer_->Create();
    white_ = std::make_unique<Texture>(1, 1, false);
    white_->SetPixel(0, 0, {255, 255, 255, 255});
    black_ = std::make_unique<Texture>(1, 1, false);
    particle_ = MakeParticleTexture();
    // Drops any earlier pointer, then binds the new back buffer and clears it to opaque black.
    boundTarget_ = nullptr;
    BindTarget(nullptr);
    Clear({0, 0, 0, 1});
}

// Has to run while the context still works, since the contents are read from it. The bound target
// is bound again afterwards in case saving changed the framebuffer.
void GraphicsDevice::PrepareForContextLoss() {
    if (kind_ == DeviceKind::Null) return;
    RenderTexture::KeepContentsOfAll();
    BindTarget(boundTarget_);
}

void GraphicsDevice::ResumeAfterBackground() {
    if (kind_ == DeviceKind::Null) return;
    // The error is queried only if the context could be made current. Either failure leads to a
    // full rebuild.
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0 &&
        gl::GetError() != kContextLost) {
        RenderTexture::ForgetKeptContents();  // the context lived: nothing to put back
        return;
    }
    RebuildContext();
}

// Takes the same save and rebuild path as a real loss, but on demand.
void GraphicsDevice::LoseContext() {
    if (kind_ == DeviceKind::Null) return;
    PrepareForContextLoss();
    RebuildContext();
}

void GraphicsDevice::RebuildContext() {
    // Everything named on the old context is stale from here on and is dropped, never deleted:
    // that context may already be gone.
    gDeviceEpoch = ++gNextEpoch;
    vao_ = vbo_ = ibo_ = 0;
    // Forgets the cached mode; otherwise SetBlend could skip a mode the new context has never been
    // given.
    blend_ = -1;
    boundTarget_ = nullptr;  // the back buffer is made again below
    Shader::ClearCache();
    // The context is detached before it is deleted, and InitGl then makes a new one on the same
    // window.
    SDL_GL_MakeCurrent(window_, nullptr);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    InitGl();
}

// Null selects the back buffer. The choice is recorded for the null device too, since Clear and
// the draw counters use it. The viewport follows the target's size.
void GraphicsDevice::BindTarget(RenderTexture* target) {
    RenderTexture* t = target ? target : backBuffer_.get();
    boundTarget_ = t;
    if (kind_ == DeviceKind::Null) return;
    gl::BindFramebuffer(GL_FRAMEBUFFER, t->GlFramebuffer());
    gl::Viewport(0, 0, t->Width(), t->Height());
}

// Keeps boundTarget_ from dangling when a target goes away: if it was bound, drawing returns to
// the back buffer.
void GraphicsDevice::ForgetTarget(RenderTexture* target) {
    if (boundTarget_ != target) return;
    if (!backBuffer_ || target == backBuffer_.get()) {
        boundTarget_ = nullptr;  // the back buffer itself, as the device goes
        return;
    }
    BindTarget(nullptr);
}

// glClear obeys the scissor, so call this outside BeginScissor and EndScissor; otherwise the
// target is noted as fully cleared when only a box was.
void GraphicsDevice::Clear(Color c) {
    if (kind_ == DeviceKind::Null) {
        boundTarget_->SetNullClearColor(c);
        return;
    }
    gl::ClearColor(c.r, c.g, c.b, c.a);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    boundTarget_->NoteCleared(c);
}

void GraphicsDevice::ClearBox(const PixelBox& box, Color c) {
    if (kind_ == DeviceKind::Null) return;
    const PixelBox inside = box.ClampedTo(boundTarget_->Width(), boundTarget_->Height());
    const bool wasClear = boundTarget_->ClearedTo() == c;
    // An empty box would clear nothing, so GL is left alone.
    if (!inside.Empty()) {
        BeginScissor(inside);
        gl::ClearColor(c.r, c.g, c.b, c.a);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        EndScissor();
    }
    // Only what was drawn since the last clear to `color` differed from it; this box covered it.
    if (wasClear && boundTarget_->Drawn().Union(inside) == inside) boundTarget_->NoteCleared(c);
}

// Stays in force until EndScissor and limits clears and blits as well as draws.
void GraphicsDevice::BeginScissor(const PixelBox& box) {
    if (kind_ == DeviceKind::Null) return;
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(box.x0, box.y0, box.Width(), box.Height());
}

void GraphicsDevice::EndScissor() {
    if (kind_ == DeviceKind::Null) return;
    gl::Disable(GL_SCISSOR_TEST);
}

// Without a known area the whole target counts as drawn, so only a ClearBox covering all of it can
// mark it clear again.
void GraphicsDevice::CountDrawCall() {
    ++drawCalls_;
    if (boundTarget_) boundTarget_->NoteDrawnAll();
}

// `touched` must cover every pixel the draw changed, or ClearBox could note the target as clear
// while some of the drawing remains.
void GraphicsDevice::CountDrawCall(const PixelBox& touched) {
    ++drawCalls_;
    if (boundTarget_) boundTarget_->NoteDrawn(touched);
}

void GraphicsDevice::SetBlend(BlendMode mode) {
    // Skips redundant GL calls by trusting blend_, so blending changed elsewhere without this
    // method would leave the cache wrong.
    if (kind_ == DeviceKind::Null || blend_ == static_cast<int>(mode)) return;
    blend_ = static_cast<int>(mode);
    switch (mode) {
        case BlendMode::None:
            gl::Disable(GL_BLEND);
            return;
        case BlendMode::Alpha:
            gl::Enable(GL_BLEND);
            gl::BlendEquation(GL_FUNC_ADD);
            // Alpha is blended with factor one so that coverage builds up: 0.5 over 0.5 gives
            // 0.75, where the colour factors would give 0.5.
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                  GL_ONE_MINUS_SRC_ALPHA);
            return;
        case BlendMode::Additive:
            gl::Enable(GL_BLEND);
            gl::BlendEquation(GL_FUNC_ADD);
            // Source alpha scales the colour that is added, and the target's colour keeps its full
            // weight.
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
            return;
        case BlendMode::Max:
            gl::Enable(GL_BLEND);
            gl::BlendEquation(GL_MAX);
            // GL_MAX ignores the blend factors; source alpha doesn't scale the colour here.
            gl::BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            return;
    }
}

// Fills `rgba` with the top row first, four bytes per pixel. The null device has no pixels, so it
// fills the image with its last clear colour.
void GraphicsDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    if (kind_ == DeviceKind::Null) {
        Color c = backBuffer_->NullClearColor();
        auto q = [](float v) {
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to [0, 1]: a half rounds
            return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        };
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = q(c.r);
            rgba[i + 1] = q(c.g);
            rgba[i + 2] = q(c.b);
            rgba[i + 3] = q(c.a);
        }
        return;
    }
    std::vector<uint8_t> bottomUp(rgba.size());
    gl::BindFramebuffer(GL_FRAMEBUFFER, backBuffer_->GlFramebuffer());
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    size_t row = static_cast<size_t>(width_) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
    // comes from row 2.
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(height_ - 1 - y) * row, row,
                    rgba.data() + static_cast<size_t>(y) * row);
    // Reading bound the back buffer, so the caller's target is put back.
    BindTarget(boundTarget_);
}

bool GraphicsDevice::SaveScreenshot(const std::string& file, std::string* error) {
    std::vector<uint8_t> rgba;
    ReadBackBuffer(rgba);
    return WritePng(file, width_, height_, rgba, error);
}

void GraphicsDevice::Present(int drawableWidth, int drawableHeight) {
    // A zero-sized drawable is skipped, and so are devices without a visible window.
    if (kind_ != DeviceKind::Window || drawableWidth <= 0 || drawableHeight <= 0) return;
    // The smaller ratio fits the whole image: 1920 x 1080 in a 1920 x 1200 drawable gives scale 1
    // and y = 60, a 60-pixel bar above and below.
    float scale = std::min(static_cast<float>(drawableWidth) / static_cast<float>(width_),
                           static_cast<float>(drawableHeight) / static_cast<float>(height_));
    int w = static_cast<int>(std::lround(static_cast<float>(width_) * scale));
    int h = static_cast<int>(std::lround(static_cast<float>(height_) * scale));
    int x = (drawableWidth - w) / 2, y = (drawableHeight - h) / 2;
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The whole window is cleared before the copy, which leaves the bars in this colour. A scissor
    // left on would cut both steps.
    gl::Viewport(0, 0, drawableWidth, drawableHeight);
    gl::ClearColor(12 / 255.0f, 12 / 255.0f, 16 / 255.0f, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->GlFramebuffer());
    gl::BlitFramebuffer(0, 0, width_, height_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    // Without this, later drawing would go to the window's framebuffer instead of the bound
    // target.
    BindTarget(boundTarget_);
}

}  // namespace engine
