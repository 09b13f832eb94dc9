// The erasing on real frames (offscreen GL): the scene renderer runs the main camera, then the
// erasing camera stamping the brush into the kept marks; the back buffer shows what lies beneath
// wherever the stroke passed, the rest of the sprite is intact, a cancel makes it whole again, and
// a reset leaves the marks at 0. The brush is round, and the hole's edge is a soft ramp whose
// width keeps up with the screen at every back-buffer size.
#include "tests/erasing/erasing_test_support.h"

#include <algorithm>

#include "engine/render/png.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture_cache.h"
#include "erasing/tools.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_labels.h"

namespace game::erasingtest {
namespace {

using engine::PixelBox;

class ErasingOnGpu : public ErasingFixture {
  protected:
    std::unique_ptr<engine::GraphicsDevice> MakeDevice() override {
        engine::testsupport::ExpectGpuLabel();
        try {
            return engine::GraphicsDevice::CreateOffscreen(width, height);
        } catch (const std::exception& e) {
            noGpu = e.what();
            return engine::GraphicsDevice::CreateNull(width, height);
        }
    }
    void SetUp() override {
        ErasingFixture::SetUp();
        if (!noGpu.empty()) GTEST_SKIP() << "no GL ES context: " << noGpu;
        renderer = std::make_unique<engine::SceneRenderer>(*world);
        // Again, now that the renderer exists: a fresh target and the brush's hook.
        Access::MakeTargets(*logic);
        engine::Camera::Main()->backgroundColor = {0, 0, 0, 1};
        // The eraser pointer would cover the end of the stroke: the main camera leaves it out here.
        pointerRenderer->gameObject()->SetLayer(9);
        engine::Camera::Main()->cullingMask &= ~(1 << 9);
        // What lies beneath: a blue sheet behind the picture.
        GameObject* beneath = GameObject::Create("Beneath");
        auto* r = beneath->AddComponent<SpriteRenderer>();
        r->sprite = engine::Sprite::Create(MakeTexture(500, 300, [](int, int) { return true; }));
        r->sprite->texture()->SetPixels32(
            std::vector<Color32>(size_t{500} * 300, Color32{0, 0, 255, 255}));
        r->sprite->texture()->Apply();
        r->sortingOrder = -10;
    }
    void TearDown() override {
        renderer.reset();
        engine::RenderTexture::SetActive(nullptr);
        ErasingFixture::TearDown();
    }

