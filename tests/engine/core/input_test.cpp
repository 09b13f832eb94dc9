// Tests of the input state: press / hold / release of the primary pointer frame by frame, the
// multi-touch switch, the back key and typed text, and that the world applies queued input at
// the input step of its next frame.
#include "engine/core/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"

namespace engine {
namespace {

struct PointerEvent {
    int id;
    PointerPhase phase;
    Vector2 position;
};

// What the primary pointer reads after one input step.
struct Expected {
    bool down, held, up;
    int touches;
    Vector2 position;
};

struct PointerCase {
    const char* name;
    bool multiTouch;
    std::vector<std::vector<PointerEvent>> frames;  // events queued before each frame
    std::vector<Expected> expected;                 // one per frame
};

constexpr PointerPhase kDown = PointerPhase::Down, kMove = PointerPhase::Move,
                       kUp = PointerPhase::Up;

class InputPointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(InputPointerTest, FlagsFollowThePrimaryPointerFrameByFrame) {
    const PointerCase& c = GetParam();
    ASSERT_EQ(c.frames.size(), c.expected.size());
    InputState input;
    input.SetMultiTouchEnabled(c.multiTouch);
    for (size_t f = 0; f < c.frames.size(); ++f) {
        for (const PointerEvent& e : c.frames[f]) input.QueuePointer(e.id, e.phase, e.position);
        input.BeginFrame();
        const Expected& x = c.expected[f];
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        EXPECT_EQ(input.PointerDown(), x.down);
        EXPECT_EQ(input.PointerHeld(), x.held);
        EXPECT_EQ(input.PointerUp(), x.up);
        EXPECT_EQ(input.TouchCount(), x.touches);
        EXPECT_EQ(input.PointerPosition(), x.position);
    }
}

const Vector2 kA{10, 20}, kB{30, 40}, kC{50, 60}, kD{70, 80};

INSTANTIATE_TEST_SUITE_P(
    Cases, InputPointerTest,
    ::testing::Values(
        PointerCase{"press_hold_move_release",
                    true,
                    {{{0, kDown, kA}}, {}, {{0, kMove, kB}}, {{0, kUp, kC}}, {}},
                    {{true, true, false, 1, kA},
                     {false, true, false, 1, kA},
                     {false, true, false, 1, kB},
                     {false, false, true, 0, kC},
                     {false, false, false, 0, kC}}},
        PointerCase{"tap_within_one_frame",
                    true,
                    {{{0, kDown, kA}, {0, kUp, kA}}, {}},
                    {{true, false, true, 0, kA}, {false, false, false, 0, kA}}},
        PointerCase{"hover_sets_the_position_only",
                    true,
                    {{{0, kMove, kD}}},
                    {{false, false, false, 0, kD}}},
        PointerCase{
            "multi_touch_off_ignores_a_second_touch_and_its_release",
            false,
            {{{1, kDown, kA}}, {{2, kDown, kB}}, {{2, kMove, kC}}, {{2, kUp, kC}}, {{1, kUp, kD}}},
            {{true, true, false, 1, kA},
             {false, true, false, 1, kA},
             {false, true, false, 1, kA},
             {false, true, false, 1, kA},
             {false, false, true, 0, kD}}},
        PointerCase{"multi_touch_off_a_second_touch_outlasting_the_first_stays_ignored",
                    false,
                    {{{1, kDown, kA}, {2, kDown, kB}},
                     {{1, kUp, kA}},
                     {{2, kMove, kC}},
                     {{2, kUp, kC}},
                     {{3, kDown, kD}}},
                    {{true, true, false, 1, kA},
                     {false, false, true, 0, kA},
                     {false, false, false, 0, kA},
                     {false, false, false, 0, kA},
                     {true, true, false, 1, kD}}},
        PointerCase{"multi_touch_on_counts_the_second_touch_but_follows_the_first",
                    true,
                    {{{1, kDown, kA}}, {{2, kDown, kB}}, {{2, kMove, kC}}, {{2, kUp, kC}}},
                    {{true, true, false, 1, kA},
                     {false, true, false, 2, kA},
                     {false, true, false, 2, kA},
                     {false, true, false, 1, kA}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputKeys, BackAndTextLastOneFrame) {
    InputState input;
    input.QueueKey(Key::Back, true);
    input.QueueText("ab");
    input.QueueText("ç");
    input.BeginFrame();
    EXPECT_TRUE(input.KeyDown(Key::Back));
    EXPECT_FALSE(input.BackReleased()) << "the back action fires on release";
    EXPECT_EQ(input.Text(), "abç");

    input.QueueKey(Key::Back, true);  // a repeat while held is no new press
    input.BeginFrame();
    EXPECT_FALSE(input.KeyDown(Key::Back));
    EXPECT_EQ(input.Text(), "");

    input.QueueKey(Key::Back, false);
    input.BeginFrame();
    EXPECT_TRUE(input.BackReleased());
    input.BeginFrame();
    EXPECT_FALSE(input.BackReleased());

    input.QueueKey(Key::Back, true);
    input.QueueKey(Key::Back, false);
    input.BeginFrame();
    EXPECT_TRUE(input.KeyDown(Key::Back));
    EXPECT_TRUE(input.BackReleased()) << "a press and release in one frame counts as both";
    EXPECT_FALSE(input.KeyDown(Key::Return));
}

using InputWorldTest = coretest::CoreTest;

TEST_F(InputWorldTest, QueuedInputIsAppliedAtTheNextFrame) {
    world->GetInput().QueuePointer(0, kDown, kA);
    world->GetInput().QueueKey(Key::Back, true);
    world->GetInput().QueueKey(Key::Back, false);
    EXPECT_FALSE(Input::PointerDown()) << "nothing changes between frames";
    world->Step();
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::BackReleased());
    world->Step();
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_FALSE(Input::BackReleased());
}

}  // namespace
}  // namespace engine
