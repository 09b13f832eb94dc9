// Art off screen on a GPU: a texture gives its GPU copy and pixels up, is read again from its file
// when drawn (from a prefetch's pixels when there are some), tells once and clearly when its file
// went bad meanwhile, and the texture cache's frame sweep releases only what its rules say.
// Prefetched art goes to the GPU ahead of its load, within the cache's budget; art nobody holds
// is forgotten.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_cache.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
const fs::path kResidencyFixtures = fs::path(RUBOUT_TEST_FIXTURES) / "render";

// What the GPU holds of `source`, read back through a temporary target.
std::vector<Color32> GpuPixels(Texture& source) {
    auto temp = RenderTexture::GetTemporary(source.Width(), source.Height());
    Graphics::Blit(&source, temp.get());
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture::SetActive(temp.get());
    Texture copy(source.Width(), source.Height(), true);
    copy.ReadPixels({0, 0, static_cast<float>(source.Width()), static_cast<float>(source.Height())},
                    0, 0);
    RenderTexture::SetActive(previous);
    RenderTexture::ReleaseTemporary(temp);
    return copy.GetPixels32();
}

class TextureResidency : public ::testing::Test {
  protected:
    void SetUp() override { RUBOUT_REQUIRE_GPU(); }
    // `name`.png in the scratch folder, a copy of the fixture `fixture`.
    fs::path Art(const std::string& name, const char* fixture = "gradient.png") {
        fs::path file = dir / (name + ".png");
        fs::copy_file(kResidencyFixtures / fixture, file, fs::copy_options::overwrite_existing);
        return file;
    }
    testsupport::ScratchDir dir{"texture_residency"};
};

TEST_F(TextureResidency, ReleasedArtIsReadAgainFromItsFileWhenDrawn) {
    const fs::path file = Art("cloud");
    auto texture = TextureCache::Instance().Load(file);
    const std::vector<Color32> expected = Texture::LoadPng(file, true)->GetPixels32();
    ASSERT_NE(texture->GlTexture(), 0u);
    const uint64_t before = texture->ContentVersion();

    ASSERT_TRUE(texture->ReleaseCopies());
    EXPECT_TRUE(texture->IsReleased());
    EXPECT_EQ(texture->ContentVersion(), 0u) << "no GPU copy names these texels any more";
    EXPECT_FALSE(texture->ReleaseCopies()) << "holds nothing to give up";

    ASSERT_NE(texture->GlTexture(), 0u);
    EXPECT_FALSE(texture->IsReleased());
    EXPECT_NE(texture->ContentVersion(), before) << "a draw that sampled the old copy redraws";
    EXPECT_EQ(GpuPixels(*texture), expected);
    EXPECT_TRUE(texture->ReleaseCopies()) << "read again, it can go again";
}

TEST_F(TextureResidency, WhatCannotBeReadAgainKeepsItsCopies) {
    const fs::path file = Art("kept");
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Texture>()> make;
    };
    const Case cases[] = {
        {"readable", [&] { return Texture::LoadPng(file, true); }},
        {"made at run time", [] { return std::make_shared<Texture>(4, 4, false); }},
        {"changed at run time",
         [&] {
             auto t = Texture::LoadPng(file);
             t->SetPixel(0, 0, {255, 0, 0, 255});
             return t;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Texture> t = c.make();
        t->GlTexture();
        const std::vector<Color32> drawn = GpuPixels(*t);
        EXPECT_FALSE(t->ReleaseCopies());
        EXPECT_FALSE(t->IsReleased());
        EXPECT_EQ(GpuPixels(*t), drawn);
    }
}

TEST_F(TextureResidency, AFileThatWentBadIsNamedOnceAndTheTextureDrawsTransparent) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* told;  // in the error besides the file's name
    };
    const Case cases[] = {
        {"gone", [](const fs::path& f) { fs::remove(f); }, ""},
        {"not a PNG any more", [](const fs::path& f) { std::ofstream(f) << "not a png"; }, ""},
        {"another size",
         [](const fs::path& f) {
             fs::copy_file(kResidencyFixtures / "reference_scene.png", f,
                           fs::copy_options::overwrite_existing);
         },
         "changed size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Art(std::string("spoilt_") + std::to_string(&c - cases));
        auto texture = TextureCache::Instance().Load(file);
        texture->GlTexture();
        ASSERT_TRUE(texture->ReleaseCopies());
        c.spoil(file);
        try {
            texture->GlTexture();
            ADD_FAILURE() << "drew a texture whose file went bad";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.told), std::string::npos) << e.what();
        }
        const long before = TextureCache::Instance().GetStats().decodedAgain;
        unsigned name = 0;
        EXPECT_NO_THROW(name = texture->GlTexture()) << "told once, not at every frame";
        EXPECT_NE(name, 0u);
        EXPECT_EQ(TextureCache::Instance().GetStats().decodedAgain, before) << "not read again";
        EXPECT_EQ(GpuPixels(*texture),
                  std::vector<Color32>(static_cast<size_t>(texture->Width()) * texture->Height()))
            << "drawn transparent";
        EXPECT_FALSE(texture->ReleaseCopies()) << "its file no longer holds its pixels";
    }
}

