// Tests of scene loading: asynchronous loads by name and build position that complete on a
// later frame, held activation, single and additive modes with keep-alive objects, faults
// (unknown scenes, a resolver that fails) that leave the current scene in place, and the "scene"
// trace lines.
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/core/time.h"

namespace engine::coretest {
namespace {

using Strings = std::vector<std::string>;

// A build list of three scenes; the resolver makes "<Name>Root" (with a Recorder) and a child
// "Logo" for menu and game, and refuses broken.json the way a parser would.
class SceneTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Configure();
    }
    // Installs the build list and the resolver on the current world.
    void Configure() {
        Scenes().SetBuildList({{"Menu", "scenes/menu.json"},
                               {"Game", "scenes/game.json"},
                               {"Broken", "scenes/broken.json"}});
        Scenes().SetResolver([this](const std::string& file) -> std::function<void(Scene&)> {
            ++resolved;
            if (file == "scenes/broken.json")
                throw std::runtime_error("scenes/broken.json: /children/0: expected an object");
            const std::string root = file == "scenes/menu.json" ? "MenuRoot" : "GameRoot";
            return [this, root](Scene&) {
                GameObject* go = GameObject::Create(root);
                go->AddComponent<Recorder>(&calls, root);
                GameObject::Create("Logo", go->transform());
            };
        });
    }

    SceneManager& Scenes() { return world->Scenes(); }

    // Runs frames until `op` is done (at most 10); returns the frame it was done in.
    long long Finish(const std::shared_ptr<SceneLoadOperation>& op) {
        for (int i = 0; i < 10 && !op->IsDone(); ++i) world->Step();
        EXPECT_TRUE(op->IsDone());
        return world->Clock().frame;
    }

    // Loads the menu and runs it for a frame.
    void StartInMenu() {
        Finish(Scenes().LoadSceneAsync("Menu"));
        world->Step();
        calls.clear();
    }

    int resolved = 0;
};

