// Input: the primary pointer (a touch, or the mouse on desktop), the multi-touch switch, the back
// key and typed text, as seen by the current frame; also whether the primary pointer is a mouse
// and the game's wish to hide the system cursor (the window applies it). Fed by the platform layer
// or the runner between frames; read by game code during a frame. Screen positions are back-buffer
// pixels with the origin at the bottom left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class PointerPhase { Down, Move, Up };
// What drives a pointer: a finger (the runner's pointer too) or a mouse.
enum class PointerSource { Touch, Mouse };
enum class Key { Back, Return, Backspace, Delete, Left, Right, Home, End, Tab };

class InputState {
  public:
    // Feeding (between frames; applied at the input step of the next frame). `id` tells touches
    // apart; the mouse is id 0.
    void QueuePointer(int id, PointerPhase phase, Vector2 position,
                      PointerSource source = PointerSource::Touch);
    void QueueKey(Key key, bool down);
    void QueueText(std::string utf8);

    // The input step: applies what was queued since the last one.
    void BeginFrame();

    // Reading.
    bool PointerDown() const { return down_; }  // pressed this frame
    bool PointerHeld() const { return held_; }  // down now
    bool PointerUp() const { return up_; }      // released this frame
    Vector2 PointerPosition() const { return position_; }
    // Whether the pointer position last came from a mouse (a press or a move without one).
    bool PointerIsMouse() const { return mouse_; }
    // Asked by the game each frame it wants the system cursor out of the way; read by the window.
    void SetCursorHidden(bool hidden) { cursorHidden_ = hidden; }
    bool CursorHidden() const { return cursorHidden_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    bool MultiTouchEnabled() const { return multiTouch_; }
    // Off: a second touch while one is down is ignored everywhere until it lifts.
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }
    bool KeyDown(Key key) const;  // pressed this frame
    bool KeyUp(Key key) const;    // released this frame
    bool BackReleased() const { return KeyUp(Key::Back); }
    const std::string& Text() const { return text_; }  // typed this frame (UTF-8)

    void Reset();

  private:
    struct Event {
        enum class Type { Pointer, Key, Text } type;
        int id = 0;
        PointerPhase phase = PointerPhase::Move;
        Vector2 position;
        PointerSource source = PointerSource::Touch;
        Key key = Key::Back;
        bool keyDown = false;
        std::string text;
    };
    struct Touch {
        int id;
        Vector2 position;
    };
    void ApplyPointer(const Event& e);

    std::vector<Event> queue_;
    std::vector<Event> applying_;
    std::vector<Touch> touches_;
    std::vector<int> ignored_;  // touches that began while multi-touch was off and one was down
    int primaryId_ = -1;
    bool down_ = false, held_ = false, up_ = false;
    Vector2 position_;
    bool multiTouch_ = true;
    bool mouse_ = false, cursorHidden_ = false;
    unsigned keysDown_ = 0, keysUp_ = 0, keysHeld_ = 0;
    std::string text_;
};

// Static access to the current world's input state.
class Input {
  public:
    static InputState& State();
    static bool PointerDown() { return State().PointerDown(); }
    static bool PointerHeld() { return State().PointerHeld(); }
    static bool PointerUp() { return State().PointerUp(); }
    static Vector2 PointerPosition() { return State().PointerPosition(); }
    static bool PointerIsMouse() { return State().PointerIsMouse(); }
    static int TouchCount() { return State().TouchCount(); }
    static bool MultiTouchEnabled() { return State().MultiTouchEnabled(); }
    static void SetMultiTouchEnabled(bool on) { State().SetMultiTouchEnabled(on); }
    static bool BackReleased() { return State().BackReleased(); }
    static bool KeyDown(Key key) { return State().KeyDown(key); }
    static const std::string& Text() { return State().Text(); }
};

}  // namespace engine
