// Drawing real frames on the offscreen GL context: where sprites land, sorting and batching,
// world/screen conversions, layer masks, and the R8 mask merge by max blending.
#include <gtest/gtest.h>

#include "engine/render/shader.h"
#include "engine/render/text.h"
#include "tests/engine/render/render_test_support.h"

namespace engine {
namespace {

using render_test::kHeight;
using render_test::kWidth;
using render_test::RenderScene;
using render_test::SolidTexture;

using SpriteDrawing = RenderScene;

TEST_F(SpriteDrawing, SpriteLandsOnTheExpectedPixels) {
    // 20x20 pixels at 100 px/unit = 0.2 units; at (1, 2) its centre is pixel (370, 680).
    AddSprite("Red", SolidTexture(20, 20, {255, 0, 0, 255}), {1, 2, 0});
    world->Step();
    const struct {
        int x, y;
        Color32 expected;
    } cases[] = {
        {370, 680, {255, 0, 0, 255}},  // centre
        {361, 671, {255, 0, 0, 255}},  // just inside the lower-left corner (360..379, 670..689)
        {378, 688, {255, 0, 0, 255}},  // just inside the upper-right corner
        {359, 680, {0, 0, 0, 255}},    // left of it
        {380, 680, {0, 0, 0, 255}},    // right of it
        {370, 669, {0, 0, 0, 255}},    // below
        {370, 690, {0, 0, 0, 255}},    // above
        {270, 480, {0, 0, 0, 255}},    // screen centre: background
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackBufferPixel(c.x, c.y), c.expected) << "pixel (" << c.x << ", " << c.y << ")";
}

TEST_F(SpriteDrawing, HigherSortingOrderDrawsOnTopAndColourTints) {
    SpriteRenderer* top =
        AddSprite("Top", SolidTexture(40, 40, {255, 255, 255, 255}), {0, 0, 0}, 5);
    top->color = {0, 1, 0, 1};
    AddSprite("Bottom", SolidTexture(40, 40, {0, 0, 255, 255}), {0.3f, 0, 0}, 1);
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{0, 255, 0, 255}))
        << "overlap shows the higher order";
    EXPECT_EQ(BackBufferPixel(305, 480), (Color32{0, 0, 255, 255}))
        << "the lower one shows beside it";
}

TEST_F(SpriteDrawing, EqualOrderDrawsFartherFirstThenCreationOrder) {
    AddSprite("Near", SolidTexture(40, 40, {255, 0, 0, 255}), {0, 0, -1});
    AddSprite("Far", SolidTexture(40, 40, {0, 0, 255, 255}), {0, 0, 3});
    AddSprite("FirstMade", SolidTexture(40, 40, {0, 255, 0, 255}), {2, 0, 0});
    AddSprite("SecondMade", SolidTexture(40, 40, {255, 255, 0, 255}), {2, 0, 0});
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{255, 0, 0, 255}))
        << "the nearer sprite covers the farther";
    EXPECT_EQ(BackBufferPixel(470, 480), (Color32{255, 255, 0, 255}))
        << "the later-made sprite is on top";
}

TEST_F(SpriteDrawing, SpritesSharingTextureAndMaterialAreOneDraw) {
    auto shared = SolidTexture(8, 8, {255, 255, 255, 255});
    for (int i = 0; i < 50; ++i) AddSprite("S", shared, {-2 + 0.08f * i, 0, 0});
    world->Step();
    EXPECT_EQ(renderer->LastDrawCalls(), 1) << "50 sprites of one texture, one material";
    EXPECT_EQ(renderer->LastQuads(), 50);

    // A different texture between them in sorting order splits the batch.
    AddSprite("Other", SolidTexture(8, 8, {1, 2, 3, 255}), {0, 1, 0}, 1);
    AddSprite("After", shared, {0, 2, 0}, 2);
    // Frames drawn whole (a partial frame leaves out the draws outside the box it redraws).
    Graphics::ClearTarget(nullptr, {0, 0, 0, 1});
    world->Step();
    EXPECT_EQ(renderer->LastDrawCalls(), 3);
    // A renderer with its own material instance is drawn on its own.
    world->Scenes().ActiveScene();
    SpriteRenderer* own = AddSprite("Own", shared, {0, -1, 0}, 2);
    own->SetMaterial(Graphics::DefaultSpriteMaterial());
    Graphics::ClearTarget(nullptr, {0, 0, 0, 1});
    world->Step();
    EXPECT_EQ(renderer->LastDrawCalls(), 4);
}

