// The addressable loader: loads complete on a later frame than the one that starts them, hold
// one reference each until released, and fail cleanly for unknown keys and broken templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/addressables.h"
#include "engine/core/log.h"
#include "engine/engine_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

class AddressablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "stages");
        Write("addressables.json",
              R"({"folders": ["stages"], "keys": {"Assets/Anchor.prefab": "stages/one"}})");
        Write("stages/one.json", R"({"name": "One", "children": [{"name": "Child"}]})");
        Write("stages/broken.json", R"({"name": "Broken", "components": [{"type": "Nope"}]})");
        RegisterEngineTypes();
        db_ = std::make_unique<AssetDatabase>(root_);
        world_ = std::make_unique<World>();
        loader_ = std::make_unique<Addressables>(*db_, *world_);
    }
    void TearDown() override {
        loader_.reset();
        world_.reset();
        db_.reset();
    }
    void Write(const std::string& path, const std::string& text) { root_.Write(path, text); }
    // Steps until `load` is done; returns the frames it took (at most 10).
    int StepUntilDone(const LoadHandle& load) {
        for (int frames = 1; frames <= 10; ++frames) {
            world_->Step();
            if (load->IsDone()) return frames;
        }
        return -1;
    }

    testsupport::LogCapture log_;
    engine::testsupport::ScratchDir root_{"addr"};
    std::unique_ptr<AssetDatabase> db_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Addressables> loader_;
};

TEST_F(AddressablesTest, InitialisationReportsProgressOverLaterFrames) {
    LoadHandle init = loader_->InitializeAsync();
    EXPECT_FALSE(init->IsDone());
    EXPECT_EQ(init->Progress(), 0.0f);
    world_->Step();
    world_->Step();
    EXPECT_GT(init->Progress(), 0.0f);
    EXPECT_GE(StepUntilDone(init), 0);
    EXPECT_EQ(init->Status(), LoadStatus::Succeeded);
    EXPECT_TRUE(loader_->HasKey("stages/one"));
    EXPECT_TRUE(loader_->HasKey("Assets/Anchor.prefab"));
    EXPECT_EQ(loader_->InitializeAsync(), init);
}

TEST_F(AddressablesTest, ALoadNeverCompletesInTheFrameThatStartsIt) {
    loader_->InitializeAsync();
    for (int i = 0; i < 3; ++i) world_->Step();
    ASSERT_TRUE(loader_->Initialized());

    // Started from inside a frame (a behaviour's Update) and from between frames alike.
    struct Starter : Behaviour {
        LoadHandle load;
        long long startFrame = 0, doneFrame = 0;
        void Update() override {
            if (!load) {
                load = Addressables::Current().LoadAssetAsync("stages/one");
                startFrame = World::Current().Clock().frame;
                load->OnCompleted(
                    [this](AddressableLoad&) { doneFrame = World::Current().Clock().frame; });
            }
            EXPECT_TRUE(!load->IsDone() || World::Current().Clock().frame > startFrame);
        }
    };
    auto* starter = GameObject::Create("Starter")->AddComponent<Starter>();
    for (int i = 0; i < 4; ++i) world_->Step();
    ASSERT_TRUE(starter->load && starter->load->IsDone());
    EXPECT_GT(starter->doneFrame, starter->startFrame);

    LoadHandle between = loader_->LoadAssetAsync("Assets/Anchor.prefab");
    EXPECT_FALSE(between->IsDone());
    EXPECT_EQ(StepUntilDone(between), 1);
    EXPECT_EQ(between->Status(), LoadStatus::Succeeded);
    EXPECT_EQ(between->Result()->Name(), "One");
}

TEST_F(AddressablesTest, ReferenceCountsFollowLoadsAndReleases) {
    LoadHandle a = loader_->LoadAssetAsync("stages/one");
    LoadHandle b = loader_->LoadAssetAsync("stages/one");
    StepUntilDone(a);
    StepUntilDone(b);
    EXPECT_EQ(loader_->ReferenceCount("stages/one"), 2);
    EXPECT_EQ(a->Result(), b->Result()) << "one template however often it is loaded";
    GameObject* instance = a->Result()->Instantiate();
    loader_->Release(a);
    EXPECT_EQ(loader_->ReferenceCount("stages/one"), 1);
    loader_->Release(b);
    EXPECT_EQ(loader_->ReferenceCount("stages/one"), 0);
    EXPECT_EQ(loader_->LoadedCount(), 0u);
    EXPECT_TRUE(log_.Errors().empty());
    loader_->Release(b);
    EXPECT_EQ(log_.Errors().size(), 1u) << "releasing twice is reported";
    EXPECT_EQ(loader_->ReferenceCount("stages/one"), 0);

    world_->Destroy(instance);
    world_->Step();
    a.reset();
    b.reset();
    EXPECT_EQ(db_->UnloadUnused(), 1u) << "the released template goes at the next unload";
    EXPECT_EQ(db_->CachedTemplateCount(), 0u);
}

