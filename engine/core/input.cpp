/*
 * Turns events queued between frames into one steady picture of input for a frame. The Queue
 * methods only store events; BeginFrame clears the previous frame's edges and text, then replays
 * the queue in order, with ApplyPointer handling touches. Held keys and touches carry over between
 * frames, while presses and releases last for one.
 */
#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

void InputState::QueuePointer(int id, PointerPhase phase, Vector2 position, PointerSource source) {
    Event e{Event::Type::Pointer};
    e.id = id;
    e.source = source;
    e.phase = phase;
    e.position = position;
    queue_.push_back(std::move(e));
}

void InputState::QueueKey(Key key, bool down) {
    Event e{Event::Type::Key};
    e.key = key;
    e.keyDown = down;
    queue_.push_back(std::move(e));
}

void InputState::QueueText(std::string utf8) {
    Event e{Event::Type::Text};
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}

void InputState::BeginFrame() {
    // Edges are cleared but held_ is kept. A press and release queued together leave both down_
    // and up_ true with held_ false, so a quick tap isn't lost.
    down_ = up_ = false;
    cursorHidden_ = false;  // asked again by whoever wants it this frame
    keysDown_ = keysUp_ = 0;
    text_.clear();
    applying_.swap(queue_);  // both keep their capacity: no allocation in a steady frame
    queue_.clear();
    for (const Event& e : applying_) {
        switch (e.type) {
            case Event::Type::Pointer:
                ApplyPointer(e);
                break;
            case Event::Type::Key: {
                // One bit per key, so Back is 1 and Return is 2. Checking keysHeld_ drops repeated
                // downs, and ups without a down.
                unsigned bit = 1u << static_cast<unsigned>(e.key);
                if (e.keyDown && !(keysHeld_ & bit)) {
                    keysDown_ |= bit;
                    keysHeld_ |= bit;
                } else if (!e.keyDown && (keysHeld_ & bit)) {
                    keysUp_ |= bit;
                    keysHeld_ &= ~bit;
                }
                break;
            }
            case Event::Type::Text:
                text_ += e.text;
                break;
        }
    }
    applying_.clear();
}

void InputState::ApplyPointer(const Event& e) {
    auto touch = std::find_if(touches_.begin(), touches_.end(),
                              [&](const Touch& t) { return t.id == e.id; });
    auto ignored = std::find(ignored_.begin(), ignored_.end(), e.id);
    switch (e.phase) {
        case PointerPhase::Down:
            if (touch != touches_.end() || ignored != ignored_.end()) return;  // already down
            // The id is remembered so that its later moves and lift are swallowed too, even if
            // multi-touch is switched on meanwhile.
            if (!multiTouch_ && !touches_.empty()) {
                ignored_.push_back(e.id);
                return;
            }
            touches_.push_back({e.id, e.position});
            // Ids must not be negative, as -1 means no primary.
            if (primaryId_ < 0) {
                primaryId_ = e.id;
                down_ = true;
                held_ = true;
                position_ = e.position;
                mouse_ = e.source == PointerSource::Mouse;
            }
            break;
        case PointerPhase::Move:
            if (touch == touches_.end()) {
                // The mouse moves without a press; it still sets the pointer position.
                if (e.id == 0 && primaryId_ < 0 && ignored == ignored_.end()) {
                    position_ = e.position;
                    mouse_ = e.source == PointerSource::Mouse;
                }
                return;
            }
            touch->position = e.position;
            if (e.id == primaryId_) position_ = e.position;
            break;
        case PointerPhase::Up:
            if (ignored != ignored_.end()) {
                ignored_.erase(ignored);
                return;
            }
            if (touch == touches_.end()) return;
            touches_.erase(touch);
            if (e.id == primaryId_) {
                // A finger still down is not promoted: if 1 lifts while 2 is held, the next new
                // touch becomes primary.
                primaryId_ = -1;
                held_ = false;
                up_ = true;
                position_ = e.position;
            }
            break;
    }
}

bool InputState::KeyDown(Key key) const {
    return keysDown_ & (1u << static_cast<unsigned>(key));
}
bool InputState::KeyUp(Key key) const {
    return keysUp_ & (1u << static_cast<unsigned>(key));
}

// Also drops events still queued and turns multi-touch back on.
void InputState::Reset() {
    *this = InputState();
}

InputState& Input::State() {
    // Looked up on each call, so readers follow whichever world is current.
    return World::Current().GetInput();
}

}  // namespace engine
