// Textures against their PNG files, a screenshot against a committed reference, templates that
// name sprites, materials, cameras and particle systems, and the animation curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/assets/asset_database.h"
#include "engine/assets/object_template.h"
#include "engine/engine_types.h"
#include "engine/render/animation_curve.h"
#include "engine/render/png.h"
#include "engine/render/render_fields.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(RUBOUT_TEST_FIXTURES) / "render";

// A readable copy of any texture, through a temporary target (what the game's texture
// duplication does).
std::shared_ptr<Texture> DuplicateTexture(Texture& source) {
    auto temp = RenderTexture::GetTemporary(source.Width(), source.Height());
    Graphics::Blit(&source, temp.get());
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture::SetActive(temp.get());
    auto copy = std::make_shared<Texture>(source.Width(), source.Height(), true);
    copy->ReadPixels(
        {0, 0, static_cast<float>(source.Width()), static_cast<float>(source.Height())}, 0, 0);
    copy->Apply();
    RenderTexture::SetActive(previous);
    RenderTexture::ReleaseTemporary(temp);
    return copy;
}

TEST(TextureCopy, ReadableCopyOfATextureEqualsItsPng) {
    RUBOUT_REQUIRE_GPU();
    auto texture = Texture::LoadPng(kFixtures / "gradient.png", false);
    texture->GlTexture();  // on the GPU only from here
    EXPECT_THROW(texture->GetPixels32(), std::logic_error) << "not readable";
    auto copy = DuplicateTexture(*texture);
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadPng(kFixtures / "gradient.png", w, h, png));
    ASSERT_EQ(copy->Width(), w);
    ASSERT_EQ(copy->Height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p =
                &png[(static_cast<size_t>(h - 1 - y) * w + x) * 4];  // PNG rows from the top
            ASSERT_EQ(copy->GetPixel(x, y), (Color32{p[0], p[1], p[2], p[3]}))
                << "pixel " << x << ", " << y;
        }
    std::vector<Color> floats = copy->GetPixels();
    EXPECT_FLOAT_EQ(floats[1].r, 16 / 255.0f) << "float pixels run row by row from the bottom";
    // The pooled target is reused for the same size.
    auto again = RenderTexture::GetTemporary(w, h);
    auto second = RenderTexture::GetTemporary(w, h);
    EXPECT_NE(again, second) << "a target in use is not handed out twice";
    RenderTexture::ReleaseTemporary(again);
    RenderTexture::ReleaseTemporary(second);
}

using Screenshot = render_test::RenderScene;

TEST_F(Screenshot, MatchesTheCommittedReference) {
    mainCamera->backgroundColor = {0.12f, 0.2f, 0.3f, 1};
    auto gradient = Texture::LoadPng(kFixtures / "gradient.png");
    gradient->SetFilter(FilterMode::Point);
    SpriteRenderer* big = AddSprite("Gradient", gradient, {0, 1, 0}, 0);
    big->transform()->SetLocalScale({20, 20, 1});
    auto dot = Texture::LoadPng(kFixtures / "assets" / "art" / "dot.png");
    for (int i = 0; i < 5; ++i)
        AddSprite("Dot", dot, {-2 + i * 1.0f, -2.5f, 0}, 1)->color = {1, 1 - i * 0.2f, 1, 1};
    GameObject* sparks = GameObject::Create("Sparks");
    sparks->transform()->SetLocalPosition({0, -1, 0});
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->main.startSpeed = 2;
    ps->main.startSize = 0.3f;
    ps->main.startColor = {1, 0.5f, 0.2f, 0.8f};
    ps->shape.arc = 90;
    ps->emission.rateOverTime = 0;
    ps->Emit(30);
    world->Run(10);
    const engine::testsupport::ScratchDir dir("render");
    const auto file = dir / "screenshot.png";
    std::string error;
    ASSERT_TRUE(GraphicsDevice::Current()->SaveScreenshot(file.string(), &error)) << error;
    const auto reference = kFixtures / "reference_scene.png";
    if (std::getenv("RUBOUT_UPDATE_REFERENCES"))
        std::filesystem::copy_file(file, reference,
                                   std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint8_t> shot, ref;
    ASSERT_TRUE(ReadPng(file, w, h, shot, &error)) << error;
    ASSERT_TRUE(ReadPng(reference, rw, rh, ref, &error))
        << error << " (RUBOUT_UPDATE_REFERENCES=1 writes it)";
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    // Drivers may round differently: a channel may be off by a few levels, a few edge pixels more.
    size_t off = 0;
    for (size_t i = 0; i < shot.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(shot[i + c] - ref[i + c]));
        if (worst > 4) ++off;
    }
    EXPECT_LE(off, shot.size() / 4 / 500) << off << " pixels differ from " << reference.string();
}

