/*
 * Opens the SDL window a World is shown in, feeds the world the system's events and presents its
 * frames. Construction starts SDL video, opens the window, creates a graphics device if asked, and
 * registers the object with the world; the destructor undoes this. PlatformEvents drains SDL's
 * queue into the world's InputState and passes on app lifecycle changes. Pointer positions go
 * through WindowToBackBuffer, which uses Letterbox to map window points onto the fixed width_ by
 * height_ back buffer.
 */
#include "engine/platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/app_lifecycle.h"
#include "engine/platform/os.h"
#include "engine/platform/preferences.h"
#include "engine/render/device.h"
#include "engine/render/png.h"

namespace engine {

// Throws NoDisplayError when there is no display or SDL video fails to start, and
// std::runtime_error when the window itself cannot be opened, so a caller can tell the cases
// apart.
SdlWindow::SdlWindow(World& world, int width, int height, const std::string& title, bool gpu,
                     bool fullscreen)
    : world_(world), width_(width), height_(height), fullscreen_(fullscreen) {
    // Without a display SDL would settle on its offscreen driver and show nothing; and probing
    // Wayland without a session prints noise. Unless a driver is chosen (SDL_VIDEODRIVER), a
    // window needs an X11 or Wayland display.
    const bool chosen = SDL_getenv("SDL_VIDEODRIVER") || SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!chosen && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        throw NoDisplayError("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw NoDisplayError(SDL_GetError());
    // With both hints off, SDL does not turn a touch into mouse events or a mouse click into
    // finger events; otherwise one press could be queued twice, under two pointer ids.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads the OpenGL attributes while it creates the window, so they have to be set before
    // SDL_CreateWindow.
    if (gpu) GraphicsDevice::PrepareWindowAttributes();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (gpu ? SDL_WINDOW_OPENGL : 0) |
                   (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    if (gpu) {
        // The destructor does not run when a constructor throws, so the window and the subsystems
        // are released here before the error is passed on.
        try {
            device_ = GraphicsDevice::CreateForWindow(window_, width, height);
        } catch (...) {
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw;
        }
    }
    SDL_StartTextInput();
    // Registered last, so an earlier throw cannot leave the world holding a pointer to a
    // half-built object.
    world_.AddSystem(this);
}

SdlWindow::~SdlWindow() {
    world_.RemoveSystem(this);
    // The device was created for this window, so it goes before the window is destroyed.
    device_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The largest centred rectangle, in window points, that keeps the back buffer's proportions. An
// 800x600 buffer in a 1920x1080 window has ratios 2.4 and 1.8; the smaller wins, giving 1440x1080
// at x 240, y 0.
Rect SdlWindow::Letterbox() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float scale = std::min(static_cast<float>(ww) / static_cast<float>(width_),
                           static_cast<float>(wh) / static_cast<float>(height_));
    float w = static_cast<float>(width_) * scale, h = static_cast<float>(height_) * scale;
    return {(static_cast<float>(ww) - w) / 2, (static_cast<float>(wh) - h) / 2, w, h};
}

// Window y grows downwards and back buffer y upwards, hence the 1 - v. With the 800x600 buffer in
// a 1920x1080 window, point (600, 270) gives u = v = 0.25 and so (200, 450). Points on the bars
// are clamped to the nearest edge, and an empty box yields u = v = 0 instead of dividing by zero.
Vector2 SdlWindow::WindowToBackBuffer(float x, float y) const {
    Rect box = Letterbox();
    float u = box.width > 0 ? (x - box.x) / box.width : 0;
    float v = box.height > 0 ? (y - box.y) / box.height : 0;
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    return {u * static_cast<float>(width_), (1.0f - v) * static_cast<float>(height_)};
}

void SdlWindow::SetIcon(const std::filesystem::path& file) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!ReadPng(file, w, h, rgba, &error)) {
        Log::Warning("no window icon: " + error);
        return;
    }
    // The surface borrows the pixels in rgba, four bytes each, so the vector must outlive it.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        Log::Warning(std::string("no window icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, icon);  // SDL keeps its own copy of the pixels
    SDL_FreeSurface(icon);
}

void SdlWindow::PlatformEvents() {
    InputState& input = world_.GetInput();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Os::Quit();
                break;
            // The system may end a game in the background without another word: save now.
            case SDL_APP_WILLENTERBACKGROUND:
            // A normal trip to the background sends both events, so EnterBackground runs twice for
            // it.
            case SDL_APP_DIDENTERBACKGROUND:
                AppLifecycle::EnterBackground(world_);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                AppLifecycle::EnterForeground(world_);
                break;
            case SDL_APP_LOWMEMORY:
                AppLifecycle::LowMemory();
                break;
            case SDL_APP_TERMINATING:
                // No further frame can be counted on after this event, so the commit cannot wait
                // for the frame's end. Without an installed store the call does nothing.
                PlayerPrefs::Commit();
                break;
            // Mouse events that SDL makes up from touches are left out: the finger events carry
            // them.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Pointer 0 is the mouse, and only its left button counts.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    input.QueuePointer(
                        0, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                        WindowToBackBuffer(static_cast<float>(e.button.x),
                                           static_cast<float>(e.button.y)),
                        PointerSource::Mouse);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.QueuePointer(0, PointerPhase::Move,
                                       WindowToBackBuffer(static_cast<float>(e.motion.x),
                                                          static_cast<float>(e.motion.y)),
                                       PointerSource::Mouse);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                int ww = 0, wh = 0;
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // points first: 0.5 in a 1920 wide window is 960.
                SDL_GetWindowSize(window_, &ww, &wh);
                PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                                     : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                              : PointerPhase::Move;
                // The low 16 bits plus one give ids from 1 to 65536, so a finger never takes the
                // mouse's id 0.
                input.QueuePointer(1 + static_cast<int>(e.tfinger.fingerId & 0xffff), phase,
                                   WindowToBackBuffer(e.tfinger.x * static_cast<float>(ww),
                                                      e.tfinger.y * static_cast<float>(wh)));
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat arrives as further SDL_KEYDOWN events and is queued as such, so
                // holding Backspace queues repeated downs.
                bool down = e.type == SDL_KEYDOWN;
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    // Android's back button shares Key::Back with Escape.
                    case SDLK_AC_BACK:
                        input.QueueKey(Key::Back, down);
                        break;
                    case SDLK_RETURN:
                        input.QueueKey(Key::Return, down);
                        break;
                    case SDLK_BACKSPACE:
                        input.QueueKey(Key::Backspace, down);
                        break;
                    case SDLK_DELETE:
                        input.QueueKey(Key::Delete, down);
                        break;
                    case SDLK_LEFT:
                        input.QueueKey(Key::Left, down);
                        break;
                    case SDLK_RIGHT:
                        input.QueueKey(Key::Right, down);
                        break;
                    case SDLK_HOME:
                        input.QueueKey(Key::Home, down);
                        break;
                    case SDLK_END:
                        input.QueueKey(Key::End, down);
                        break;
                    case SDLK_TAB:
                        input.QueueKey(Key::Tab, down);
                        break;
                    case SDLK_F11:
                        // Repeats are ignored here, or holding F11 would keep flipping the mode.
                        if (down && !e.key.repeat) {
                            fullscreen_ = !fullscreen_;
                            SDL_SetWindowFullscreen(
                                window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                        }
                        break;
                    default:
                        break;
                }
                break;
            }
            case SDL_TEXTINPUT:
                // Typed characters come this way, with layout and modifiers already applied; the
                // key cases above carry only control and editing keys.
                input.QueueText(e.text.text);
                break;
            default:
                break;
        }
    }
}

void SdlWindow::Present() {
    // The game asks every frame for the system cursor to be hidden (over the play area with a
    // mouse).
    const bool hide = world_.GetInput().CursorHidden();
    if (hide != cursorHidden_) SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = hide;
    // A window opened without gpu has no device; the cursor is still updated above.
    if (!device_) return;
    // High-DPI: the drawable has more pixels than the window has points.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    device_->Present(dw, dh);
}

}  // namespace engine
