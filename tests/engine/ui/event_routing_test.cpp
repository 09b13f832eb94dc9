// Pointer routing through the event system: what a press reaches, where the release and the
// click go, what canvas groups and the interactable switch change, and the rectangles the layout
// gives to elements the pointer is tested against.
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

using Log_ = std::vector<std::string>;

class EventRoutingTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        area = PlayArea();
        area->AddComponent<PointerLog>(&log, "area");
        button = MakeButton("Button", {0, 300});
        button->gameObject()->AddComponent<PointerLog>(&log, "button");
        button->onClick.Add(nullptr, &clicks, [this] { ++clicks; });
    }
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    }

    GameObject* area = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    const Vector2 outside{30, 30};
};

TEST_F(EventRoutingTest, APressOnAButtonAboveThePlayAreaDoesNotReachTheArea) {
    Press(CenterOf(button));
    EXPECT_EQ(Only("button.down"), Log_{"button.down"});
    EXPECT_TRUE(Only("area").empty()) << "the area lies beneath the button";
    EXPECT_TRUE(EventSystem::PressWasOnUi());
    Release(CenterOf(button));
    EXPECT_TRUE(Only("area").empty());
    EXPECT_EQ(clicks, 1);

    Press(outside);
    EXPECT_EQ(Only("area.down"), Log_{"area.down"}) << "a press beside the button reaches the area";
    Release(outside);
    EXPECT_EQ(Only("area.up"), Log_{"area.up"});
}

TEST_F(EventRoutingTest, TheReleaseGoesToThePressedElementButAClickNeedsTheReleaseOverIt) {
    Press(CenterOf(button));
    Move(outside);
    Release(outside);
    EXPECT_EQ(Only("button.up"), Log_{"button.up"})
        << "released off the button, still delivered to it";
    EXPECT_TRUE(Only("area.down").empty() && Only("area.up").empty())
        << "the area never took this press";
    EXPECT_TRUE(Only("button.click").empty());
    EXPECT_EQ(clicks, 0);

    // Leaving and coming back before the release is still a click.
    Press(CenterOf(button));
    Move(outside);
    Move(CenterOf(button));
    Release(CenterOf(button));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Only("button.click"), Log_{"button.click"});
}

TEST_F(EventRoutingTest, APressThatBeganOnTheAreaIsNoClickOnTheButtonWhenReleasedThere) {
    Press(outside);
    Move(CenterOf(button));
    Release(CenterOf(button));
    EXPECT_EQ(Only("area"), (Log_{"area.enter", "area.down", "area.exit", "area.up"}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventRoutingTest, EnterAndExitFollowThePointerWhileItIsDown) {
    Press(outside);
    Move(CenterOf(button));
    Move(outside);
    Release(outside);
    EXPECT_EQ(Only("button"), (Log_{"button.enter", "button.exit"}));
}

TEST_F(EventRoutingTest, HandlersOnAnAncestorTakeThePressOfAChildGraphic) {
    GameObject* icon = Element("Icon", button->transform(), {0, 0}, {50, 50})->gameObject();
    icon->AddComponent<Image>();
    Tap(CenterOf(icon));
    EXPECT_EQ(Only("button.down"), Log_{"button.down"});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventRoutingTest, NoClickWhenTheButtonOrItsGroupsAreNotInteractable) {
    struct Case {
        const char* what;
        bool buttonInteractable, outerInteractable, innerInteractable, innerIgnoresParents;
        int expectedClicks;
    };
    const Case cases[] = {
        {"interactable everywhere", true, true, true, false, 1},
        {"button not interactable", false, true, true, false, 0},
        {"inner group not interactable", true, true, false, false, 0},
        {"outer group not interactable", true, false, true, false, 0},
        {"outer not, inner ignores parents", true, false, true, true, 1},
    };
    GameObject* outer = Element("Outer", nullptr, {}, {1080, 1920})->gameObject();
    GameObject* inner = Element("Inner", outer->transform(), {}, {1080, 1920})->gameObject();
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    Button* grouped = MakeButton("Grouped", {0, -300}, inner->transform());
    grouped->gameObject()->AddComponent<PointerLog>(&log, "grouped");
    int groupedClicks = 0;
    grouped->onClick.Add(nullptr, &groupedClicks, [&] { ++groupedClicks; });
    for (const Case& c : cases) {
        grouped->interactable = c.buttonInteractable;
        outerGroup->interactable = c.outerInteractable;
        innerGroup->interactable = c.innerInteractable;
        innerGroup->ignoreParentGroups = c.innerIgnoresParents;
        groupedClicks = 0;
        log.clear();
        Tap(CenterOf(grouped));
        EXPECT_EQ(groupedClicks, c.expectedClicks) << c.what;
        EXPECT_EQ(grouped->IsInteractable(), c.expectedClicks == 1) << c.what;
        EXPECT_EQ(Only("grouped.down"), Log_{"grouped.down"})
            << c.what << ": the press is still taken";
        EXPECT_TRUE(Only("area").empty()) << c.what << ": nothing beneath gets it";
    }
}

TEST_F(EventRoutingTest, AGroupThatDoesNotBlockRaycastsLetsThePressThrough) {
    struct Case {
        const char* what;
        bool outerBlocks, innerBlocks, innerIgnoresParents;
        bool buttonHit;
    };
    const Case cases[] = {
        {"both block", true, true, false, true},
        {"inner does not block", true, false, false, false},
        {"outer does not block", false, true, false, false},
        {"outer does not block, inner ignores parents", false, true, true, true},
    };
    GameObject* outer = Element("Outer", nullptr, {}, {1080, 1920})->gameObject();
    GameObject* inner = Element("Inner", outer->transform(), {}, {1080, 1920})->gameObject();
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    button->transform()->SetParent(inner->transform());
    for (const Case& c : cases) {
        outerGroup->blocksRaycasts = c.outerBlocks;
        innerGroup->blocksRaycasts = c.innerBlocks;
        innerGroup->ignoreParentGroups = c.innerIgnoresParents;
        log.clear();
        clicks = 0;
        Tap(CenterOf(button));
        EXPECT_EQ(clicks, c.buttonHit ? 1 : 0) << c.what;
        EXPECT_EQ(Only("area.down").size(), c.buttonHit ? 0u : 1u) << c.what;
    }
}

TEST_F(EventRoutingTest, GroupAlphasMultiplyUnlessAGroupIgnoresItsParents) {
    GameObject* outer = Element("Outer", nullptr, {}, {10, 10})->gameObject();
    GameObject* inner = Element("Inner", outer->transform(), {}, {10, 10})->gameObject();
    GameObject* leaf = Element("Leaf", inner->transform(), {}, {10, 10})->gameObject();
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    outerGroup->alpha = 0.5f;
    innerGroup->alpha = 0.4f;
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.2f);
    innerGroup->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.4f);
    innerGroup->ignoreParentGroups = false;
    innerGroup->SetEnabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.5f) << "a disabled group counts for nothing";

    // The drawing pass sees the same product.
    innerGroup->SetEnabled(true);
    leaf->AddComponent<Image>();
    std::vector<CanvasItem> items;
    Canvas::CollectDrawList(items);
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const CanvasItem& i) { return i.graphic->gameObject() == leaf; });
    ASSERT_NE(it, items.end());
    EXPECT_FLOAT_EQ(it->alpha, 0.2f);
}