TEST_F(TextureResidency, APrefetchDecodesReleasedArtOnAWorkerAheadOfItsDraw) {
    TextureCache& cache = TextureCache::Instance();
    const fs::path file = Art("panel");
    auto texture = cache.Load(file);
    cache.Prefetch(*texture);  // holds its pixels still: nothing to do
    EXPECT_FALSE(cache.IsPrefetched(file));
    texture->GlTexture();
    ASSERT_TRUE(texture->ReleaseCopies());

    cache.Prefetch(*texture);
    cache.Prefetch(*texture);  // queued once
    cache.WaitIdle();
    EXPECT_TRUE(cache.IsPrefetched(file));
    const TextureCache::Stats before = cache.GetStats();
    texture->GlTexture();
    const TextureCache::Stats after = cache.GetStats();
    EXPECT_EQ(after.decodes - before.decodes, 0) << "decoded once, by the worker";
    EXPECT_EQ(after.callerDecodes, before.callerDecodes);
    EXPECT_EQ(after.prefetchedHits - before.prefetchedHits, 1);
    EXPECT_FALSE(cache.IsPrefetched(file));
    EXPECT_EQ(cache.UnclaimedBytes(), 0u) << "claimed pixels leave the budget";
    EXPECT_EQ(GpuPixels(*texture), Texture::LoadPng(file, true)->GetPixels32());
}

// What the win's frames do with the next stage's art: the decoded files go to the GPU a budget a
// frame; the load takes each as it is (no decoding, no upload), and until its first draw it keeps
// only the alpha the progress grids sample.
TEST_F(TextureResidency, DecodedArtGoesUpAheadABudgetAFrameAndTheLoadTakesItAsItIs) {
    TextureCache cache;
    const fs::path files[] = {Art("ahead_a"), Art("ahead_b"), Art("ahead_c")};
    for (const fs::path& file : files) cache.Prefetch(file);
    cache.WaitIdle();
    const size_t bytes = cache.UnclaimedBytes();
    ASSERT_GT(bytes, 0u);
    EXPECT_EQ(cache.UploadAhead(1), 1) << "one file a frame at the least";
    EXPECT_EQ(cache.UploadAhead(), 2) << "the rest, within the budget";
    EXPECT_EQ(cache.UploadAhead(), 0) << "nothing is left to upload";
    EXPECT_EQ(cache.UnclaimedBytes(), bytes) << "counted against the budget until claimed";
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(cache.EndFrame(1, 1), 0) << "held for the load";

    const std::vector<Color32> expected = Texture::LoadPng(files[0], true)->GetPixels32();
    auto texture = cache.Load(files[0]);
    const TextureCache::Stats stats = cache.GetStats();
    EXPECT_EQ(stats.decodes, 3);
    EXPECT_EQ(stats.callerDecodes, 0);
    EXPECT_EQ(stats.prefetchedHits, 1);
    EXPECT_EQ(stats.uploadedAhead, 3);
    EXPECT_EQ(cache.UnclaimedBytes(), bytes / 3 * 2) << "claimed art leaves the budget";
    EXPECT_FALSE(cache.IsPrefetched(files[0]));
    std::vector<uint8_t> alpha(expected.size());
    std::ranges::transform(expected, alpha.begin(), [](Color32 c) { return c.a; });
    EXPECT_EQ(texture->KeptAlpha(), alpha);
    const uint64_t uploaded = texture->ContentVersion();
    EXPECT_NE(uploaded, 0u) << "already on the GPU";
    ASSERT_NE(texture->GlTexture(), 0u);
    EXPECT_EQ(texture->ContentVersion(), uploaded) << "drawn without another upload";
    EXPECT_TRUE(texture->KeptAlpha().empty()) << "the alpha goes at the first draw";
    EXPECT_EQ(GpuPixels(*texture), expected);
}

