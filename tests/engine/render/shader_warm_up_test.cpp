// The warm-up draws each combination once into targets of its own: whatever was bound or active
// before (the back buffer or a render target) stays so and keeps its pixels, and a shader that
// cannot be found is named without stopping the draws after it.
#include "engine/render/shader_warm_up.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/render/render_test_support.h"

namespace engine {
namespace {

class ShaderWarmUpOnGpu : public render_test::RenderScene {};

std::vector<WarmUpDraw> EveryKind() {
    return {
        {"black", BlendMode::None, RenderTextureFormat::R8, {}},
        {"erasing",
         BlendMode::Alpha,
         RenderTextureFormat::ARGB32,
         {SampledKind::Rgba, SampledKind::R8PowerOfTwo}},
        {"sprite", BlendMode::None, RenderTextureFormat::ARGB32, {SampledKind::RgbaPowerOfTwo}},
        {"copy_max", BlendMode::Max, RenderTextureFormat::R8, {SampledKind::R8}},
    };
}

TEST_F(ShaderWarmUpOnGpu, DrawsEachOnceAndLeavesTheTargetsAsTheyWere) {
    GraphicsDevice& device = *GraphicsDevice::Current();
    auto target = RenderTexture::Create(8, 8);
    const Color32 blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    Graphics::ClearTarget(nullptr, Color{0, 0, 1, 1});
    Graphics::ClearTarget(target.get(), Color{0, 1, 0, 1});
    for (RenderTexture* before : {static_cast<RenderTexture*>(nullptr), target.get()}) {
        SCOPED_TRACE(before ? "a render target bound" : "the back buffer bound");
        device.BindTarget(before);
        RenderTexture::SetActive(before);
        RenderTexture* bound = device.BoundTarget();
        ShaderWarmUp warmUp(EveryKind());
        const int draws = device.DrawCalls();
        int drawn = 0;
        while (warmUp.DrawNext()) {
            ++drawn;
            EXPECT_EQ(device.BoundTarget(), bound);
            EXPECT_EQ(RenderTexture::Active(), before);
        }
        EXPECT_EQ(drawn, 4);
        EXPECT_EQ(device.DrawCalls() - draws, 4) << "every combination is really drawn";
        EXPECT_TRUE(warmUp.Done());
        EXPECT_FALSE(warmUp.DrawNext()) << "nothing is drawn twice";
    }
    EXPECT_EQ(BackBufferPixel(0, 0), blue);
    EXPECT_EQ(BackBufferPixel(2, 2), blue);
    EXPECT_EQ(ReadTarget(target.get())->GetPixel(0, 0), green);
    EXPECT_EQ(ReadTarget(target.get())->GetPixel(2, 2), green);
}

TEST_F(ShaderWarmUpOnGpu, AShaderThatCannotBeFoundIsNamedAndTheRestStillDrawn) {
    ShaderWarmUp warmUp(
        {{"no_such_shader", BlendMode::Alpha, RenderTextureFormat::ARGB32, {}},
         {"sprite", BlendMode::Alpha, RenderTextureFormat::ARGB32, {SampledKind::Rgba}}});
    std::string message;
    try {
        warmUp.DrawNext();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("no_such_shader.frag: no such shader"), std::string::npos) << message;
    EXPECT_EQ(RenderTexture::Active(), nullptr);
    EXPECT_TRUE(warmUp.DrawNext());
    EXPECT_FALSE(warmUp.DrawNext());
}

}  // namespace
}  // namespace engine
