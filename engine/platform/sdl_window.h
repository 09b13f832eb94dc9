// The desktop window on SDL2: turns SDL events into the engine's input (mouse and touches as
// pointers, Escape as the back key, typed text), owns the GL ES 3 device drawn through it, and
// presents the fixed-size back buffer letterboxed in a resizable window (F11 toggles fullscreen,
// high-DPI screens use the drawable size), mapping pointer positions back into the back buffer.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"

struct SDL_Window;

namespace engine {

class GraphicsDevice;

// There is no display to open a window on (SDL's video does not start); the message is SDL's.
class NoDisplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SdlWindow : public FrameSystem {
  public:
    // Opens a window showing a `width` x `height` back buffer, with a GL ES 3 device unless
    // `gpu` is false (then the caller's null device stays in use and nothing is presented);
    // throws NoDisplayError when there is no display, std::runtime_error with SDL's message when
    // no window or context can be made. `fullscreen` opens it fullscreen on the desktop.
    SdlWindow(World& world, int width, int height, const std::string& title, bool gpu = true,
              bool fullscreen = false);
    ~SdlWindow() override;

    void PlatformEvents() override;
    void Present() override;

    // Shows the PNG `file` as the window's icon (title bar, task switcher); a file that cannot be
    // read is logged as a warning and leaves the desktop's default icon.
    void SetIcon(const std::filesystem::path& file);

    // Window pixels -> back-buffer pixels (origin bottom left), through the letterbox.
    Vector2 WindowToBackBuffer(float x, float y) const;
    // Where the back buffer sits in the window (window pixels, origin top left).
    Rect Letterbox() const;
    // The device drawing into this window; nullptr when made without a GPU.
    GraphicsDevice* Device() const { return device_.get(); }

  private:
    World& world_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<GraphicsDevice> device_;
    int width_, height_;
    bool fullscreen_ = false;
    bool cursorHidden_ = false;  // what SDL was last told
};

}  // namespace engine