// Uploaded ahead or not, what nobody claims stays within the budget: past it the oldest texture
// goes, and a load of it decodes the file again.
TEST_F(TextureResidency, ArtUploadedAheadIsDroppedOldestFirstPastTheBudget) {
    const fs::path first = Art("first"), second = Art("second");
    const size_t oneFile = size_t{16} * 12 * sizeof(Color32);
    TextureCache cache(1, oneFile + oneFile / 2);
    cache.Prefetch(first);
    cache.WaitIdle();
    ASSERT_EQ(cache.UploadAhead(), 1);
    cache.Prefetch(second);
    cache.WaitIdle();
    EXPECT_FALSE(cache.IsPrefetched(first));
    EXPECT_TRUE(cache.IsPrefetched(second));
    EXPECT_FALSE(cache.InUse(first)) << "the texture uploaded ahead is gone with it";
    EXPECT_EQ(cache.UnclaimedBytes(), oneFile);
    auto texture = cache.Load(first);
    EXPECT_EQ(cache.GetStats().callerDecodes, 1);
    EXPECT_EQ(GpuPixels(*texture), Texture::LoadPng(first, true)->GetPixels32());
}

TEST_F(TextureResidency, TheFrameSweepReleasesUndrawnAndIdleArtOnly) {
    TextureCache cache;
    constexpr long kUndrawn = 3, kIdle = 6;
    auto neverDrawn = cache.Load(Art("never_drawn"));
    auto onScreen = cache.Load(Art("on_screen"));
    auto left = cache.Load(Art("left"));
    auto keep = cache.Load(Art("kept_resident"));
    keep->SetKeepResident(true);
    auto shared = cache.Load(Art("shared"));
    cache.Prefetch(Art("shared"));  // the next stage's too: held until that stage claims it
    left->GlTexture();
    // Frame by frame: the frame each one is to be released in (0: never).
    const std::pair<Texture*, long> expected[] = {{neverDrawn.get(), kUndrawn},
                                                  {onScreen.get(), 0},
                                                  {left.get(), kIdle},
                                                  {keep.get(), 0},
                                                  {shared.get(), 0}};
    for (long frame = 1; frame <= 2 * kIdle; ++frame) {
        onScreen->GlTexture();
        cache.EndFrame(kUndrawn, kIdle);
        for (const auto& [texture, at] : expected)
            EXPECT_EQ(texture->IsReleased(), at != 0 && frame >= at)
                << texture->Name() << " in frame " << frame;
    }
    EXPECT_EQ(cache.GetStats().released, 2);

    // Art nobody holds any more is forgotten by the next sweep; loaded again, it is read anew.
    ASSERT_EQ(cache.KnownFiles(), 5u);
    neverDrawn.reset();
    left.reset();
    cache.EndFrame(kUndrawn, kIdle);
    EXPECT_EQ(cache.KnownFiles(), 3u);
    const long decodes = cache.GetStats().decodes;
    left = cache.Load(Art("left"));
    EXPECT_EQ(cache.GetStats().decodes, decodes + 1);
    EXPECT_EQ(GpuPixels(*left), Texture::LoadPng(Art("left"), true)->GetPixels32());
}

}  // namespace
}  // namespace engine
