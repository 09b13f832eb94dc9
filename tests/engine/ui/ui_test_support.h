// Shared by the UI tests: UiTest, a fixture with a fresh world on a 540x960 screen, the UI system
// (routing only, no renderer), an event system and a root canvas with a 1080x1920 reference (so
// one canvas unit is half a pixel); element builders; pointer steps that run one frame each; and
// PointerLog, a component that records the pointer notifications it receives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_cache.h"
#include "engine/ui/ui_system.h"

namespace engine::uitest {

// Writes "<label>.<notification>" into a shared list.
class PointerLog : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  public:
    PointerLog(std::vector<std::string>* log, std::string label)
        : log_(log), label_(std::move(label)) {}
    void OnPointerDown(PointerEventData&) override { log_->push_back(label_ + ".down"); }
    void OnPointerUp(PointerEventData&) override { log_->push_back(label_ + ".up"); }
    void OnPointerClick(PointerEventData&) override { log_->push_back(label_ + ".click"); }
    void OnPointerEnter(PointerEventData&) override { log_->push_back(label_ + ".enter"); }
    void OnPointerExit(PointerEventData&) override { log_->push_back(label_ + ".exit"); }

  private:
    std::vector<std::string>* log_;
    std::string label_;
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        Log::SetEcho(false);
        // Every kept UI answer (frames, draw list, hits) is compared with a full recomputation.
        UiCache::SetChecking(true);
        UiCache::ResetMismatches();
        world = std::make_unique<World>();
        ui = std::make_unique<UiSystem>(*world);
        eventSystem = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<RectTransform>();
    }
    void TearDown() override {
        EXPECT_EQ(UiCache::Mismatches(), 0)
            << "a kept UI answer went out of date (the log names it)";
        ui.reset();
        world.reset();
        Log::SetEcho(true);
        UiCache::SetChecking(UiCache::kCheckingByDefault);
    }

    // An element centred at `center` (canvas units from the canvas centre) of `size` units.
    RectTransform* Element(const std::string& name, Transform* parent, Vector2 center,
                           Vector2 size) {
        GameObject* go = GameObject::Create(name, parent ? parent : canvasObject->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return rt;
    }
    // A full-screen transparent image that takes hits: the play area under the widgets.
    GameObject* PlayArea(const std::string& name = "PlayArea") {
        RectTransform* rt = Element(name, nullptr, {}, {});
        rt->Stretch();
        rt->gameObject()->AddComponent<Image>()->color = {1, 1, 1, 0};
        return rt->gameObject();
    }
    // A button with an image, centred at `center` (canvas units), 200 x 100 units.
    Button* MakeButton(const std::string& name, Vector2 center, Transform* parent = nullptr) {
        GameObject* go = Element(name, parent, center, {200, 100})->gameObject();
        go->AddComponent<Image>();
        return go->AddComponent<Button>();
    }
    static Vector2 CenterOf(const GameObject* go) {
        return RectTransform::FrameOf(go).ToScreen().Center();
    }
    static Vector2 CenterOf(const Component* c) { return CenterOf(c->gameObject()); }

    // Each runs one frame with the pointer event queued before it.
    void Press(Vector2 p) { Frame(PointerPhase::Down, p); }
    void Move(Vector2 p) { Frame(PointerPhase::Move, p); }
    void Release(Vector2 p) { Frame(PointerPhase::Up, p); }
    void Tap(Vector2 p) {
        Press(p);
        Release(p);
    }
    void Frame(PointerPhase phase, Vector2 p) {
        world->GetInput().QueuePointer(0, phase, p);
        world->Step();
    }

    std::unique_ptr<World> world;
    std::unique_ptr<UiSystem> ui;
    EventSystem* eventSystem = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> log;
};

}  // namespace engine::uitest