// The back buffer keeps the last frame: a frame draws again only the box where its draw list
// differs from the last one's, and nothing when it is the same. Each partial frame must match
// the picture a whole redraw gives (made whole by drawing over the back buffer behind the
// renderer's back, which it must notice).
class BackBufferDamage : public RenderScene {
  protected:
    std::vector<uint8_t> Picture() {
        std::vector<uint8_t> rgba;
        GraphicsDevice::Current()->ReadBackBuffer(rgba);
        return rgba;
    }
    // The picture of the same frame drawn whole.
    std::vector<uint8_t> WholeRedraw() {
        Graphics::ClearTarget(nullptr, {1, 0, 1, 1});
        world->Step();
        EXPECT_EQ(renderer->LastRedrawn(), (PixelBox{0, 0, kWidth, kHeight}))
            << "a back buffer drawn by someone else is drawn whole";
        return Picture();
    }
    static bool Inside(const PixelBox& inner, const PixelBox& outer) {
        return outer.Union(inner) == outer;
    }
};

TEST_F(BackBufferDamage, AMovedSpriteRedrawsItsOldAndNewPlaceOnly) {
    AddSprite("Still", SolidTexture(100, 100, {0, 0, 255, 255}), {-1, 2, 0});
    SpriteRenderer* moving = AddSprite("Moving", SolidTexture(20, 20, {255, 0, 0, 255}), {0, 0, 0});
    auto text = SolidTexture(10, 10, {0, 255, 0, 255});
    SpriteRenderer* retinted = AddSprite("Retinted", text, {1, -2, 0});
    world->Step();
    moving->transform()->SetLocalPosition({0.5f, 0, 0});  // pixels 260..280 -> 310..330
    world->Step();
    const PixelBox redrawn = renderer->LastRedrawn();
    EXPECT_TRUE(Inside(PixelBox{260, 470, 330, 490}, redrawn)) << "old and new place";
    EXPECT_TRUE(Inside(redrawn, PixelBox{255, 465, 335, 495})) << "and no more";
    EXPECT_EQ(renderer->LastDrawCalls(), 1) << "the draws outside the box are left out";
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{0, 0, 0, 255})) << "the old place is background";
    EXPECT_EQ(Picture(), WholeRedraw());

    // New texels in a sprite's texture redraw it.
    text->SetPixels32(std::vector<Color32>(100, Color32{255, 255, 0, 255}));
    world->Step();
    EXPECT_EQ(BackBufferPixel(370, 280), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(Picture(), WholeRedraw());
    (void)retinted;
}

TEST_F(BackBufferDamage, AFrameWithNothingChangedDrawsNothingAndKeepsThePicture) {
    AddSprite("A", SolidTexture(40, 40, {200, 100, 50, 255}), {0, 0, 0});
    world->Step();
    const std::vector<uint8_t> first = Picture();
    world->Step();
    EXPECT_EQ(renderer->LastDrawCalls(), 0);
    EXPECT_TRUE(renderer->LastRedrawn().Empty());
    EXPECT_EQ(Picture(), first);
    // Text (glyphs from the atlas, uploaded as they are drawn in) is just as still: the atlas
    // page's content version must name its upload, not stay "about to change".
    renderer->AddOverlay([] {
        TextRenderer::Draw("Level 1", *Font::Find("Noto Sans"), 40, {1, 1, 1, 1}, nullptr,
                           Rect{20, 40, 300, 80}, TextAlign::Center);
    });
    world->Step();
    const std::vector<uint8_t> withText = Picture();
    world->Step();
    EXPECT_EQ(renderer->LastDrawCalls(), 0) << "the same text the next frame draws nothing";
    EXPECT_TRUE(renderer->LastRedrawn().Empty());
    EXPECT_EQ(Picture(), withText);
    // A lost GL context: the next frame is drawn whole on the new one.
    GraphicsDevice::Current()->LoseContext();
    world->Step();
    EXPECT_EQ(renderer->LastRedrawn(), (PixelBox{0, 0, kWidth, kHeight}));
    EXPECT_EQ(Picture(), withText);
}