TEST_F(SceneTest, ALoadCompletesOnALaterFrameNeverInsideTheCall) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<SceneLoadOperation>(SceneManager&)> load;
    };
    const std::vector<Case> cases = {
        {"by name", [](SceneManager& s) { return s.LoadSceneAsync("Game"); }},
        {"by build position", [](SceneManager& s) { return s.LoadSceneAsync(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Configure();
        StartInMenu();
        world->Step();
        resolved = 0;
        const long long started = world->Clock().frame;
        auto op = c.load(Scenes());
        ASSERT_NE(op, nullptr);
        EXPECT_FALSE(op->IsDone());
        EXPECT_EQ(op->Progress(), 0.0f);
        EXPECT_EQ(resolved, 0) << "nothing is read inside the call";
        long long completedAt = 0;
        op->OnCompleted([&] { completedAt = world->Clock().frame; });

        EXPECT_GT(Finish(op), started);
        EXPECT_EQ(completedAt, world->Clock().frame);
        EXPECT_FALSE(op->Failed());
        EXPECT_EQ(op->Progress(), 1.0f);
        EXPECT_EQ(Scenes().ActiveScene().Name(), "Game");
        EXPECT_EQ(Scenes().ActiveScene().BuildIndex(), 1);
        EXPECT_NE(Scenes().FindObject("/GameRoot/Logo"), nullptr);
        EXPECT_EQ(Scenes().FindObject("/MenuRoot"), nullptr);
    }
}

Async AwaitLoad(std::shared_ptr<SceneLoadOperation> op, long long* resumedAt, bool* wasDone) {
    co_await op;
    *resumedAt = Time::FrameCount();
    *wasDone = op->IsDone();
}

TEST_F(SceneTest, ASequenceAwaitingALoadResumesOnceItIsDone) {
    auto op = Scenes().LoadSceneAsync("Game");
    long long resumedAt = 0;
    bool wasDone = false;
    world->StartAsync(AwaitLoad(op, &resumedAt, &wasDone));
    const long long doneAt = Finish(op);
    world->Step();
    EXPECT_TRUE(wasDone);
    EXPECT_EQ(resumedAt, doneAt) << "loads complete before the coroutine phase of a frame";
}

TEST_F(SceneTest, HeldActivationStopsAtNineTenthsUntilAllowed) {
    StartInMenu();
    auto op = Scenes().LoadSceneAsync("Game");
    op->SetAllowSceneActivation(false);
    world->Run(10);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(resolved, 2) << "the scene was read while held";
    EXPECT_NE(Scenes().FindObject("/MenuRoot"), nullptr);
    EXPECT_EQ(Scenes().FindObject("/GameRoot"), nullptr);

    op->SetAllowSceneActivation(true);
    world->Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_NE(Scenes().FindObject("/GameRoot"), nullptr);
    EXPECT_EQ(Scenes().FindObject("/MenuRoot"), nullptr);
}

TEST_F(SceneTest, SingleModeReplacesTheScenesButKeepsDontDestroyOnLoadObjects) {
    StartInMenu();
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<Recorder>(&calls, "Keeper");
    DontDestroyOnLoad(keeper);
    Ref<GameObject> menuRoot(Scenes().FindObject("/MenuRoot"));
    GameObject* logo = Scenes().FindObject("/MenuRoot/Logo");
    DontDestroyOnLoad(logo);
    EXPECT_EQ(Logged(LogLevel::Warning, "'Logo' has a parent"), 1);
    calls.clear();

    Finish(Scenes().LoadSceneAsync("Game"));
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(Only(calls, {"OnDisable", "OnDestroy", "Awake"}),
              (Strings{"MenuRoot.OnDisable", "MenuRoot.OnDestroy", "GameRoot.Awake"}))
        << "the old scene goes before the new one wakes; the keeper is left alone";
    ASSERT_EQ(Scenes().LoadedScenes().size(), 1u);
    EXPECT_EQ(Scenes().ActiveScene().Name(), "Game");
    EXPECT_EQ(Scenes().FindObject("/Keeper"), keeper);
    EXPECT_EQ(keeper->scene(), &Scenes().KeepAliveScene());
}

TEST_F(SceneTest, AdditiveModeKeepsTheActiveSceneAndAddsTheNewOne) {
    StartInMenu();
    Finish(Scenes().LoadSceneAsync("Game", LoadSceneMode::Additive));
    EXPECT_EQ(Scenes().LoadedScenes().size(), 2u);
    EXPECT_EQ(Scenes().ActiveScene().Name(), "Menu");
    EXPECT_NE(Scenes().FindObject("/MenuRoot"), nullptr);
    ASSERT_NE(Scenes().GetSceneByName("Game"), nullptr);
    EXPECT_NE(Scenes().GetSceneByName("Game")->Find("/GameRoot/Logo"), nullptr);
}

TEST_F(SceneTest, AnUnknownSceneLogsAnErrorAndReturnsNothing) {
    EXPECT_EQ(Scenes().LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(Logged(LogLevel::Error, "'Nowhere'"), 1);
    EXPECT_EQ(Scenes().LoadSceneAsync(7), nullptr);
    EXPECT_EQ(Logged(LogLevel::Error, "build index 7"), 1);
    EXPECT_EQ(Scenes().LoadSceneAsync(-1), nullptr);
    EXPECT_EQ(Logged(LogLevel::Error, "build index -1"), 1);
}

TEST_F(SceneTest, APrefetchAheadOfTheLoadTellsTheSceneFileAndLoadsNothing) {
    std::vector<std::string> told;
    Scenes().SetPrefetcher([&told](const std::string& file) { told.push_back(file); });
    Scenes().PrefetchScene("Game");
    Scenes().PrefetchScene("Nowhere");
    world->Step();
    EXPECT_EQ(told, std::vector<std::string>{"scenes/game.json"});
    EXPECT_EQ(resolved, 0);
    EXPECT_EQ(Scenes().GetSceneByName("Game"), nullptr);
    EXPECT_EQ(Logged(LogLevel::Error, "Nowhere"), 0) << "a prefetch is only a hint";
}

TEST_F(SceneTest, AFailingResolverFailsTheLoadAndTheCurrentSceneStays) {
    struct Case {
        const char* name;
        std::function<void(SceneManager&)> arrange;
        std::string expectedError;
    };
    const std::vector<Case> cases = {
        {"the file is malformed", [](SceneManager&) {}, "/children/0: expected an object"},
        {"the resolver throws something that is not an exception",
         [](SceneManager& s) {
             s.SetResolver([](const std::string&) -> std::function<void(Scene&)> { throw 42; });
         },
         "unknown exception"},
        {"the resolver returns no builder",
         [](SceneManager& s) { s.SetResolver([](const std::string&) { return nullptr; }); },
         "scenes/broken.json"},
        {"no resolver is installed", [](SceneManager& s) { s.SetResolver(nullptr); },
         "no scene resolver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Configure();
        StartInMenu();
        TraceCapture trace("scene");
        logs.Clear();
        c.arrange(Scenes());
        auto op = Scenes().LoadSceneAsync("Broken");
        ASSERT_NE(op, nullptr);
        Finish(op);
        world->Run(3);

        EXPECT_TRUE(op->Failed());
        EXPECT_EQ(Logged(LogLevel::Error, "Scene 'Broken' failed to load"), 1);
        EXPECT_EQ(Logged(LogLevel::Error, c.expectedError), 1);
        EXPECT_EQ(Logged(LogLevel::Exception), 0);
        EXPECT_EQ(Scenes().ActiveScene().Name(), "Menu");
        EXPECT_NE(Scenes().FindObject("/MenuRoot/Logo"), nullptr);
        EXPECT_TRUE(calls.empty()) << "nothing was disabled or destroyed";
        ASSERT_EQ(trace.records.size(), 1u) << "loaded, never activated";
        EXPECT_EQ(trace.records[0]["op"], "load");
    }
}

TEST_F(SceneTest, LoadAndActivationAreTraced) {
    TraceCapture trace("scene");
    auto op = Scenes().LoadSceneAsync("Menu");
    const long long doneAt = Finish(op);
    ASSERT_EQ(trace.records.size(), 2u);
    EXPECT_EQ(trace.records[0]["op"], "load");
    EXPECT_EQ(trace.records[0]["name"], "Menu");
    EXPECT_EQ(trace.records[0]["frame"], 0);
    EXPECT_EQ(trace.records[1]["op"], "activate");
    EXPECT_EQ(trace.records[1]["name"], "Menu");
    EXPECT_EQ(trace.records[1]["frame"], doneAt);
}

}  // namespace
}  // namespace engine::coretest