    // The back buffer, and the pixel of it under world point (x, y).
    std::vector<uint8_t> Grab() {
        std::vector<uint8_t> rgba;
        device->ReadBackBuffer(rgba);
        return rgba;
    }
    Color32 PixelIn(const std::vector<uint8_t>& rgba, Vector2 world) const {
        const float ppu = PixelsPerUnit();
        const int px = static_cast<int>(static_cast<float>(width) * 0.5f + world.x * ppu);
        const int row =
            height - 1 -
            static_cast<int>(static_cast<float>(height) * 0.5f + world.y * ppu);  // from the top
        const size_t at =
            (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
    Color32 PixelAt(Vector2 world) { return PixelIn(Grab(), world); }
    // How much of the blue sheet beneath shows through the red sprite at a pixel: 0 none, 1 all.
    static float Revealed(Color32 c) {
        return std::clamp((static_cast<float>(c.b) - 60.0f) / 195.0f, 0.0f, 1.0f);
    }
    // The distance (world units) from `from` along `dir` at which the hole closes to half.
    float HalfRadius(Vector2 from, Vector2 dir) {
        const std::vector<uint8_t> rgba = Grab();
        const float step = 0.5f / PixelsPerUnit();
        for (int i = 0; static_cast<float>(i) * step < 1.5f; ++i) {
            const float d = static_cast<float>(i) * step;
            if (Revealed(PixelIn(rgba, from + dir * d)) < 0.5f) return d;
        }
        return 1.5f;
    }
    static bool IsSprite(Color32 c) { return c.r > 150 && c.b < 120; }
    static bool IsBeneath(Color32 c) { return c.b > 150 && c.r < 60; }
    // The most any texel of `target` holds (its red channel).
    static int MaxTexel(engine::RenderTexture& target) {
        engine::RenderTexture::SetActive(&target);
        engine::Texture copy(target.Width(), target.Height(), true);
        copy.ReadPixels(
            {0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height())}, 0, 0);
        engine::RenderTexture::SetActive(nullptr);
        int most = 0;
        for (const Color32& c : copy.GetPixels32()) most = std::max<int>(most, c.r);
        return most;
    }
    // A press on the left of the object, a slow stroke to the right along y = 0.
    void StrokeAcross() {
        Press({-1.0f, 0});
        for (int i = 0; i <= 20; ++i) MoveTo({-1.0f + 0.1f * static_cast<float>(i), 0});
        MoveTo({1.0f, 0}, 12);
    }

    // A 4 x 2 unit red sprite that one stroke never wins (all 256 cells must be clear).
    void BuildWideSprite() {
        BuildStage({{.position = {0, 0}, .width = 400, .height = 200, .winFraction = 1}});
    }

    int width = 540, height = 960;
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
    for (Vector2 p :
         {Vector2{-1.8f, 0.85f}, Vector2{1.8f, -0.85f}, Vector2{0, 0.9f}, Vector2{0, -0.9f}})
        EXPECT_TRUE(IsSprite(PixelAt(p)))
            << "away from the stroke at (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(IsBeneath(PixelAt({2.3f, 0}))) << "beside the sprite the sheet shows as before";

    Release();
    ASSERT_EQ(Count("OnAttemptCanceled"), 1);
    world->Step();
    for (Vector2 p : {Vector2{-0.5f, 0}, Vector2{0, 0}, Vector2{0.5f, 0}})
        EXPECT_TRUE(IsSprite(PixelAt(p)))
            << "whole again after the cancel at (" << p.x << ", " << p.y << ")";
}

// The grids come from the art's pixels where it still keeps them, from the alpha that art
// uploaded ahead of its load kept, else from a read-back of the GPU's copy: each way they are the
// grids of the sprite's own pixels.
TEST_F(ErasingOnGpu, GridsEqualThoseOfTheSpritesOwnPixelsWhereverTheArtLives) {
    enum Where { kKeptPixels, kGpuOnly, kUploadedAhead };
    const char* const names[] = {"art keeping its pixels", "art kept only on the GPU",
                                 "art uploaded ahead, keeping its alpha"};
    engine::testsupport::ScratchDir dir("erasing_grids");
    engine::TextureCache cache;
    for (const Where where : {kKeptPixels, kGpuOnly, kUploadedAhead}) {
        SCOPED_TRACE(names[where]);
        const bool onGpuOnly = where == kGpuOnly;
        // Bands of 7 x 11 pixels: most cells' samples fall on a different band than their
        // neighbours'.
        BuildStage({{.position = {0, 0},
                     .width = 300,
                     .height = 200,
                     .opaque = [](int x, int y) { return (x / 7 + y / 11) % 2 == 0; }}},
                   {}, {}, false);
        engine::Texture& art = *Erasable(0)->sprite->texture();
        const std::vector<Color32> pixels = art.GetPixels32();
        if (onGpuOnly) {
            art.Apply(true);
            ASSERT_FALSE(art.CopyOfKeptPixels()) << "the processor's copy is gone";
        }
        std::shared_ptr<engine::Texture> ahead;
        if (where == kUploadedAhead) {
            // The same pixels from a file, as the texture cache uploads the next stage's art.
            std::vector<uint8_t> rgba;
            for (int y = art.Height() - 1; y >= 0; --y)
                for (int x = 0; x < art.Width(); ++x) {
                    const Color32 c = pixels[static_cast<size_t>(y) * art.Width() + x];
                    rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
                }
            const auto file = dir.Path() / "art.png";
            ASSERT_TRUE(engine::WritePng(file, art.Width(), art.Height(), rgba));
            cache.Prefetch(file);
            cache.WaitIdle();
            ASSERT_EQ(cache.UploadAhead(), 1);
            ahead = cache.Load(file);
            ASSERT_FALSE(ahead->KeptAlpha().empty());
            Erasable(0)->sprite =
                std::make_shared<engine::Sprite>(ahead, Erasable(0)->sprite->rect());
        }
        events.erasingEvents->OnLevelLoaded.Raise();
        if (ahead) {
            EXPECT_FALSE(ahead->KeptAlpha().empty()) << "sampled from the alpha, not read back";
        }
        ErasingLogic::Grid expected{};
        Access::MakeGrid(*logic, expected, pixels, *Erasable(0)->sprite, 0);
        EXPECT_EQ(logic->MaskOf(0), expected);
        EXPECT_NE(std::count(expected.begin(), expected.end(), ErasingLogic::_blue32), 0);
        EXPECT_NE(std::count(expected.begin(), expected.end(), ErasingLogic::_white32), 0);
        world->DestroyImmediate(stage);
    }
}

// A copy made from the pixels the art still keeps is the one the GPU's read-back gives, and art
// of the half-resolution set comes back at the art's own size whichever way it is made.
TEST_F(ErasingOnGpu, CopiesOfArtFromItsKeptPixelsEqualThoseReadBack) {
    const auto bands = [](int x, int y) { return (x / 3 + y / 5) % 2 == 0; };
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE("art scale " + std::to_string(scale));
        const auto art = MakeTexture(41, 27, bands);
        art->SetArtScale(scale);
        const auto fromKept = Tools::DuplicateTexture(*art);
        art->Apply(true);
        const auto readBack = Tools::DuplicateTexture(*art);
        ASSERT_EQ(fromKept->Width(), art->ArtWidth());
        ASSERT_EQ(fromKept->Height(), art->ArtHeight());
        ASSERT_EQ(readBack->Width(), art->ArtWidth());
        EXPECT_EQ(fromKept->GetPixels32(), readBack->GetPixels32());
    }
}

TEST_F(ErasingOnGpu, AfterAResetTheMarksReadZeroEverywhere) {
    BuildWideSprite();
    StrokeAcross();
    ASSERT_GT(MaxTexel(Access::MarksTarget(*logic)), 0) << "the stroke marked the kept marks";
    events.erasingEvents->OnLevelStarted.Raise();  // the reset of every stage start
    EXPECT_EQ(MaxTexel(Access::MarksTarget(*logic)), 0);
    Release();
    world->Step();
    EXPECT_TRUE(IsSprite(PixelAt({0, 0}))) << "no erasable sprite shows a hole";
}

// Without a press the brush paints nothing: the frames after a stroke draw nothing for the
// erasing (the kept marks untouched) and keep the picture as it was.
TEST_F(ErasingOnGpu, IdleFramesAfterAStrokeDoNoErasingWorkAndKeepThePicture) {
    BuildWideSprite();
    engine::RenderTexture& marks = Access::MarksTarget(*logic);
    uint64_t version = 0;
    auto frame = [&] {
        version = marks.ContentVersion();
        world->Step();
    };
    frame();
    const std::vector<uint8_t> before = Grab();
    StrokeAcross();
    frame();
    EXPECT_NE(marks.ContentVersion(), version) << "a stroke frame stamps the brush";
    Release();
    frame();
    const std::vector<uint8_t> released = Grab();
    EXPECT_EQ(released, before) << "the cancel made the sprite whole again";
    for (int i = 0; i < 5; ++i) {
        frame();
        SCOPED_TRACE("idle frame " + std::to_string(i));
        EXPECT_FALSE(emitter->renderer.enabled) << "the transparent brush is not drawn";
        EXPECT_EQ(marks.ContentVersion(), version) << "the marks are not drawn into";
        EXPECT_EQ(Grab(), released);
    }
    EXPECT_EQ(MaxTexel(Access::MarksTarget(*logic)), 0);
}

// A stroke over the sprite's corner marks only the brush's box, and the picture changes only
// there.
TEST_F(ErasingOnGpu, AStrokeOverACornerChangesOnlyThePictureAroundIt) {
    BuildWideSprite();
    world->Step();
    const std::vector<uint8_t> before = Grab();
    PixelBox merged;  // every box of the kept marks the stroke's frames changed
    engine::RenderTexture& marks = Access::MarksTarget(*logic);
    uint64_t version = marks.ContentVersion();
    renderer->AddBeforeCameras([&] {
        PixelBox box;
        ASSERT_TRUE(marks.ChangedSince(version, box));
        merged = merged.Union(box);
        version = marks.ContentVersion();
    });
    Press({1.7f, 0.7f});
    for (int i = 0; i <= 4; ++i) MoveTo({1.7f + 0.05f * static_cast<float>(i), 0.7f});
    MoveTo({1.9f, 0.7f}, 4);
    const std::vector<uint8_t> during = Grab();
    ASSERT_TRUE(IsBeneath(PixelIn(during, {1.8f, 0.7f}))) << "the corner is rubbed";
    ASSERT_FALSE(merged.Empty());
    EXPECT_LT(merged.Width() * merged.Height(), width * height / 20)
        << "the merges stayed near the brush";
    // Every changed pixel of the picture lies inside the boxes merged (rows of the grab run from
    // the top).
    PixelBox changed;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const size_t at =
                (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                4;
            if (!std::equal(&before[at], &before[at] + 4, &during[at])) {
                const int y = height - 1 - row;
                changed = changed.Union({x, y, x + 1, y + 1});
            }
        }
    ASSERT_FALSE(changed.Empty());
    EXPECT_EQ(merged.Union(changed), merged)
        << "changed pixels x " << changed.x0 << ".." << changed.x1 << ", y " << changed.y0 << ".."
        << changed.y1 << " outside the merged box x " << merged.x0 << ".." << merged.x1 << ", y "
        << merged.y0 << ".." << merged.y1;
    Release();
}

TEST_F(ErasingOnGpu, AStillPressMakesARoundHoleNotTheBrushQuad) {
    BuildWideSprite();
    Press({0, 0});
    MoveTo({0, 0}, 6);
    const float across = HalfRadius({0, 0}, {1, 0});
    const float diagonal = HalfRadius({0, 0}, Vector2{1, 1} * 0.70710678f);
    ASSERT_GT(across, 0.2f) << "a press shows a hole";
    EXPECT_NEAR(diagonal, across, 0.08f * across)
        << "a square stamp reaches sqrt(2) times further on the diagonal";
    Release();
}

// The hole's edge is a ramp (from a tenth to nine tenths of what lies beneath showing) at least
// 2 % of the screen width wide, on small and large back buffers alike.
class BrushEdgeOnGpu : public ErasingOnGpu,
                       public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    BrushEdgeOnGpu() { std::tie(width, height) = GetParam(); }
};

TEST_P(BrushEdgeOnGpu, TheHoleEdgeRampsOverAtLeastTwoPercentOfTheScreenWidth) {
    BuildWideSprite();
    StrokeAcross();
    const float ppu = PixelsPerUnit();
    const std::vector<uint8_t> rgba = Grab();
    EXPECT_GT(Revealed(PixelIn(rgba, {0, 0})), 0.95f) << "the middle of the stroke is rubbed clean";
    EXPECT_LT(Revealed(PixelIn(rgba, {0, 0.95f})), 0.05f)
        << "away from the stroke the sprite is whole";
    int ramp = 0;  // pixels of the column above the stroke that are partly rubbed
    for (int i = 0; static_cast<float>(i) < 0.95f * ppu; ++i) {
        const float f = Revealed(PixelIn(rgba, {0, static_cast<float>(i) / ppu}));
        if (f > 0.1f && f < 0.9f) ++ramp;
    }
    EXPECT_GE(static_cast<float>(ramp), 0.02f * static_cast<float>(width))
        << width << "x" << height << ": the edge ramps over " << ramp << " px";
    Release();
}

INSTANTIATE_TEST_SUITE_P(BackBuffers, BrushEdgeOnGpu,
                         ::testing::Values(std::pair{270, 480}, std::pair{540, 960},
                                           std::pair{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace game::erasingtest
