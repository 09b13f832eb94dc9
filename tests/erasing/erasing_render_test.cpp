// The erasing on real frames (offscreen GL): the scene renderer runs the erasing camera, the
// end-of-frame merge and the main camera; the back buffer shows what lies beneath wherever the
// stroke passed, the rest of the sprite is intact, a cancel makes it whole again, and a reset
// leaves both render targets at 0.
#include "tests/erasing/erasing_test_support.h"

#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "tests/support/test_labels.h"

namespace game::erasingtest {
namespace {

class ErasingOnGpu : public ErasingFixture {
protected:
    std::unique_ptr<engine::GraphicsDevice> MakeDevice() override {
        engine::testsupport::ExpectGpuLabel();
        try {
            return engine::GraphicsDevice::CreateOffscreen(540, 960);
        } catch (const std::exception& e) {
            noGpu = e.what();
            return engine::GraphicsDevice::CreateNull(540, 960);
        }
    }
    void SetUp() override {
        ErasingFixture::SetUp();
        if (!noGpu.empty()) GTEST_SKIP() << "no GL ES context: " << noGpu;
        renderer = std::make_unique<engine::SceneRenderer>(*world);
        // Again, now that the renderer exists: fresh targets and the merge before the cameras.
        logic->SetBasicLevelData();
        engine::Camera::Main()->backgroundColor = {0, 0, 0, 1};
        // The eraser pointer would cover the end of the stroke: the main camera leaves it out here.
        pointerRenderer->gameObject()->SetLayer(9);
        engine::Camera::Main()->cullingMask &= ~(1 << 9);
        // What lies beneath: a blue sheet behind the picture.
        GameObject* beneath = GameObject::Create("Beneath");
        auto* r = beneath->AddComponent<SpriteRenderer>();
        r->sprite = engine::Sprite::Create(MakeTexture(500, 300, [](int, int) { return true; }));
        r->sprite->texture()->SetPixels32(std::vector<Color32>(500 * 300, Color32{0, 0, 255, 255}));
        r->sprite->texture()->Apply();
        r->sortingOrder = -10;
    }
    void TearDown() override {
        renderer.reset();
        engine::RenderTexture::SetActive(nullptr);
        ErasingFixture::TearDown();
    }

    // The back-buffer pixel under world point (x, y).
    Color32 PixelAt(Vector2 world) {
        std::vector<uint8_t> rgba;
        device->ReadBackBuffer(rgba);
        const int px = static_cast<int>(270.0f + world.x * 100.0f);
        const int row = 959 - static_cast<int>(480.0f + world.y * 100.0f);  // rows from the top
        const size_t at = (static_cast<size_t>(row) * 540 + static_cast<size_t>(px)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
    static bool IsSprite(Color32 c) { return c.r > 150 && c.b < 120; }
    static bool IsBeneath(Color32 c) { return c.b > 150 && c.r < 60; }
    // The most any texel of `target` holds (its red channel).
    static int MaxTexel(engine::RenderTexture& target) {
        engine::RenderTexture::SetActive(&target);
        engine::Texture copy(target.Width(), target.Height(), true);
        copy.ReadPixels({0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height())}, 0, 0);
        engine::RenderTexture::SetActive(nullptr);
        int most = 0;
        for (const Color32& c : copy.GetPixels32()) most = std::max<int>(most, c.r);
        return most;
    }
    // A press on the left of the object, a slow stroke to the right along y = 0.
    void StrokeAcross() {
        Press({-1.0f, 0});
        for (float x = -1.0f; x <= 1.0f + 1e-4f; x += 0.1f) MoveTo({x, 0});
        MoveTo({1.0f, 0}, 12);
    }

    // A 4 x 2 unit red sprite that one stroke never wins (all 256 cells must be clear).
    void BuildWideSprite() { BuildStage({{.position = {0, 0}, .width = 400, .height = 200, .winFraction = 1}}); }

    std::string noGpu;
    std::unique_ptr<engine::SceneRenderer> renderer;
};


TEST_F(ErasingOnGpu, AStrokeShowsWhatLiesBeneathAndACancelMakesTheSpriteWhole) {
    BuildWideSprite();
    world->Step();
    ASSERT_TRUE(IsSprite(PixelAt({0, 0}))) << "the sprite is drawn before any stroke";

    StrokeAcross();
    for (Vector2 p : {Vector2{-0.5f, 0}, Vector2{0, 0}, Vector2{0.5f, 0}, Vector2{0, 0.2f}})
        EXPECT_TRUE(IsBeneath(PixelAt(p))) << "under the stroke at (" << p.x << ", " << p.y << ")";
    for (Vector2 p : {Vector2{-1.8f, 0.85f}, Vector2{1.8f, -0.85f}, Vector2{0, 0.9f}, Vector2{0, -0.9f}})
        EXPECT_TRUE(IsSprite(PixelAt(p))) << "away from the stroke at (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(IsBeneath(PixelAt({2.3f, 0}))) << "beside the sprite the sheet shows as before";

    Release();
    ASSERT_EQ(Count("OnAttemptCanceled"), 1);
    world->Step();
    for (Vector2 p : {Vector2{-0.5f, 0}, Vector2{0, 0}, Vector2{0.5f, 0}})
        EXPECT_TRUE(IsSprite(PixelAt(p))) << "whole again after the cancel at (" << p.x << ", " << p.y << ")";
}

TEST_F(ErasingOnGpu, AfterAResetBothTargetsReadZeroEverywhere) {
    BuildWideSprite();
    StrokeAcross();
    ASSERT_GT(MaxTexel(*logic->_mainRenderTexture), 0) << "the stroke marked the camera target";
    ASSERT_GT(MaxTexel(*logic->_pointerRenderTexture), 0) << "and the accumulated target";
    events.erasingEvents->OnLevelStarted.Raise();  // the reset of every stage start
    EXPECT_EQ(MaxTexel(*logic->_mainRenderTexture), 0);
    EXPECT_EQ(MaxTexel(*logic->_pointerRenderTexture), 0);
    Release();
    world->Step();
    EXPECT_TRUE(IsSprite(PixelAt({0, 0}))) << "no erasable sprite shows a hole";
}

}  // namespace
}  // namespace game::erasingtest