class RenderFields : public ::testing::Test {
  protected:
    void SetUp() override {
        RUBOUT_REQUIRE_GPU();
        RegisterEngineTypes();
        RegisterRenderResources(assets);
    }
    World world;
    AssetDatabase assets{kFixtures / "assets"};
};

TEST_F(RenderFields, TemplateSetsSpriteMaterialCameraAndParticleFields) {
    GameObject* root = assets.LoadTemplate("prefabs/picture")->Instantiate();
    auto* sr = root->transform()->Find("Dot")->gameObject()->GetComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    ASSERT_NE(sr->sprite, nullptr);
    EXPECT_EQ(sr->sprite->texture()->Width(), 32);
    EXPECT_FLOAT_EQ(sr->sprite->pixelsPerUnit(), 100);
    EXPECT_EQ(sr->sortingOrder, 3);
    EXPECT_FLOAT_EQ(sr->color.a, 0.5f);
    ASSERT_NE(sr->material, nullptr);
    EXPECT_EQ(sr->material->Blend(), BlendMode::Max);
    EXPECT_FLOAT_EQ(sr->material->GetFloat(Shader::PropertyToID("_Strength")), 0.5f);
    EXPECT_EQ(sr->material->GetInt(Shader::PropertyToID("_IsHint")), 0);
    auto* cam = root->transform()->Find("Camera")->gameObject()->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->main);
    EXPECT_EQ(Camera::Main(), cam);
    EXPECT_EQ(cam->cullingMask, 1);
    EXPECT_NEAR(cam->backgroundColor.g, 0x30 / 255.0f, 1e-6);
    auto* ps = root->transform()->Find("Sparks")->gameObject()->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->Enabled());
    EXPECT_FLOAT_EQ(ps->main.startSize, 0.3f);
    EXPECT_EQ(ps->main.maxParticles, 50);
    EXPECT_FLOAT_EQ(ps->emission.rateOverDistance, 4);
    EXPECT_TRUE(ps->textureSheetAnimation.enabled);
    EXPECT_EQ(ps->renderer.sortingOrder, 7);
    EXPECT_EQ(assets.LoadResource<Sprite>("art/dot"), sr->sprite) << "sprites are loaded once";
}

// An asset root with art in both sets ("a": 8x4 in the full set, 4x2 in the half-resolution
// one), art in the full set only ("b") and art in the half-resolution set only ("c", 3x2: a
// phone package for small screens carries that set alone).
void WriteArtSets(const testsupport::ScratchDir& root) {
    auto write = [](const std::filesystem::path& file, int w, int h) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(
            WritePng(file, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 200)));
    };
    write(root / "art/a.png", 8, 4);
    write(root / "1x/art/a.png", 4, 2);
    write(root / "art/b.png", 6, 6);
    write(root / "1x/art/c.png", 3, 2);
}

// "c" comes from the half-resolution set whatever the device wants, at the full set's size.
void ExpectHalfResolutionOnlyArt(AssetDatabase& db) {
    auto c = db.LoadResource<Sprite>("art/c");
    EXPECT_EQ(c->texture()->Width(), 3);
    EXPECT_FLOAT_EQ(c->texture()->ArtScale(), 0.5f);
    EXPECT_EQ(c->rect().width, 6);
    EXPECT_EQ(c->rect().height, 4);
}

TEST_F(RenderFields, ASmallBackBufferGetsHalfResolutionArtAtTheFullSetsWorldSize) {
    ASSERT_LT(GraphicsDevice::Current()->BackBuffer().Width(), kFullArtMinWidth);
    testsupport::ScratchDir root("art-sets");
    WriteArtSets(root);
    AssetDatabase db(root.Path());
    RegisterRenderResources(db);
    auto a = db.LoadResource<Sprite>("art/a");
    EXPECT_EQ(a->texture()->Width(), 4);
    EXPECT_FLOAT_EQ(a->texture()->ArtScale(), 0.5f);
    EXPECT_EQ(a->rect().width, 8);
    EXPECT_EQ(a->rect().height, 4);
    EXPECT_FLOAT_EQ(a->LocalExtents().x, 0.04f);
    float uv[4];
    a->Uv(uv);
    EXPECT_FLOAT_EQ(uv[2], 1.0f) << "the rect covers the whole half-resolution texture";
    auto b = db.LoadResource<Sprite>("art/b");
    EXPECT_EQ(b->texture()->Width(), 6)
        << "art missing from the half-resolution set comes from the full one";
    EXPECT_FLOAT_EQ(b->texture()->ArtScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->LocalExtents().x, 0.03f);
    ExpectHalfResolutionOnlyArt(db);
}

