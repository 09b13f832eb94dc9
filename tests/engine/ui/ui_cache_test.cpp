// The UI keeps each rectangle's frame, the draw list and the pointer's hit between frames. Each
// kind of change must reach the caches: after it, every kept answer equals the one worked out in
// full, and a frame in which nothing changed works nothing out anew.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/device.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_cache.h"
#include "tests/engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

bool SameFrame(const UiFrame& a, const UiFrame& b) {
    return a.origin == b.origin && a.scale == b.scale && a.local == b.local;
}

// Canvas / Panel (group, image) / Child (image) / Label (text); Canvas / Sibling (image).
class UiCacheTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The table compares kept and full answers itself; the checking would fix nothing up.
        UiCache::SetChecking(false);
        panel = Element("Panel", nullptr, {-100, 200}, {600, 400});
        group = panel->gameObject()->AddComponent<CanvasGroup>();
        panelImage = panel->gameObject()->AddComponent<Image>();
        child = Element("Child", panel->transform(), {0, 0}, {0, 0});
        child->anchorMin = {0.25f, 0.25f};
        child->anchorMax = {0.75f, 0.75f};
        childImage = child->gameObject()->AddComponent<Image>();
        label = Element("Label", child->transform(), {10, -10}, {200, 50});
        text = label->gameObject()->AddComponent<TextLabel>();
        text->text = "Level 1";
        sibling = Element("Sibling", nullptr, {300, -300}, {100, 100});
        siblingImage = sibling->gameObject()->AddComponent<Image>();
    }
    void TearDown() override {
        UiCache::ResetMismatches();  // one test makes one on purpose
        UiTest::TearDown();
    }

    std::vector<GameObject*> Objects() const {
        std::vector<GameObject*> objects{canvasObject};
        for (RectTransform* rt : {panel, child, label, sibling})
            if (rt) objects.push_back(rt->gameObject());
        return objects;
    }
    // Every frame and the draw list worked out in full, for comparing before and after a change.
    struct Snapshot {
        std::vector<UiFrame> frames;
        std::vector<CanvasItem> items;
        bool operator==(const Snapshot& o) const {
            if (frames.size() != o.frames.size() || items.size() != o.items.size()) return false;
            for (size_t i = 0; i < frames.size(); ++i)
                if (!SameFrame(frames[i], o.frames[i])) return false;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].graphic != o.items[i].graphic || items[i].alpha != o.items[i].alpha)
                    return false;
            return true;
        }
    };
    Snapshot Full() const {
        Snapshot s;
        for (GameObject* go : Objects()) s.frames.push_back(RectTransform::ComputeFrameOf(go));
        Canvas::CollectDrawList(s.items);
        return s;
    }
    // The kept frames and draw list against the full computation.
    void ExpectCachesFollow(const std::string& what) {
        for (GameObject* go : Objects()) {
            EXPECT_TRUE(SameFrame(RectTransform::FrameOf(go), RectTransform::ComputeFrameOf(go)))
                << what << ": the kept frame of " << go->Path();
        }
        std::vector<CanvasItem> full;
        Canvas::CollectDrawList(full);
        const std::vector<CanvasItem>& kept = Canvas::DrawList();
        ASSERT_EQ(kept.size(), full.size()) << what << ": the kept draw list";
        for (size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(kept[i].graphic, full[i].graphic) << what << ": draw list entry " << i;
            EXPECT_EQ(kept[i].alpha, full[i].alpha) << what << ": draw list entry " << i;
            EXPECT_EQ(kept[i].blocksRaycasts, full[i].blocksRaycasts)
                << what << ": draw list entry " << i;
        }
    }
    // Asks for everything once, so that the caches hold answers the change must put out of date.
    void Warm() {
        for (GameObject* go : Objects()) RectTransform::FrameOf(go);
        Canvas::DrawList();
        world->Step();
    }

    RectTransform *panel = nullptr, *child = nullptr, *label = nullptr, *sibling = nullptr;
    CanvasGroup* group = nullptr;
    Image *panelImage = nullptr, *childImage = nullptr, *siblingImage = nullptr;
    TextLabel* text = nullptr;
};

