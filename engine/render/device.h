// The graphics device: the GL ES 3.0 context (on a window, or on SDL's offscreen video driver
// for headless runs) or the null device (no GPU: draws do nothing, readbacks give the clear
// colour), the fixed-size back buffer the game draws into, and the small GL state cache.
// One device exists at a time; it outlives every texture, material and world that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct SDL_Window;

namespace engine {

class RenderTexture;
class Texture;
struct PixelBox;
enum class BlendMode;

enum class DeviceKind { Null, Offscreen, Window };

class GraphicsDevice {
  public:
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // A null device with a `width` x `height` back buffer.
    static std::unique_ptr<GraphicsDevice> CreateNull(int width, int height);
    // A real GL ES 3 context without a display (SDL's offscreen driver, Mesa). Throws
    // std::runtime_error saying why when no context can be made.
    static std::unique_ptr<GraphicsDevice> CreateOffscreen(int width, int height);
    // Asks SDL for GL ES 3.0 surfaces; call before creating a window for CreateForWindow.
    static void PrepareWindowAttributes();
    // A GL ES 3 context on `window` (made with SDL_WINDOW_OPENGL). Throws std::runtime_error.
    static std::unique_ptr<GraphicsDevice> CreateForWindow(SDL_Window* window, int width,
                                                           int height);

    // The live device, or nullptr (textures then stay on the processor).
    static GraphicsDevice* Current();
    static bool HasGpu() { return Current() && Current()->Kind() != DeviceKind::Null; }

    DeviceKind Kind() const { return kind_; }
    // Back-buffer size in pixels (fixed at start-up).
    int Width() const { return width_; }
    int Height() const { return height_; }
    // "OpenGL ES 3.2 Mesa ... (llvmpipe ...)", or "null".
    const std::string& Description() const { return description_; }

    // The back buffer as a render target (what cameras without a target draw into).
    RenderTexture& BackBuffer() { return *backBuffer_; }
    // Reads the back buffer as RGBA rows from the top (for PNG screenshots).
    void ReadBackBuffer(std::vector<uint8_t>& rgba);
    // Writes the back buffer to a PNG file; false and `error` on failure.
    bool SaveScreenshot(const std::string& file, std::string* error = nullptr);
    // Draws the back buffer letterboxed into the window's drawable (pixels) and swaps.
    void Present(int drawableWidth, int drawableHeight);

    // The GL context can be lost while the app is in the background (Android does this). Before
    // going there, PrepareForContextLoss keeps the render targets' contents on the processor;
    // coming back, ResumeAfterBackground makes a new context when the old one is gone, and every
    // GPU object is made again on it when next used: textures from their pixels or their PNG,
    // render targets with their kept contents, shaders compiled again and re-bound by the
    // materials. The game's objects keep their textures, materials and targets throughout.
    // LoseContext does all of it at once (the runner's `lose-context`). No-ops on the null device.
    void PrepareForContextLoss();
    void ResumeAfterBackground();
    void LoseContext();

    // Draw calls issued since the counter was last reset (a draw = one glDrawElements).
    int DrawCalls() const { return drawCalls_; }
    void ResetDrawCalls() { drawCalls_ = 0; }
    // Counts a draw into the bound target and notes there what it may have changed: all of the
    // target, or no more than `touched` (pixels of the target).
    void CountDrawCall();
    void CountDrawCall(const PixelBox& touched);

    // ---- state used by the renderer (engine/render only) ------------------------------------
    // Binds `target` (nullptr = back buffer) for drawing and sets the viewport to all of it.
    void BindTarget(RenderTexture* target);
    RenderTexture* BoundTarget() const { return boundTarget_; }
    // A target going away: when it is the bound one, the back buffer is bound in its place (the
    // device kept a pointer to it, which the next bind or clear would have used).
    void ForgetTarget(RenderTexture* target);
    void Clear(Color color);
    // Clears only `box` of the bound target (GL scissor); a target that held `color` outside it
    // then holds only `color`.
    void ClearBox(const PixelBox& box, Color color);
    // Limits the draws that follow to `box` of the bound target (GL scissor); EndScissor lifts it.
    void BeginScissor(const PixelBox& box);
    void EndScissor();
    void SetBlend(BlendMode mode);
    // A 1x1 white and a 1x1 transparent-black texture.
    Texture& WhiteTexture() { return *white_; }
    Texture& BlackTexture() { return *black_; }
    // A soft round dot, the default particle image.
    const std::shared_ptr<Texture>& ParticleTexture() { return particle_; }
    // The quad stream shared by every draw: vertex array and buffers (GPU only).
    unsigned VertexArray() const { return vao_; }
    unsigned VertexBuffer() const { return vbo_; }
    unsigned IndexBuffer() const { return ibo_; }
    // Largest number of quads one draw may hold.
    static constexpr int kMaxQuadsPerDraw = 4096;

  private:
    GraphicsDevice(DeviceKind kind, int width, int height);
    void InitGl();
    void RebuildContext();

    DeviceKind kind_;
    int width_, height_;
    std::string description_ = "null";
    SDL_Window* window_ = nullptr;  // offscreen: ours; window: the caller's
    void* context_ = nullptr;       // SDL_GLContext
    bool ownsWindow_ = false;
    bool ownsVideo_ = false;
    std::shared_ptr<RenderTexture> backBuffer_;
    std::unique_ptr<Texture> white_, black_;
    std::shared_ptr<Texture> particle_;
    RenderTexture* boundTarget_ = nullptr;
    int blend_ = -1;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int drawCalls_ = 0;
    int glEpoch_ = 0;
    GraphicsDevice* previous_ = nullptr;
};

}  // namespace engine