// A mask sampled at mix(_MinPos, _MaxPos, texcoord) (the erasing material): a change to a box of
// the mask redraws only where the box shows on the sprite.
TEST_F(BackBufferDamage, AMaskChangeRedrawsWhereItShowsOnly) {
    auto mask = RenderTexture::Create(kWidth, kHeight, RenderTextureFormat::R8);
    mask->Create();
    SpriteRenderer* sr = AddSprite("Erasable", SolidTexture(200, 200, {255, 255, 255, 255}), {});
    auto erasing = std::make_shared<Material>(Shader::Find("erasing"), "Erasing");
    const int maskId = Shader::PropertyToID("_MaskTex"), minId = Shader::PropertyToID("_MinPos"),
              maxId = Shader::PropertyToID("_MaxPos");
    erasing->SetTexture(maskId, mask);
    erasing->SetColor("_Color", {1, 1, 1, 1});
    erasing->SetFloat("_AnimatedAlpha", 1);
    erasing->SetSampledAt(maskId, minId, maxId);
    // The sprite covers pixels 170..370 x 380..580.
    erasing->SetVector(minId, {170.0f / kWidth, 380.0f / kHeight, 0, 0});
    erasing->SetVector(maxId, {370.0f / kWidth, 580.0f / kHeight, 0, 0});
    sr->SetSharedMaterial(erasing);
    world->Step();
    ASSERT_EQ(BackBufferPixel(260, 460), (Color32{255, 255, 255, 255}));

    auto copy = std::make_shared<Material>(Shader::Find("sprite"), "Copy");
    copy->SetBlend(BlendMode::None);
    Graphics::Blit(&GraphicsDevice::Current()->WhiteTexture(), mask.get(), copy.get(),
                   PixelBox{250, 450, 270, 470});
    world->Step();
    const PixelBox redrawn = renderer->LastRedrawn();
    EXPECT_TRUE(Inside(PixelBox{250, 450, 270, 470}, redrawn)) << "the marked box";
    EXPECT_TRUE(Inside(redrawn, PixelBox{245, 445, 275, 475})) << "not the whole sprite";
    EXPECT_EQ(BackBufferPixel(260, 460), (Color32{0, 0, 0, 255})) << "rubbed through";
    EXPECT_EQ(BackBufferPixel(240, 460), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(Picture(), WholeRedraw());
}

// A camera drawing into a target of its own after the main camera (as the erasing camera stamps
// the kept marks) draws after the back buffer's draws: the back buffer shows what the target held
// before, the camera's change from the next frame on, and the frames stay partial.
TEST_F(BackBufferDamage, ACameraWithItsOwnTargetAfterTheMainOneShowsInTheNextFrame) {
    auto target = RenderTexture::Create(40, 40);
    AddSprite("Shows the target", target, {});
    GameObject* go = GameObject::Create("Late Camera");
    go->transform()->SetLocalPosition({0, 0, -10});
    auto* late = go->AddComponent<Camera>();
    late->targetTexture = target;
    late->depth = mainCamera->depth + 1;
    late->cullingMask = 0;  // only its clear
    late->backgroundColor = {1, 0, 0, 1};
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{0, 0, 0, 255})) << "the new target is clear";
    late->backgroundColor = {0, 1, 0, 1};
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{255, 0, 0, 255})) << "the last frame's clear";
    EXPECT_TRUE(Inside(renderer->LastRedrawn(), PixelBox{240, 450, 300, 510}))
        << "only the sprite is drawn again";
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{0, 255, 0, 255}));
}