TEST_F(UiCacheTest, EveryKindOfChangeReachesTheKeptLayoutAndDrawList) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool
            altersLayoutOrList;  // colour and text are read when drawing, nothing kept follows them
    };
    const Case cases[] = {
        {"move",
         [this] {
             child->anchoredPosition = {40, 25};
         },
         true},
        {"resize the parent",
         [this] {
             panel->sizeDelta = {800, 300};
         },
         true},
        {"move the pivot",
         [this] {
             panel->pivot = {0, 1};
         },
         true},
        {"change the anchors",
         [this] {
             child->anchorMax = {1, 1};
         },
         true},
        {"scale the parent",
         [this] {
             panel->transform()->SetLocalScale({2, 0.5f, 1});
         },
         true},
        {"hide", [this] { child->gameObject()->SetActive(false); }, true},
        {"disable a graphic", [this] { siblingImage->SetEnabled(false); }, true},
        {"re-colour",
         [this] {
             childImage->color = {1, 0, 0, 1};
         },
         false},
        {"change the text", [this] { text->text = "Level 2"; }, false},
        {"reparent", [this] { label->transform()->SetParent(sibling->transform()); }, true},
        {"reorder siblings", [this] { sibling->transform()->SetAsFirstSibling(); }, true},
        {"resize the screen", [] { Screen::SetSize(720, 1280 + 200); }, true},
        {"match the canvas's height", [this] { canvas->matchWidthOrHeight = 1; }, true},
        {"fade a canvas group", [this] { group->alpha = 0.5f; }, true},
        {"ignore the parent groups",
         [this] {
             group->alpha = 0.5f;
             Warm();
             child->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
         },
         true},
        {"add a graphic", [this] { label->gameObject()->AddComponent<Image>(); }, true},
        {"destroy",
         [this] {
             world->DestroyImmediate(child->gameObject());
             child = label = nullptr;
         },
         true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (std::string(c.name) == "match the canvas's height") Screen::SetSize(540, 1200);
        Warm();
        const Snapshot before = Full();
        c.change();
        EXPECT_EQ(!(Full() == before), c.altersLayoutOrList)
            << c.name << ": whether the change shows in the layout";
        ExpectCachesFollow(c.name);
        world->Step();
        ExpectCachesFollow(std::string(c.name) + ", a frame later");
    }
}

TEST_F(UiCacheTest, AnIdleFrameWorksNothingOutAnewAndAMovedPointerOneRaycast) {
    Warm();
    world->Step();
    const uint64_t idle = UiCache::Recomputes();
    world->Step();
    world->Step();
    EXPECT_EQ(UiCache::Recomputes(), idle) << "nothing changed: nothing is worked out again";

    Move(CenterOf(childImage));
    EXPECT_EQ(UiCache::Recomputes(), idle + 1)
        << "the pointer moved: one raycast, the layout stays";
    EXPECT_EQ(eventSystem->HoveredObject(), child->gameObject());

    // A world object's scale animating and its sprite shown and hidden (a tutorial hand) is not
    // a UI change.
    GameObject* hand = GameObject::Create("Hand");
    auto* sprite = hand->AddComponent<SpriteRenderer>();
    world->Step();
    const uint64_t withHand = UiCache::Recomputes();
    for (int i = 1; i <= 3; ++i) {
        hand->transform()->SetLocalScale({1.0f + 0.1f * static_cast<float>(i), 1, 1});
        sprite->SetEnabled(i % 2 == 0);
        world->Step();
    }
    EXPECT_EQ(UiCache::Recomputes(), withHand);
}

