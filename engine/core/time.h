// Time: the game clock (scaled), the real-time clock, the frame step, the time scale and the
// target frame rate of the current world. In headless runs every clock is virtual and advances
// 1/60 s a frame, so runs are deterministic.
#pragma once

namespace engine {

class Time {
  public:
    static double GameTime();          // seconds of game time since start-up (scaled)
    static float DeltaTime();          // game seconds of this frame (0 while paused)
    static float UnscaledDeltaTime();  // real seconds of this frame
    static double UnscaledTime();      // real seconds since start-up, at frame start
    static double RealtimeSinceStartup();
    static float TimeScale();
    static void SetTimeScale(float scale);  // clamped to >= 0
    static long long FrameCount();          // 1 in the first frame
    static int TargetFrameRate();           // -1: as fast as the platform allows
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