TEST_F(SpriteDrawing, InstanceMaterialIsMadeOnceAndLeavesTheSharedOneAlone) {
    SpriteRenderer* b = AddSprite("B", SolidTexture(4, 4, {255, 255, 255, 255}), {});
    SpriteRenderer* a = AddSprite("A", SolidTexture(4, 4, {255, 255, 255, 255}), {});  // on top
    auto shared = std::make_shared<Material>(Shader::Find("sprite"), "Shared");
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    Material* instance = a->Material();
    EXPECT_NE(instance, shared.get());
    EXPECT_EQ(a->Material(), instance) << "the instance is kept";
    instance->SetColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(shared->GetColor(Shader::PropertyToID("_Color")), (Color{0, 0, 0, 0}))
        << "shared unchanged";
    EXPECT_EQ(b->SharedMaterial(), shared);
    world->Step();
    EXPECT_EQ(BackBufferPixel(270, 480), (Color32{255, 0, 0, 255}))
        << "A's instance tints red over B";
}

TEST_F(SpriteDrawing, BoundsAndVisibility) {
    SpriteRenderer* sr = AddSprite("S", SolidTexture(100, 50, {255, 255, 255, 255}), {1, 2, 0});
    sr->transform()->SetLocalScale({2, 3, 1});
    Bounds b = sr->Bounds();
    EXPECT_FLOAT_EQ(b.center.x, 1);
    EXPECT_FLOAT_EQ(b.center.y, 2);
    EXPECT_FLOAT_EQ(b.extents.x, 1.0f) << "100 px / 100 ppu / 2 * scale 2";
    EXPECT_FLOAT_EQ(b.extents.y, 0.75f);
    EXPECT_TRUE(sr->IsVisible());
    sr->transform()->SetLocalPosition({50, 0, 0});
    EXPECT_FALSE(sr->IsVisible()) << "outside every camera's view";
    sr->transform()->SetLocalPosition({0, 0, 0});
    sr->gameObject()->SetLayer(5);
    mainCamera->cullingMask = ~(1 << 5);
    EXPECT_FALSE(sr->IsVisible()) << "on a layer no camera draws";
    mainCamera->cullingMask = -1;
    sr->SetEnabled(false);
    EXPECT_FALSE(sr->IsVisible()) << "disabled";
}

using CameraPoints = RenderScene;

TEST_F(CameraPoints, WorldToScreenAndBackRoundTrip) {
    mainCamera->transform()->SetLocalPosition({3, -2, -10});
    EXPECT_EQ(mainCamera->PixelWidth(), kWidth);
    EXPECT_EQ(mainCamera->PixelHeight(), kHeight);
    EXPECT_FLOAT_EQ(mainCamera->Aspect(), 540.0f / 960.0f);
    const struct {
        Vector3 world, screen;
    } cases[] = {
        {{3, -2, 0}, {270, 480, 10}},                // the camera's centre
        {{3 - 2.7f, -2 - 4.8f, 0}, {0, 0, 10}},      // lower-left corner
        {{3 + 2.7f, -2 + 4.8f, 5}, {540, 960, 15}},  // upper-right corner, deeper
        {{4, -1.5f, 0}, {370, 530, 10}},
    };
    for (const auto& c : cases) {
        Vector3 s = mainCamera->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3) << "x of " << c.world.x;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3) << "y of " << c.world.y;
        EXPECT_NEAR(s.z, c.screen.z, 1e-4);
        Vector3 w = mainCamera->ScreenToWorldPoint(s);
        EXPECT_NEAR(w.x, c.world.x, 1e-4);
        EXPECT_NEAR(w.y, c.world.y, 1e-4);
        EXPECT_NEAR(w.z, c.world.z, 1e-4);
    }
    // A camera drawing into a target uses the target's pixels.
    mainCamera->targetTexture = RenderTexture::Create(100, 200, RenderTextureFormat::R8);
    EXPECT_EQ(mainCamera->PixelWidth(), 100);
    Vector3 s = mainCamera->WorldToScreenPoint({3, -2, 0});
    EXPECT_NEAR(s.x, 50, 1e-3);
    EXPECT_NEAR(s.y, 100, 1e-3);
    EXPECT_EQ(Camera::Main(), mainCamera);
}