// A kept hit follows only the pointer, the tree and the UI fields: the pointer is over what a
// full raycast finds after each change, frame by frame, with the checking comparing the two.
TEST_F(UiCacheTest, TheKeptHitFollowsTheUiUnderAStillPointer) {
    UiCache::SetChecking(true);
    const Vector2 p = CenterOf(childImage);
    Press(p);
    EXPECT_EQ(eventSystem->HoveredObject(), child->gameObject());
    const std::vector<std::function<void()>> changes = {
        [&] { child->anchoredPosition = {2000, 0}; },  // moves away: the panel is under the pointer
        [&] { panelImage->raycastTarget = false; },  // nothing under it
        [&] { child->anchoredPosition = {0, 0}; },  // back
        [&] { group->blocksRaycasts = false; },  // nothing again
        [&] { group->blocksRaycasts = true; },
        [&] { child->gameObject()->SetActive(false); },
    };
    const std::vector<GameObject*> expected = {
        panel->gameObject(), nullptr, child->gameObject(), nullptr, child->gameObject(), nullptr};
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        world->Step();
        EXPECT_EQ(eventSystem->HoveredObject(), expected[i]) << "after change " << i;
        EXPECT_EQ(EventSystem::Raycast(p) ? EventSystem::Raycast(p)->gameObject() : nullptr,
                  expected[i]);
    }
    EXPECT_EQ(UiCache::Mismatches(), 0);
}

// A graphic whose hit test reads something the UI does not track breaks the contract: the
// checking catches the kept hit going out of date.
class SwitchedHit : public Image {
  public:
    bool hit = true;
    bool HitTest(Vector2 p) const override { return hit && Image::HitTest(p); }
};

TEST_F(UiCacheTest, TheCheckingReportsAKeptAnswerThatWentOutOfDate) {
    UiCache::SetChecking(true);
    auto* odd =
        Element("Odd", nullptr, {0, -600}, {200, 200})->gameObject()->AddComponent<SwitchedHit>();
    const Vector2 p = CenterOf(odd);
    Press(p);
    EXPECT_EQ(UiCache::Mismatches(), 0);
    odd->hit = false;
    world->Step();
    EXPECT_EQ(UiCache::Mismatches(), 1) << "the kept hit is stale, and the checking says so";
}

}  // namespace
}  // namespace engine::uitest

namespace engine::uitest {
namespace {

// A button asks the hierarchy and the canvas groups above it only after a change, and still
// follows every one, in its state and in the tint it gives its image.
TEST_F(UiCacheTest, AButtonFollowsWhatTheGroupsAboveAllow) {
    UiCache::SetChecking(true);
    Button* button = MakeButton("Button", {0, 0}, child->transform());
    world->Step();
    EXPECT_TRUE(button->IsInteractable());
    const std::vector<std::pair<std::function<void()>, bool>> steps = {
        {[&] { group->interactable = false; }, false},
        {[&] { group->SetEnabled(false); }, true},
        {[&] { group->SetEnabled(true); }, false},
        {[&] { child->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true; },
         true},
        {[&] { button->transform()->SetParent(sibling->transform()); }, true},
        {[&] { button->gameObject()->AddComponent<CanvasGroup>()->interactable = false; }, false},
        {[&] { button->GetComponent<CanvasGroup>()->interactable = true; }, true},
        {[&] { button->SetEnabled(false); }, false},
        {[&] { button->SetEnabled(true); }, true},
        {[&] { sibling->gameObject()->SetActive(false); }, false},
        {[&] { sibling->gameObject()->SetActive(true); }, true},
        {[&] { button->interactable = false; }, false},
        {[&] { button->interactable = true; }, true},
    };
    auto* image = button->GetComponent<Image>();
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        world->Step();
        EXPECT_EQ(button->IsInteractable(), steps[i].second) << "after step " << i;
        if (button->IsActiveAndEnabled()) {
            EXPECT_EQ(image->Tint(), steps[i].second ? button->normalColor : button->disabledColor)
                << "after step " << i;
        }
    }
    EXPECT_EQ(UiCache::Mismatches(), 0);
}

}  // namespace
}  // namespace engine::uitest

