// The texture cache: art in use is decoded once and shared, released art is decoded again,
// prefetched art is decoded on a worker and claimed without decoding, and a broken file fails
// the load that asks for it, naming it, whichever thread decoded it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/asset_database.h"
#include "engine/render/texture_cache.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
const fs::path kGradient = fs::path(RUBOUT_TEST_FIXTURES) / "render" / "gradient.png";

class TextureCacheTest : public ::testing::Test {
  protected:
    // `name`.png in the scratch folder, a copy of the gradient fixture.
    fs::path Art(const std::string& name) {
        fs::path file = dir / (name + ".png");
        fs::copy_file(kGradient, file, fs::copy_options::overwrite_existing);
        return file;
    }
    testsupport::ScratchDir dir{"texture_cache"};
};

TEST_F(TextureCacheTest, ArtInUseIsDecodedOnceAndDecodedAgainOnlyAfterItsRelease) {
    TextureCache cache;
    const fs::path file = Art("cloud");
    auto first = cache.Load(file);
    auto again = cache.Load(dir / "." / "cloud.png");  // the same file by another spelling
    EXPECT_EQ(first, again);
    EXPECT_EQ(cache.GetStats().decodes, 1);
    EXPECT_EQ(cache.GetStats().hits, 1);
    EXPECT_FALSE(first->IsReadable()) << "cached art keeps no processor pixels once uploaded";

    first.reset();
    EXPECT_TRUE(cache.InUse(file)) << "one holder is left";
    again.reset();
    EXPECT_FALSE(cache.InUse(file)) << "the last holder gone, the texture is freed";
    cache.Load(file);
    EXPECT_EQ(cache.GetStats().decodes, 2);
}

TEST_F(TextureCacheTest, PrefetchedArtIsClaimedWithoutDecodingOnTheLoadingThread) {
    TextureCache cache;
    const fs::path a = Art("a"), b = Art("b");
    cache.Prefetch(a);
    cache.Prefetch(b);
    cache.Prefetch(a);  // queued once
    cache.WaitIdle();
    EXPECT_TRUE(cache.IsPrefetched(a));
    EXPECT_GT(cache.UnclaimedBytes(), 0u);
    auto texture = cache.Load(a);
    cache.Load(b);
    const TextureCache::Stats s = cache.GetStats();
    EXPECT_EQ(s.decodes, 2);
    EXPECT_EQ(s.callerDecodes, 0);
    EXPECT_EQ(s.prefetchedHits, 2);
    EXPECT_EQ(cache.UnclaimedBytes(), 0u) << "claimed pixels leave the budget";
    EXPECT_FALSE(cache.IsPrefetched(a));

    auto reference = Texture::LoadPng(kGradient, true);
    ASSERT_EQ(texture->Width(), reference->Width());
    ASSERT_EQ(texture->Height(), reference->Height());
    EXPECT_EQ(texture->CopyOfKeptPixels()->GetPixels32(), reference->GetPixels32());
}

TEST_F(TextureCacheTest, APrefetchKeepsArtInUseAliveUntilTheNextLoadClaimsIt) {
    TextureCache cache;
    const fs::path file = Art("shared");
    auto onScreen = cache.Load(file);
    cache.Prefetch(file);  // the next stage shares it
    onScreen.reset();      // the stage on screen is unloaded
    EXPECT_TRUE(cache.InUse(file));
    cache.Load(file);
    EXPECT_EQ(cache.GetStats().decodes, 1);

    cache.Prefetch(file);
    cache.DropUnclaimed();
    EXPECT_FALSE(cache.InUse(file)) << "dropping lets held art go";
}

TEST_F(TextureCacheTest, UnclaimedPixelsPastTheBudgetAreDroppedOldestFirst) {
    TextureCache cache(1, 1);  // room for one decoded file
    const fs::path a = Art("a"), b = Art("b"), c = Art("c");
    for (const fs::path& f : {a, b, c}) cache.Prefetch(f);
    cache.WaitIdle();
    EXPECT_FALSE(cache.IsPrefetched(a));
    EXPECT_FALSE(cache.IsPrefetched(b));
    EXPECT_TRUE(cache.IsPrefetched(c));
    EXPECT_TRUE(cache.Load(a)) << "dropped art is decoded again when asked for";
    EXPECT_EQ(cache.GetStats().callerDecodes, 1);
}

TEST_F(TextureCacheTest, ABrokenFileFailsTheLoadNamingItAndLeavesNothingBehind) {
    TextureCache cache;
    const fs::path broken = dir.Write("broken.png", "\x89PNG\r\n\x1a\n not really");
    const fs::path missing = dir / "missing.png";
    for (bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch ? "decoded on the worker" : "decoded by the load");
        for (const fs::path& f : {broken, missing}) {
            if (prefetch) {
                cache.Prefetch(f);
                cache.WaitIdle();
            }
            try {
                cache.Load(f);
                ADD_FAILURE() << "loaded " << f;
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(f.filename().string()), std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(cache.IsPrefetched(f));
            EXPECT_FALSE(cache.InUse(f));
        }
    }
    EXPECT_EQ(cache.UnclaimedBytes(), 0u);
}

TEST(TemplatePrefetch, HandsOnTheArtOfATemplateAndOfTheTemplatesItNames) {
    testsupport::ScratchDir dir{"template_prefetch"};
    dir.Write("stages/s.json",
              R"({"name": "S", "components": [{"type": "X", "sprite": "sprite:art/sun"}],
        "children": [{"name": "C", "components": [{"type": "Y", "list": ["texture:art/sky", "prefab:prefabs/p"]}]}]})");
    dir.Write("prefabs/p.json",
              R"({"name": "P", "components": [{"type": "Z", "sprite": "sprite:art/sun2",
        "again": "prefab:stages/s", "gone": "prefab:prefabs/missing"}]})");
    AssetDatabase db(dir.Path());
    std::vector<std::string> heard;
    for (const char* prefix : {"sprite:", "texture:"})
        db.RegisterPrefetch(prefix, [&heard, prefix](AssetDatabase&, const std::string& path) {
            heard.push_back(prefix + path);
        });
    db.PrefetchTemplate("stages/s");
    std::ranges::sort(heard);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"sprite:art/sun", "sprite:art/sun2", "texture:art/sky"}))
        << "each file once; a missing template is left for its load to report";
}

TEST_F(TextureCacheTest, OnTheNullDeviceArtKeepsItsPixelsOffScreenToo) {
    TextureCache cache;
    auto texture = cache.Load(Art("kept"));
    EXPECT_FALSE(texture->ReleaseCopies()) << "the null device has nowhere else to keep them";
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(cache.EndFrame(1, 1), 0);
    EXPECT_FALSE(texture->IsReleased());
    EXPECT_EQ(texture->CopyOfKeptPixels()->GetPixels32(),
              Texture::LoadPng(kGradient, true)->GetPixels32());
}

}  // namespace
}  // namespace engine
