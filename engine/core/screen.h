// The screen the game draws into: the fixed-size back buffer chosen at start-up (portrait), in
// pixels. And the two small interfaces tools use to reach UI elements (the runner's click and
// type), which the UI toolkit implements.
#pragma once

#include <string_view>

#include "engine/core/math.h"

namespace engine {

class Screen {
  public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
    // Converts a fraction of the screen with the origin at the top left (the runner's
    // coordinates) to back-buffer pixels with the origin at the bottom left.
    static Vector2 FromTopLeftFraction(float x, float y) {
        return {x * static_cast<float>(Width()), (1.0f - y) * static_cast<float>(Height())};
    }
};

// A component with a rectangle on the screen (back-buffer pixels, origin bottom left).
class ScreenElement {
  public:
    virtual ~ScreenElement() = default;
    virtual Rect ScreenRect() const = 0;
};

// A component that takes typed text and ends the edit (a text input field).
class TextEntryTarget {
  public:
    virtual ~TextEntryTarget() = default;
    virtual void EnterText(std::string_view utf8) = 0;
};

}  // namespace engine
