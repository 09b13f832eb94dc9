// Sliders and input fields: clamping and rounding, change notifications only on real changes,
// dragging along the track, and every way an edit ends.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

class SliderTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Track 800 x 60 units (400 x 30 pixels) in the middle of the screen: x 70..470.
        RectTransform* root = Element("Slider", nullptr, {0, 0}, {800, 60});
        RectTransform* track = Element("Track", root->transform(), {}, {});
        track->Stretch();
        track->gameObject()->AddComponent<Image>();
        fill = Element("Fill", track->transform(), {}, {});
        fill->Stretch();
        handle = Element("Handle", track->transform(), {}, {40, 0});
        slider = root->gameObject()->AddComponent<Slider>();
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->onValueChanged.Add(nullptr, &changes,
                                   [this](const float& v) { changes.push_back(v); });
    }
    Slider* slider = nullptr;
    RectTransform *fill = nullptr, *handle = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, TheValueIsClampedAndRounded) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},   {0, 1, false, 7, 1},
        {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4}, {0, 10, true, 12.5f, 10},
        {-5, 5, false, -6, -5},      {2, 2, false, 9, 2},
    };
    for (const Case& c : cases) {
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->Value(), c.expected)
            << "set " << c.set << " in [" << c.min << ", " << c.max << "]";
    }
}

TEST_F(SliderTest, OnlyARealChangeNotifies) {
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    EXPECT_EQ(changes, (std::vector<float>{0.5f})) << "writing the same value notifies nothing";
    slider->SetValue(2);  // clamped to 1
    slider->SetValue(5);  // still 1
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1}));
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    slider->SetMaxValue(0.2f);  // the bound moves the value: that is a change
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1, 0.2f}));
    slider->SetMinValue(0.1f);  // the value stays inside: no change
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(SliderTest, FillAndHandleShowTheValue) {
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax.get().x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMin.get().x, 0.25f);
    EXPECT_FLOAT_EQ(handle->ScreenRect().Center().x, 70 + 100);
}

TEST_F(SliderTest, PressingAndDraggingAlongTheTrackSetTheValue) {
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    Press({70 + 120, 480});  // 30 % of the track
    EXPECT_FLOAT_EQ(slider->Value(), 3);
    Move({70 + 200, 480});
    EXPECT_FLOAT_EQ(slider->Value(), 5);
    Move({600, 480});  // beyond the end, off the slider: still dragging
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    Release({600, 480});
    EXPECT_EQ(changes, (std::vector<float>{3, 5, 10}));

    slider->interactable = false;
    Press({70, 480});
    Release({70, 480});
    EXPECT_FLOAT_EQ(slider->Value(), 10) << "a slider that is not interactable does not move";
}

class InputFieldTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        PlayArea();
        RectTransform* rt = Element("Field", nullptr, {0, 0}, {600, 100});
        rt->gameObject()->AddComponent<Image>();
        label = Element("Text", rt->transform(), {}, {})->gameObject()->AddComponent<TextLabel>();
        field = rt->gameObject()->AddComponent<InputField>();
        field->textComponent = label;
        field->onEndEdit.Add(nullptr, &ends, [this](const std::string& t) { ends.push_back(t); });
    }
    void Type(const std::string& text) {
        world->GetInput().QueueText(text);
        world->Step();
    }
    void Key(engine::Key key) {
        world->GetInput().QueueKey(key, true);
        world->Step();
        world->GetInput().QueueKey(key, false);
        world->Step();
    }
    InputField* field = nullptr;
    TextLabel* label = nullptr;
    std::vector<std::string> ends;
    const Vector2 elsewhere{30, 30};
};

TEST_F(InputFieldTest, ReturnEndsTheEditWithTheTypedText) {
    Type("ignored");
    EXPECT_EQ(field->Text(), "") << "text typed before the field has focus goes nowhere";
    Tap(CenterOf(field));
    ASSERT_TRUE(field->IsFocused());
    Type("Ad");
    Type("aX");
    Key(Key::Backspace);
    EXPECT_EQ(field->Text(), "Ada");
    EXPECT_EQ(label->text, "Ada");
    EXPECT_TRUE(ends.empty());
    Key(Key::Return);
    EXPECT_EQ(ends, (std::vector<std::string>{"Ada"}));
    EXPECT_FALSE(field->IsFocused());
    Type("more");
    EXPECT_EQ(field->Text(), "Ada");
}

TEST_F(InputFieldTest, LosingFocusEndsTheEdit) {
    Tap(CenterOf(field));
    Type("Grace");
    Tap(elsewhere);
    EXPECT_EQ(ends, (std::vector<std::string>{"Grace"}));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(eventSystem->CurrentSelectedGameObject(), nullptr);
}

TEST_F(InputFieldTest, EnterTextReplacesTheTextAndEndsTheEdit) {
    field->EnterText("Linus");
    EXPECT_EQ(ends, (std::vector<std::string>{"Linus"}));
    Tap(CenterOf(field));
    Type("abc");
    field->EnterText("Ken");
    EXPECT_EQ(ends, (std::vector<std::string>{"Linus", "Ken"}));
    EXPECT_FALSE(field->IsFocused()) << "entering text ends a running edit too";
}

TEST_F(InputFieldTest, TheBackKeyRestoresTheTextAndLineBreaksAndTheLimitAreKept) {
    field->characterLimit = 4;
    field->EnterText("ab\ncdé fgh");
    EXPECT_EQ(field->Text(), "abcd") << "line breaks dropped, cut at four characters";
    field->SetText("");
    field->EnterText("日本語です");
    EXPECT_EQ(field->Text(), "日本語で") << "the limit counts characters, not bytes";
    Tap(CenterOf(field));
    Key(Key::Backspace);
    EXPECT_EQ(field->Text(), "日本語");
    Key(Key::Back);
    EXPECT_EQ(field->Text(), "日本語で");
    EXPECT_EQ(ends.back(), "日本語で");
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(InputFieldTest, AFieldThatIsNotInteractableTakesNoFocus) {
    field->interactable = false;
    Tap(CenterOf(field));
    EXPECT_FALSE(field->IsFocused());
}

}  // namespace
}  // namespace engine::uitest