namespace engine::uitest {
namespace {

// The canvas pass keeps what it drew and sends it again while nothing changed: each kind of
// change must reach it (the checking compares the kept pass with one drawn anew each frame), and
// a frame after it draws nothing anew.
class KeptPassTest : public UiCacheTest {
  protected:
    void SetUp() override {
        UiCacheTest::SetUp();
        Shader::SetSearchPath(std::filesystem::path(RUBOUT_DEFAULT_ASSET_DIR) / "shaders");
        device = GraphicsDevice::CreateNull(540, 960);
        renderer = std::make_unique<SceneRenderer>(*world);
        ui = std::make_unique<UiSystem>(*world, renderer.get());
        text->font = std::make_shared<Font>("Test", "unread.ttf", 0, "");
        UiCache::SetChecking(true);
    }
    void TearDown() override {
        ui.reset();
        renderer.reset();
        UiCacheTest::TearDown();
        device.reset();
    }
    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<SceneRenderer> renderer;
};

// An image whose drawing reads a field it does not report: the checking catches the stale pass.
class WideImage : public Image {
  public:
    bool wide = false;
    void Draw(UiDrawContext& context) override {
        Image::Draw(context);
        if (wide) Image::Draw(context);
    }
};

TEST_F(KeptPassTest, EveryKindOfChangeReachesTheKeptCanvasPass) {
    for (int frame = 0; frame < 2; ++frame) {  // drawn, then sent as kept
        world->Step();
        EXPECT_EQ(renderer->LastQuads(), 3) << "the three images, frame " << frame;
    }
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"re-colour",
         [this] {
             childImage->color = {1, 0, 0, 1};
         }},
        {"tint",
         [this] {
             siblingImage->SetTint({0.5f, 0.5f, 0.5f, 1});
         }},
        {"fill",
         [this] {
             panelImage->type = Image::Type::Filled;
             panelImage->fillAmount = 0.4f;
         }},
        {"fill from the other side",
         [this] {
             panelImage->type = Image::Type::Filled;
             panelImage->fillMethod = Image::FillMethod::Horizontal;
             Warm();
             panelImage->fillOrigin = Image::Right;
         }},
        {"turn the pie",
         [this] {
             panelImage->type = Image::Type::Filled;
             panelImage->fillAmount = 0.7f;
             Warm();
             panelImage->fillClockwise = false;
         }},
        {"change the text", [this] { text->text = "Level 2"; }},
        {"resize the text", [this] { text->fontSize = 20; }},
        {"align the text", [this] { text->alignment = TextAlign::Center; }},
        {"space the lines", [this] { text->lineSpacing = 1.5f; }},
        {"unwrap", [this] { text->wrap = false; }},
        {"another font", [this] { text->font = std::make_shared<Font>("Other", "x.ttf", 0, ""); }},
        {"move",
         [this] {
             child->anchoredPosition = {40, 25};
         }},
        {"scale",
         [this] {
             panel->transform()->SetLocalScale({2, 0.5f, 1});
         }},
        {"fade a group", [this] { group->alpha = 0.5f; }},
        {"hide", [this] { child->gameObject()->SetActive(false); }},
        {"reorder", [this] { sibling->transform()->SetAsFirstSibling(); }},
        {"resize the screen", [] { Screen::SetSize(720, 1280); }},
        {"match the height", [this] { canvas->matchWidthOrHeight = 1; }},
    };
    for (const auto& [name, change] : cases) {
        TearDown();
        SetUp();
        Warm();
        world->Step();
        const uint64_t before = UiCache::Recomputes();
        change();
        world->Step();
        EXPECT_GT(UiCache::Recomputes(), before) << name << ": the pass is drawn anew";
        const uint64_t after = UiCache::Recomputes();
        world->Step();
        EXPECT_EQ(UiCache::Recomputes(), after) << name << ": and kept a frame later";
        EXPECT_EQ(UiCache::Mismatches(), 0) << name;
    }

    auto* odd =
        Element("Odd", nullptr, {0, -600}, {200, 200})->gameObject()->AddComponent<WideImage>();
    world->Step();
    EXPECT_EQ(UiCache::Mismatches(), 0);
    odd->wide = true;
    world->Step();
    EXPECT_EQ(UiCache::Mismatches(), 1) << "the kept pass is stale, and the checking says so";
    UiCache::ResetMismatches();
}

}  // namespace
}  // namespace engine::uitest
