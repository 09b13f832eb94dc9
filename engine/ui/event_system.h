// The event system: routes the primary pointer to the UI during the frame's UI-dispatch step.
// Each frame it finds the top-most graphic under the pointer that takes pointer hits (its
// raycastTarget set, every canvas group above it blocking raycasts) and sends notifications to
// the components that implement the handler interfaces below, on the hit object or, failing
// that, its nearest ancestor with such a handler (every enabled handler on that object runs):
//   press      IPointerDownHandler   on press
//   release    IPointerUpHandler     to the object that took the press, wherever the pointer is
//   click      IPointerClickHandler  on release over the same object that took the press
//   enter/exit IPointerEnterHandler / IPointerExitHandler   while the pointer is down (touch)
//   drag       IBeginDragHandler, IDragHandler, IEndDragHandler   once it moved dragThreshold
//   select     ISelectHandler / IDeselectHandler   the pressed selectable (an input field)
// A press that hits a UI graphic goes to that graphic only: whatever lies beneath (another
// graphic, or the game world read through raw input, which asks PressWasOnUi) does not get it.
// The event system is a component on an object made from a template; the current one is the
// one enabled last.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class Graphic;
class InputState;

// What a pointer notification carries (back-buffer pixels, origin bottom left).
struct PointerEventData {
    Vector2 position;                    // now
    Vector2 pressPosition;               // where the current press began
    Vector2 delta;                       // movement since the previous frame
    GameObject* pointerPress = nullptr;  // the object that took the press (valid this frame)
    GameObject* pointerCurrentRaycast = nullptr;  // the graphic's object under the pointer now
    bool dragging = false;
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class ISelectHandler {
  public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
  public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

class EventSystem : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    // Pixels the pointer must move from the press before a drag begins.
    float dragThreshold = 5;

    // The event system that routes the pointer now (the one enabled last), or nullptr.
    static EventSystem* Current();

    // For game code that reads raw input: whether the pointer is over a UI graphic that takes
    // hits, and whether the current (or just released) press began on one. False without an
    // event system.
    static bool IsPointerOverUi();
    static bool PressWasOnUi();

    // The top-most graphic that takes pointer hits at `screenPoint`, or nullptr.
    static Graphic* Raycast(Vector2 screenPoint);
    // Every graphic under `screenPoint` that takes hits, top-most first (fills `out`).
    static void RaycastAll(Vector2 screenPoint, std::vector<Graphic*>& out);

    // The selected object (a focused input field), or nullptr; selecting another one sends
    // IDeselectHandler to the old one first.
    GameObject* CurrentSelectedGameObject() const;
    void SetSelectedGameObject(GameObject* object);

    // The object that took the current press (nullptr when none or between presses).
    GameObject* PressedObject() const;
    GameObject* HoveredObject() const;

    // Runs one frame of pointer routing from `input` (the UI-dispatch step).
    void Process(const InputState& input);

    ~EventSystem() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Press(PointerEventData& data, GameObject* hit);
    void Hold(PointerEventData& data);
    void Release(PointerEventData& data, GameObject* hit);
    void UpdateHover(PointerEventData& data, GameObject* hit);

    Ref<GameObject> pressed_, dragTarget_, selected_, lastHit_;
    std::vector<Ref<GameObject>> hovered_, hoverScratch_;
    // What the last raycast's answer followed from: the pointer, the tree, the UI, the screen.
    struct HitStamp {
        Vector2 position{-1, -1};
        uint64_t tree = 0, content = 0, moves = 0;
        int width = 0, height = 0;
        bool operator==(const HitStamp&) const = default;
    };
    HitStamp hitStamp_;
    Vector2 pressPosition_, lastPosition_;
    bool pressActive_ = false, pressWasOnUi_ = false, dragging_ = false, clickEligible_ = false;
    bool overUi_ = false;
};

}  // namespace engine