TEST_F(EventRoutingTest, LaterSiblingsAreOnTopAndTransparentImagesStillTakeHits) {
    Button* over = MakeButton("Over", {0, 300});  // same place, added later: on top
    over->gameObject()->GetComponent<Image>()->color = {1, 1, 1, 0};
    int overClicks = 0;
    over->onClick.Add(nullptr, &overClicks, [&] { ++overClicks; });
    Tap(CenterOf(button));
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(clicks, 0);

    over->gameObject()->GetComponent<Image>()->raycastTarget = false;
    Tap(CenterOf(button));
    EXPECT_EQ(clicks, 1) << "an image that takes no hits lets the press through";
    over->transform()->SetAsFirstSibling();
    over->gameObject()->GetComponent<Image>()->raycastTarget = true;
    Tap(CenterOf(button));
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventRoutingTest, AnInactiveOrDisabledElementTakesNoHits) {
    button->gameObject()->SetActive(false);
    Tap(CenterOf(button));
    EXPECT_EQ(Only("area.down").size(), 1u) << "an inactive button";
    button->gameObject()->SetActive(true);
    button->gameObject()->GetComponent<Image>()->SetEnabled(false);
    Tap(CenterOf(button));
    EXPECT_EQ(Only("area.down").size(), 2u) << "a button whose image is disabled";
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventRoutingTest, ButtonTintFollowsItsState) {
    auto* image = button->gameObject()->GetComponent<Image>();
    world->Step();
    EXPECT_EQ(image->Tint(), button->normalColor);
    Press(CenterOf(button));
    EXPECT_EQ(image->Tint(), button->pressedColor);
    Release(CenterOf(button));
    EXPECT_EQ(image->Tint(), button->normalColor);
    button->SetInteractable(false);
    EXPECT_EQ(image->Tint(), button->disabledColor);
    EXPECT_EQ(image->color, (Color{1, 1, 1, 1}))
        << "the tint never overwrites the image's own colour";
}

TEST_F(EventRoutingTest, ScreenRectanglesFollowAnchorsPivotAndTheCanvasScale) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected;  // pixels on the 540x960 screen; one canvas unit is half a pixel
    };
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {220, 455, 100, 50}},
        {"moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, -200},
         {200, 100},
         {270, 355, 100, 50}},
        {"top left corner, pivot top left",
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -40},
         {200, 100},
         {10, 890, 100, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-80, -120},
         {20, 30, 500, 900}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200}, {0, 0, 540, 100}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = Element(c.what, nullptr, {}, {});
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        EXPECT_EQ(rt->ScreenRect(), c.expected) << c.what;
    }
    // A child lays out in its parent's rectangle, and a scale shrinks around the pivot.
    RectTransform* parent = Element("Parent", nullptr, {0, 0}, {400, 400});
    RectTransform* child = Element("Child", parent->transform(), {0, 0}, {0, 0});
    child->Stretch();
    EXPECT_EQ(child->ScreenRect(), (Rect{170, 380, 200, 200}));
    parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
    EXPECT_EQ(child->ScreenRect(), (Rect{220, 430, 100, 100}));
    canvas->matchWidthOrHeight = 1;  // 960 / 1920: the same scale on this screen
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
}

}  // namespace
}  // namespace engine::uitest
