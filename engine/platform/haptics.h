// Haptics: the one vibration the game uses, a light tap. It rumbles the first game controller or
// haptic device that can (SDL), and does nothing on machines without one. Every call writes a
// "haptic" trace record ({"op": "light"}), device or not, so headless runs can check it.
// Main thread only.
#pragma once

namespace engine {

class Haptics {
  public:
    // Looks for a rumble device (opens SDL's game-controller and haptic subsystems); call once
    // at start-up, not in headless runs. Without it LightFeedback only traces.
    static void Open();
    // Closes the device and the subsystems Open started (safe to call when none).
    static void Close();
    // True when Open found a device that can rumble.
    static bool HasDevice();

    // A short, light tap (about 30 ms at a quarter strength).
    static void LightFeedback();
};

}  // namespace engine