// The erasing set-up: a camera that sees only particles on its own layer draws into an R8
// target; before the cameras of each frame the target is max-merged into an accumulated R8
// target, which keeps every mark ever drawn.
class MaskMerge : public RenderScene {
  protected:
    static constexpr int kMaskLayer = 8;
    void SetUp() override {
        RenderScene::SetUp();
        if (IsSkipped()) return;
        cameraTarget = RenderTexture::Create(kWidth, kHeight, RenderTextureFormat::R8);
        accumulated = RenderTexture::Create(kWidth, kHeight, RenderTextureFormat::R8);
        mainCamera->cullingMask = ~(1 << kMaskLayer);

        GameObject* camObject = GameObject::Create("Erasing Camera");
        camObject->transform()->SetLocalPosition({0, 0, -10});
        erasingCamera = camObject->AddComponent<Camera>();
        erasingCamera->orthographicSize = 4.8f;
        erasingCamera->cullingMask = 1 << kMaskLayer;
        erasingCamera->backgroundColor = {0, 0, 0, 0};
        erasingCamera->targetTexture = cameraTarget;
        erasingCamera->depth = -1;

        GameObject* brush = GameObject::Create("Brush");
        brush->SetLayer(kMaskLayer);
        emitter = brush->AddComponent<ParticleSystem>();
        emitter->main.startSpeed = 0;
        emitter->main.startSize = 0.4f;  // 40 px
        emitter->main.startLifetime = 10;
        emitter->main.startColor = {1, 0, 0, 1};
        emitter->emission.rateOverTime = 0;
        emitter->emission.rateOverDistance = 0;

        copy = std::make_shared<Material>(Shader::Find("sprite"), "Copy");
        copy->SetBlend(BlendMode::Max);
        renderer->AddBeforeCameras(
            [this] { Graphics::Blit(cameraTarget.get(), accumulated.get(), copy.get()); });
    }

    // Red of the target at the world point.
    int MaskAt(const std::shared_ptr<Texture>& t, Vector3 world) {
        Vector3 s = mainCamera->WorldToScreenPoint(world);
        return t->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)).r;
    }

    std::shared_ptr<RenderTexture> cameraTarget, accumulated;
    std::shared_ptr<Material> copy;
    Camera* erasingCamera = nullptr;
    ParticleSystem* emitter = nullptr;
};

TEST_F(MaskMerge, AccumulatedTargetKeepsEveryMarkAcrossFrames) {
    const Vector3 stops[] = {{-1, 1, 0}, {1, 0, 0}, {0, -2, 0}};
    for (const Vector3& at : stops) {
        emitter->Clear();
        emitter->transform()->SetLocalPosition(at);
        emitter->Emit(1);
        world->Step();
    }
    world->Step();  // the last mark reaches the accumulated target on the next frame's merge
    auto camera = ReadTarget(cameraTarget.get());
    auto merged = ReadTarget(accumulated.get());
    EXPECT_EQ(MaskAt(camera, stops[0]), 0) << "the camera target holds only the latest particles";
    EXPECT_EQ(MaskAt(camera, stops[2]), 255);
    for (const Vector3& at : stops)
        EXPECT_EQ(MaskAt(merged, at), 255) << "mark at " << at.x << ", " << at.y;
    EXPECT_EQ(MaskAt(merged, {2, 3, 0}), 0) << "untouched places stay unmarked";
    EXPECT_EQ(merged->GetPixel(0, 0).g, 0) << "a single-channel target reads back as red only";
}