TEST_F(AddressablesTest, ReleasingBeforeCompletionHoldsNothing) {
    LoadHandle a = loader_->LoadAssetAsync("stages/one");
    loader_->Release(a);
    StepUntilDone(a);
    EXPECT_EQ(loader_->ReferenceCount("stages/one"), 0);
}

TEST_F(AddressablesTest, UnknownKeysAndBrokenTemplatesFailWithAnError) {
    struct Case {
        const char* key;
        const char* words;
    };
    for (Case c : {Case{"stages/missing", "no addressable asset has the key 'stages/missing'"},
                   Case{"stages/broken", "unknown component type 'Nope'"}}) {
        log_.Clear();
        LoadHandle load = loader_->LoadAssetAsync(c.key);
        ASSERT_GE(StepUntilDone(load), 1) << c.key;
        EXPECT_EQ(load->Status(), LoadStatus::Failed) << c.key;
        EXPECT_EQ(load->Result(), nullptr);
        EXPECT_NE(load->Error().find(c.words), std::string::npos) << load->Error();
        ASSERT_EQ(log_.Errors().size(), 1u) << c.key;
        EXPECT_EQ(loader_->ReferenceCount(c.key), 0);
    }
}

TEST_F(AddressablesTest, AMalformedCatalogueFailsEveryLoad) {
    Write("addressables.json", R"({"folders": "stages"})");
    LoadHandle load = loader_->LoadAssetAsync("stages/one");
    StepUntilDone(load);
    EXPECT_EQ(load->Status(), LoadStatus::Failed);
    ASSERT_FALSE(log_.Errors().empty());
    EXPECT_NE(log_.Errors().front().find("addressables.json"), std::string::npos)
        << log_.Errors().front();
}

// The first stage is asked for before the loader has read its catalogue: its art still starts,
// the loader's keys wait for the initialisation, and a broken catalogue is left for it to report.
TEST_F(AddressablesTest, APrefetchBeforeTheCatalogueIsReadStartsTheArtAndNothingElse) {
    Write("stages/art.json",
          R"({"name": "Art", "components": [{"type": "X", "s": "sprite:sun"}]})");
    std::vector<std::string> heard;
    db_->RegisterPrefetch(
        "sprite:", [&heard](AssetDatabase&, const std::string& path) { heard.push_back(path); });
    loader_->Prefetch("stages/art");
    loader_->Prefetch("stages/none");
    EXPECT_EQ(heard, std::vector<std::string>{"sun"});
    EXPECT_TRUE(loader_->Keys().empty());
    EXPECT_FALSE(loader_->Initialized());

    heard.clear();
    Write("addressables.json", R"({"folders": "stages"})");
    Addressables broken(*db_, *world_);
    broken.Prefetch("stages/art");
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log_.Errors().empty()) << log_.Errors().front();
    LoadHandle init = broken.InitializeAsync();
    StepUntilDone(init);
    EXPECT_EQ(init->Status(), LoadStatus::Failed);
    EXPECT_EQ(log_.Errors().size(), 1u);
}

TEST_F(AddressablesTest, ACatalogueFolderOutsideTheAssetsIsRefusedAndNoKeyIsKept) {
    // The first folder is read before the second is refused: none of its keys may stay.
    for (const char* outside : {"..", "/", "stages/../..", "./stages"}) {
        log_.Clear();
        Write("addressables.json", std::string(R"({"folders": ["stages", ")") + outside + R"("]})");
        Addressables loader(*db_, *world_);
        LoadHandle init = loader.InitializeAsync();
        ASSERT_GE(StepUntilDone(init), 1) << outside;
        EXPECT_EQ(init->Status(), LoadStatus::Failed) << outside;
        EXPECT_NE(init->Error().find("/folders/1"), std::string::npos) << init->Error();
        EXPECT_NE(init->Error().find("not a folder inside the assets"), std::string::npos)
            << init->Error();
        EXPECT_TRUE(loader.Keys().empty()) << outside;
    }
}

}  // namespace
}  // namespace engine
