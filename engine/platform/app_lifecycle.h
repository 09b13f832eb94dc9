// The app going to the background and coming back, and the system running short of memory.
// A phone sends these through SDL (the window turns SDL_APP_* events into these calls); the
// runner's `background`, `foreground`, `low-memory` and `lose-context` commands call them directly,
// so a headless run goes through exactly the same steps.
#pragma once

namespace engine {

class World;

class AppLifecycle {
  public:
    // Pauses the game: progress is written to disk, a press in progress is let go where it is (the
    // first frame back sees it end),
    // music and every other sound pause, the world is suspended (clock, behaviours, drawing),
    // and the GPU keeps what it would lose with its context.
    // Logged "app: background" and traced (kind `app`, op `background`). Again while in the
    // background does nothing.
    static void EnterBackground(World& world);
    // Resumes exactly where EnterBackground left off, on a new GL context when the system took
    // the old one. Traced as op `foreground`; does nothing
    // when not in the background.
    static void EnterForeground(World& world);
    // Drops what can be loaded again (unused templates and resources, and art the texture cache
    // decoded or uploaded for a load still to come). Traced as op `low-memory` with `dropped`:
    // how many cached assets, and `art`: the bytes of that art.
    static void LowMemory();
    // The GL context taken away and made again (GraphicsDevice::LoseContext): traced as op
    // `lose-context`. Nothing but the trace line on the null device.
    static void LoseGpuContext();
};

}  // namespace engine