TEST_F(MaskMerge, BlitOfATargetIntoItselfNeverSamplesIt) {
    emitter->transform()->SetLocalPosition({0, 0, 0});
    emitter->Emit(1);
    world->Step();
    world->Step();
    ASSERT_EQ(MaskAt(ReadTarget(accumulated.get()), {0, 0, 0}), 255);
    // Max-merging the accumulated target into itself reads it as black: nothing changes.
    Graphics::Blit(accumulated.get(), accumulated.get(), copy.get());
    EXPECT_EQ(MaskAt(ReadTarget(accumulated.get()), {0, 0, 0}), 255);
    // A plain copy of a target into itself (no blending) therefore clears it, as a black pass.
    auto black = std::make_shared<Material>(Shader::Find("sprite"), "Black");
    black->SetBlend(BlendMode::None);
    black->SetColor("_Color", {0, 0, 0, 0});
    Graphics::Blit(accumulated.get(), accumulated.get(), black.get());
    EXPECT_EQ(MaskAt(ReadTarget(accumulated.get()), {0, 0, 0}), 0);
    EXPECT_EQ(RenderTexture::Active(), accumulated.get()) << "a blit leaves its target active";
}

// A blit limited to a box changes only the box: the merge of a stroke frame touches no more of
// the accumulated target than the brush's box, and an empty box draws nothing.
TEST_F(MaskMerge, ABlitOfABoxChangesOnlyTheBox) {
    Graphics::ClearTarget(cameraTarget.get(), {1, 1, 1, 1});  // marks everywhere
    Graphics::ClearTarget(accumulated.get(), {0, 0, 0, 0});
    GraphicsDevice& device = *GraphicsDevice::Current();
    const int draws = device.DrawCalls();
    Graphics::Blit(cameraTarget.get(), accumulated.get(), copy.get(), PixelBox{});
    EXPECT_EQ(device.DrawCalls(), draws) << "an empty box draws nothing";
    const PixelBox box{100, 200, 140, 260};
    Graphics::Blit(cameraTarget.get(), accumulated.get(), copy.get(), box);
    auto merged = ReadTarget(accumulated.get());
    struct Case {
        int x, y;
        int mark;
    };
    for (Case c : {Case{100, 200, 255}, Case{139, 259, 255}, Case{120, 230, 255}, Case{99, 230, 0},
                   Case{140, 230, 0}, Case{120, 199, 0}, Case{120, 260, 0}, Case{0, 0, 0},
                   Case{kWidth - 1, kHeight - 1, 0}})
        EXPECT_EQ(merged->GetPixel(c.x, c.y).r, c.mark) << "pixel " << c.x << ", " << c.y;
    EXPECT_EQ(accumulated->Drawn(), box) << "the target knows what was drawn into it";
}

// A camera's own target remembers what the camera drew: a frame with nothing to draw clears the
// last brush's box (the target reads clear everywhere again), and one with a new background
// colour clears all of it even with nothing to draw.
TEST_F(MaskMerge, ACameraWithNothingToDrawLeavesItsTargetClearAndHonoursANewColour) {
    emitter->transform()->SetLocalPosition({1, 1, 0});
    emitter->Emit(1);
    world->Step();
    ASSERT_EQ(MaskAt(ReadTarget(cameraTarget.get()), {1, 1, 0}), 255);
    EXPECT_FALSE(cameraTarget->Drawn().Empty());
    EXPECT_LT(cameraTarget->Drawn().Width(), kWidth / 4)
        << "a box around the particle, not the target";
    emitter->Clear();
    world->Step();
    auto camera = ReadTarget(cameraTarget.get());
    int most = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) most = std::max<int>(most, camera->GetPixel(x, y).r);
    EXPECT_EQ(most, 0) << "the particle's box was cleared";
    EXPECT_TRUE(cameraTarget->Drawn().Empty());
    world->Step();  // nothing to draw, nothing to clear
    EXPECT_EQ(MaskAt(ReadTarget(cameraTarget.get()), {1, 1, 0}), 0);
    erasingCamera->backgroundColor = {0.5f, 0, 0, 0};
    world->Step();
    EXPECT_NEAR(MaskAt(ReadTarget(cameraTarget.get()), {-2, 3, 0}), 128, 1)
        << "cleared to the new colour";
}

