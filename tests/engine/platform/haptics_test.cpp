// Haptics: the light tap writes a "haptic" record whether or not the machine can vibrate.
#include <gtest/gtest.h>

#include "engine/platform/haptics.h"
#include "tests/engine/core/core_test_support.h"

namespace engine {
namespace {

TEST(HapticsTest, LightFeedbackIsTracedWithoutADevice) {
    coretest::TraceCapture trace("haptic");
    ASSERT_FALSE(Haptics::HasDevice()) << "nothing is opened in tests";
    Haptics::LightFeedback();
    Haptics::LightFeedback();
    ASSERT_EQ(trace.records.size(), 2u);
    EXPECT_EQ(trace.records[0]["op"], "light");
    EXPECT_EQ(trace.records[0].size(), 4u)
        << "frame, t, kind and op only: " << trace.records[0].dump();
    Haptics::Close();  // safe when nothing was opened
}

}  // namespace
}  // namespace engine