TEST(ArtSets, TheNullDeviceLoadsTheFullSetWhereThereIsOne) {
    auto device = GraphicsDevice::CreateNull(540, 960);
    testsupport::ScratchDir root("art-sets");
    WriteArtSets(root);
    AssetDatabase db(root.Path());
    RegisterRenderResources(db);
    auto a = db.LoadResource<Sprite>("art/a");
    EXPECT_EQ(a->texture()->Width(), 8);
    EXPECT_FLOAT_EQ(a->texture()->ArtScale(), 1.0f);
    EXPECT_FLOAT_EQ(a->LocalExtents().x, 0.04f);
    ExpectHalfResolutionOnlyArt(db);
}

// A PNG's size from its header (0 x 0 when the file cannot be read).
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
    auto be32 = [&](int at) {
        return static_cast<int>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                                header[at + 3]);
    };
    return {be32(16), be32(20)};
}

// Sprites take their size from the full set; a half-resolution file of any other size than half
// would draw its art at another size (an SVG whose size in units is odd at zoom 1, say).
TEST(ArtSets, EveryHalfResolutionFileIsHalfTheSizeOfItsFullSetFile) {
    const std::filesystem::path generated = RUBOUT_GENERATED_ASSET_DIR;
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(generated / "1x")) {
        if (e.path().extension() != ".png") continue;
        const auto full = generated / std::filesystem::relative(e.path(), generated / "1x");
        const auto [w1, h1] = PngSize(e.path());
        const auto [w2, h2] = PngSize(full);
        ASSERT_GT(w2, 0) << full << " is missing from the full set";
        EXPECT_EQ(w1 * 2, w2) << e.path();
        EXPECT_EQ(h1 * 2, h2) << e.path();
        ++files;
    }
    EXPECT_GT(files, 0) << "the build wrote no half-resolution art under " << (generated / "1x");
}

TEST_F(RenderFields, FaultsNameTheFileAndField) {
    try {
        assets.LoadTemplate("prefabs/missing_sprite");
        FAIL() << "a missing sprite must fail";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.png"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("sprite"), std::string::npos) << e.what();
    }
    try {
        assets.LoadResource<Material>("bad_blend");
        FAIL() << "an unknown blend must fail";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("bad_blend.json at /blend"), std::string::npos)
            << e.what();
    }
}

TEST(AnimationCurveEvaluation, HermiteTangentsAndWrapModes) {
    AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    AnimationCurve hump({{0, 0, 0, 4}, {1, 0, -4, 0}});  // leaves upwards, comes back down
    AnimationCurve loop = linear, pingPong = linear, preLoop = linear;
    loop.postWrapMode = WrapMode::Loop;
    pingPong.postWrapMode = WrapMode::PingPong;
    preLoop.preWrapMode = WrapMode::Loop;
    AnimationCurve step({{0, 1, 0, std::numeric_limits<float>::infinity()}, {1, 5, 0, 0}});
    const struct {
        const char* what;
        const AnimationCurve& curve;
        float time, value;
    } cases[] = {
        {"linear at start", linear, 0, 0},
        {"linear midway", linear, 1, 2},
        {"linear clamps after", linear, 5, 4},
        {"linear clamps before", linear, -3, 0},
        {"ease midway", ease, 0.5f, 0.5f},
        {"ease slow start", ease, 0.1f, 0.028f},
        {"ease slow end", ease, 0.9f, 0.972f},
        {"tangents shape the hump", hump, 0.5f, 1.0f},
        {"hump ends", hump, 1, 0},
        {"loop wraps", loop, 2.5f, 1},
        {"loop twice", loop, 5, 2},
        {"ping-pong comes back", pingPong, 2.5f, 3},
        {"ping-pong turns again", pingPong, 4.5f, 1},
        {"pre-wrap loop", preLoop, -0.5f, 3},
        {"infinite tangent steps", step, 0.99f, 1},
        {"step lands", step, 1, 5},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-4) << c.what;
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0) << "no keys";
    EXPECT_EQ(AnimationCurve({{2, 7, 0, 0}}).Evaluate(-9), 7) << "one key is a constant";
    AnimationCurve added;
    added.AddKey({1, 1, 0, 0});
    EXPECT_EQ(added.AddKey({0, 3, 0, 0}), 0) << "keys stay sorted by time";
}

}  // namespace
}  // namespace engine