TEST_F(MaskMerge, MaskedCameraDrawsParticlesOnlyAndTheMainCameraNone) {
    AddSprite("Picture", SolidTexture(100, 100, {255, 255, 255, 255}), {1, 1, 0});
    emitter->transform()->SetLocalPosition({-1, -1, 0});
    emitter->Emit(1);
    world->Step();
    auto camera = ReadTarget(cameraTarget.get());
    EXPECT_EQ(MaskAt(camera, {-1, -1, 0}), 255) << "the particle is in the camera target";
    EXPECT_EQ(MaskAt(camera, {1, 1, 0}), 0) << "the sprite is not";
    Vector3 p = mainCamera->WorldToScreenPoint({-1, -1, 0});
    Vector3 q = mainCamera->WorldToScreenPoint({1, 1, 0});
    EXPECT_EQ(BackBufferPixel(static_cast<int>(p.x), static_cast<int>(p.y)),
              (Color32{0, 0, 0, 255}))
        << "the main camera does not draw the mask layer";
    EXPECT_EQ(BackBufferPixel(static_cast<int>(q.x), static_cast<int>(q.y)),
              (Color32{255, 255, 255, 255}));
}

// A target destroyed while bound (a test's fixture, a screen's own target) must not leave the
// device pointing at it: the next clear or bind used to read the freed target.
TEST_F(MaskMerge, ATargetDestroyedWhileBoundLeavesTheBackBufferBound) {
    GraphicsDevice& device = *GraphicsDevice::Current();
    {
        auto gone = RenderTexture::Create(8, 8);
        device.BindTarget(gone.get());
    }
    EXPECT_EQ(device.BoundTarget(), &device.BackBuffer());
    Graphics::ClearTarget(nullptr, Color{1, 0, 0, 1});
    EXPECT_EQ(BackBufferPixel(0, 0), (Color32{255, 0, 0, 255}));
}

TEST(NullDevice, DrawsNothingAndReadsBackTheClearColour) {
    auto device = GraphicsDevice::CreateNull(64, 32);
    ASSERT_FALSE(GraphicsDevice::HasGpu());
    {
        World world;
        SceneRenderer renderer(world);
        GameObject* cam = GameObject::Create("Camera");
        auto* camera = cam->AddComponent<Camera>();
        camera->backgroundColor = {0, 1, 0, 1};
        GameObject* s = GameObject::Create("Sprite");
        s->AddComponent<SpriteRenderer>()->sprite =
            Sprite::Create(render_test::SolidTexture(4, 4, {255, 0, 0, 255}));
        world.Step();
        std::vector<uint8_t> rgba;
        device->ReadBackBuffer(rgba);
        ASSERT_EQ(rgba.size(), 64u * 32 * 4);
        EXPECT_EQ(rgba[0], 0);
        EXPECT_EQ(rgba[1], 255);
        EXPECT_EQ(rgba[rgba.size() - 3], 255);
        EXPECT_EQ(renderer.LastDrawCalls(), 0);
        auto unreadable = render_test::SolidTexture(2, 2, {9, 8, 7, 6});
        auto t = std::make_shared<Texture>(2, 2, false);
        EXPECT_THROW(t->GetPixels32(), std::logic_error);
        EXPECT_EQ(unreadable->GetPixel(1, 1), (Color32{9, 8, 7, 6}))
            << "pixels stay on the processor";
    }
    device.reset();
}

}  // namespace
}  // namespace engine
