// The app going to the background and coming back, and the system running short of memory.
// A phone sends these through SDL (the window turns SDL_APP_* events into these calls); the
// runner's `background`, `foreground` and `low-memory`-free scripts call them directly, so a
// headless run goes through exactly the same steps.
#pragma once

namespace engine {

class World;

class AppLifecycle {
public:
    // Pauses the game: progress is written to disk, a press in progress is let go where it is,
    // music and every other sound pause, the world is suspended (clock, behaviours, drawing).
    // Logged "app: background" and traced (kind `app`, op `background`). Again while in the
    // background does nothing.
    static void EnterBackground(World& world);
    // Resumes exactly where EnterBackground left off. Traced as op `foreground`; does nothing
    // when not in the background.
    static void EnterForeground(World& world);
    // Drops what can be loaded again (unused templates and resources). Traced as op
    // `low-memory` with `dropped`: how many.
    static void LowMemory();
};

}  // namespace engine
