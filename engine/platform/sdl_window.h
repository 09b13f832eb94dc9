// The desktop window on SDL2: turns SDL events into the engine's input (mouse and touches as
// pointers, Escape as the back key, typed text), keeps the fixed-size back buffer letterboxed in
// a resizable window (F11 toggles fullscreen) and maps pointer positions back into it.
// Presentation here is a plain clear; the GPU renderer replaces it.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class SdlWindow : public FrameSystem {
public:
    // Opens a window showing a `width` x `height` back buffer; throws std::runtime_error with
    // SDL's message when no window can be made.
    SdlWindow(World& world, int width, int height, const std::string& title);
    ~SdlWindow() override;

    void PlatformEvents() override;
    void Present() override;

    // Window pixels -> back-buffer pixels (origin bottom left), through the letterbox.
    Vector2 WindowToBackBuffer(float x, float y) const;
    // Where the back buffer sits in the window (pixels, origin top left).
    Rect Letterbox() const;

private:
    World& world_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_, height_;
    bool fullscreen_ = false;
};

}  // namespace engine
