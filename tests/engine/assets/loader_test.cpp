// The asset loader: templates and configuration assets from JSON, their references, the faults
// it reports (file, JSON path, what was expected) and that a fault leaves nothing half-built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_database.h"
#include "engine/assets/json.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

class Probe : public Behaviour {
  public:
    int sortingOrder = 0;
    float weight = 0;
    std::string label;
    Color tint;
    Vector3 offset;
    Ref<GameObject> target;
    Ref<Probe> partner;
    std::vector<Ref<GameObject>> targets;
    struct Settings* settings = nullptr;
    static inline std::vector<std::string>* awakeLog = nullptr;

  protected:
    void Awake() override {
        if (awakeLog) awakeLog->push_back(gameObject()->Name() + (partner ? "+partner" : ""));
    }
};

struct Entry {
    int a = 0;
    float b = 0;
};

struct Settings : ConfigAsset {
    int count = 0;
    std::string title;
    Settings* next = nullptr;
    std::vector<Entry> entries;
    std::shared_ptr<const ObjectTemplate> prefab;
};

void RegisterProbeTypes() {
    RegisterEngineTypes();
    auto& r = TypeRegistry::Instance();
    r.Struct<Entry>("Entry").Field("a", &Entry::a).Field("b", &Entry::b);
    r.Asset<Settings>("Settings")
        .Field("count", &Settings::count)
        .Field("title", &Settings::title)
        .Field("next", &Settings::next)
        .Field("entries", &Settings::entries)
        .Field("prefab", &Settings::prefab);
    r.Component<Probe>("Probe")
        .Field("sortingOrder", &Probe::sortingOrder)
        .Field("weight", &Probe::weight)
        .Field("label", &Probe::label)
        .Field("tint", &Probe::tint)
        .Field("offset", &Probe::offset)
        .Field("target", &Probe::target)
        .Field("partner", &Probe::partner)
        .Field("targets", &Probe::targets)
        .Field("settings", &Probe::settings);
}

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterProbeTypes();
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "prefabs");
        db_ = std::make_unique<AssetDatabase>(root_);
        world_ = std::make_unique<World>();
    }
    void TearDown() override {
        world_.reset();
        db_.reset();
    }
    void Write(const std::string& path, const std::string& text) { root_.Write(path, text); }

    testsupport::LogCapture log_;  // failures are the point of many cases: kept off stderr
    engine::testsupport::ScratchDir root_{"loader"};
    std::unique_ptr<AssetDatabase> db_;
    std::unique_ptr<World> world_;
};

TEST_F(LoaderTest, TemplateFieldsAndReferencesResolveWithinEachInstance) {
    Write("data/Main.json", R"({"type": "Settings", "count": 7, "title": "main"})");
    Write("prefabs/level.json", R"({"name": "Level", "components": [
        {"type": "Probe", "sortingOrder": 5, "weight": 0.5, "label": "root", "tint": "#ff000080",
         "offset": [1, 2], "target": "/Picture/Cloud", "partner": "/Picture/Cloud#Probe",
         "targets": ["/", "/Picture"], "settings": "asset:Main"}],
      "children": [{"name": "Picture", "position": [0, 1.5, 0], "children": [
        {"name": "Cloud", "scale": [0.5, 0.5, 1], "layer": 3, "components": [{"type": "Probe"}]}]}]})");
    auto t = db_->LoadTemplate("prefabs/level");
    EXPECT_EQ(t->ObjectCount(), 3u);

    GameObject* a = t->Instantiate();
    GameObject* b = t->Instantiate();
    auto* pa = a->GetComponent<Probe>();
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->sortingOrder, 5);
    EXPECT_FLOAT_EQ(pa->weight, 0.5f);
    EXPECT_EQ(pa->label, "root");
    EXPECT_NEAR(pa->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(pa->offset, Vector3(1, 2, 0));
    ASSERT_NE(pa->settings, nullptr);
    EXPECT_EQ(pa->settings->count, 7);

    GameObject* cloudA = a->transform()->Find("Picture/Cloud")->gameObject();
    GameObject* cloudB = b->transform()->Find("Picture/Cloud")->gameObject();
    EXPECT_EQ(pa->target.Get(), cloudA) << "a reference points into its own instance";
    EXPECT_EQ(b->GetComponent<Probe>()->target.Get(), cloudB);
    EXPECT_EQ(pa->partner.Get(), cloudA->GetComponent<Probe>());
    ASSERT_EQ(pa->targets.size(), 2u);
    EXPECT_EQ(pa->targets[0].Get(), a);
    EXPECT_EQ(cloudA->Layer(), 3);
    EXPECT_FLOAT_EQ(cloudA->transform()->Position().y, 1.5f);
    EXPECT_EQ(db_->LoadTemplate("prefabs/level"), t) << "a template loads once";
}

TEST_F(LoaderTest, ComponentsWakeOnlyAfterEveryFieldIsSet) {
    std::vector<std::string> awake;
    Probe::awakeLog = &awake;
    Write("prefabs/pair.json",
          R"({"name": "A", "components": [{"type": "Probe", "partner": "/B#Probe"}],
        "children": [{"name": "B", "components": [{"type": "Probe", "partner": "/#Probe"}]},
                     {"name": "Off", "active": false, "components": [{"type": "Probe"}]}]})");
    db_->LoadTemplate("prefabs/pair")->Instantiate();
    Probe::awakeLog = nullptr;
    EXPECT_EQ(awake, (std::vector<std::string>{"A+partner", "B+partner"}))
        << "every reference is set before the first Awake; inactive objects sleep";
}

struct BadTemplate {
    const char* name;
    const char* json;
    const char* path;     // expected JSON path in the message
    const char* problem;  // expected words of the message
};

class BadTemplateTest : public LoaderTest, public ::testing::WithParamInterface<BadTemplate> {};

TEST_P(BadTemplateTest, IsRefusedNamingFilePathAndExpectation) {
    const BadTemplate& c = GetParam();
    Write("prefabs/bad.json", c.json);
    // Both are read after the catch, where the analyser does not follow.
    size_t liveBefore = Object::LiveCount();  // NOLINT(clang-analyzer-deadcode.DeadStores)
    size_t rootsBefore =                      // NOLINT(clang-analyzer-deadcode.DeadStores)
        world_->Scenes().ActiveScene().RootObjects().size();
    try {
        db_->LoadTemplate("prefabs/bad")->Instantiate();
        FAIL() << "accepted: " << c.json;
    } catch (const LoadError& e) {
        EXPECT_NE(e.File().find("bad.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.JsonPath(), c.path) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
    EXPECT_EQ(Object::LiveCount(), liveBefore) << "nothing half-built survives";
    EXPECT_EQ(world_->Scenes().ActiveScene().RootObjects().size(), rootsBefore);
    EXPECT_EQ(db_->CachedTemplateCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadTemplateTest,
    ::testing::Values(
        BadTemplate{"MalformedJson", R"({"name": "A",, })", "", "line 1"},
        BadTemplate{"NotAnObject", R"([1, 2])", "", "expected an object node"},
        BadTemplate{"UnknownNodeKey", R"({"name": "A", "colour": 1})", "/colour",
                    "unknown key 'colour'"},
        BadTemplate{"UnknownType", R"({"name": "A", "components": [{"type": "Nope"}]})",
                    "/components/0/type", "unknown component type 'Nope'"},
        BadTemplate{"MissingType", R"({"name": "A", "components": [{"label": "x"}]})",
                    "/components/0", "\"type\""},
        BadTemplate{"AssetTypeAsComponent",
                    R"({"name": "A", "components": [{"type": "Settings"}]})", "/components/0/type",
                    "not a component type"},
        BadTemplate{"UnknownField",
                    R"({"name": "A", "components": [{"type": "Probe", "colour": 1}]})",
                    "/components/0/colour", "has no field 'colour'"},
        BadTemplate{
            "WrongFieldType",
            R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "sortingOrder": "5"}]}]})",
            "/children/0/components/0/sortingOrder", "expected a whole number, got a string"},
        BadTemplate{"FractionForInteger",
                    R"({"name": "A", "components": [{"type": "Probe", "sortingOrder": 1.5}]})",
                    "/components/0/sortingOrder", "whole number"},
        BadTemplate{"ShortVector", R"({"name": "A", "position": [1]})", "/position",
                    "[x, y] or [x, y, z]"},
        BadTemplate{"BadColour",
                    R"({"name": "A", "components": [{"type": "Probe", "tint": "#12345"}]})",
                    "/components/0/tint", "#RRGGBB"},
        BadTemplate{"MissingObject",
                    R"({"name": "A", "components": [{"type": "Probe", "target": "/Nope"}]})",
                    "/components/0/target", "no object at '/Nope'"},
        BadTemplate{
            "MissingComponent",
            R"({"name": "A", "components": [{"type": "Probe", "partner": "/B"}], "children": [{"name": "B"}]})",
            "/components/0/partner", "has no Probe component"},
        BadTemplate{"RelativePath",
                    R"({"name": "A", "components": [{"type": "Probe", "target": "B"}]})",
                    "/components/0/target", "starting with '/'"},
        BadTemplate{"BadListElement",
                    R"({"name": "A", "components": [{"type": "Probe", "targets": ["/", 3]}]})",
                    "/components/0/targets/1", "expected an object path"},
        BadTemplate{
            "MissingAsset",
            R"({"name": "A", "components": [{"type": "Probe", "settings": "asset:Missing"}]})",
            "/components/0/settings", "asset 'Missing' could not be loaded"},
        BadTemplate{"NotAnAssetReference",
                    R"({"name": "A", "components": [{"type": "Probe", "settings": "Main"}]})",
                    "/components/0/settings", "\"asset:Name\""},
        BadTemplate{"ExplicitTransform", R"({"name": "A", "components": [{"type": "Transform"}]})",
                    "/components/0/type", "has its Transform already"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ConfigAssetsLoadOnceAndMayReferToEachOtherInACycle) {
    Write("data/A.json", R"({"type": "Settings", "title": "a", "next": "asset:B",
                             "entries": [{"a": 1, "b": 0.5}, {"a": 2}]})");
    Write("data/B.json", R"({"type": "Settings", "title": "b", "next": "asset:A"})");
    auto* a = db_->Get<Settings>("A");
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->next->title, "b");
    EXPECT_EQ(a->next->next, a);
    ASSERT_EQ(a->entries.size(), 2u);
    EXPECT_EQ(a->entries[1].a, 2);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(db_->Get<Settings>("A"), a);
}

TEST_F(LoaderTest, AFailedConfigLoadLeavesNoAssetBehind) {
    Write("data/A.json", R"({"type": "Settings", "next": "asset:B"})");
    Write("data/B.json", R"({"type": "Settings", "entries": [{"a": "x"}]})");
    try {
        db_->GetConfig("A");
        FAIL();
    } catch (const LoadError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("B.json"), std::string::npos) << m;
        EXPECT_NE(m.find("/entries/0/a"), std::string::npos) << m;
    }
    EXPECT_TRUE(db_->LoadedConfigs().empty()) << "neither A nor B stays half-configured";

    struct Case {
        const char* json;
        const char* problem;
    };
    for (Case c :
         {Case{R"({"count": 1})", "type name"}, Case{R"({"type": "Nope"})", "unknown asset type"},
          Case{R"({"type": "Probe"})", "not an asset type"},
          Case{R"({"type": "Settings", "extra": 1})", "has no field 'extra'"}}) {
        Write("data/C.json", c.json);
        try {
            db_->GetConfig("C");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(db_->GetConfig("../etc/passwd"), LoadError) << "asset keys stay inside the assets";
}

TEST_F(LoaderTest, ScenesHoldSeveralRootsAndReferToEachOther) {
    Write("scene.json", R"({"name": "Demo", "objects": [
        {"name": "Left", "components": [{"type": "Probe", "target": "/Right/Inner"}]},
        {"name": "Right", "children": [{"name": "Inner"}]}]})");
    auto scene = db_->LoadSceneFile("scene");
    scene->InstantiateInto(world_->Scenes().ActiveScene());
    GameObject* left = world_->Scenes().FindObject("/Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetComponent<Probe>()->target.Get(),
              world_->Scenes().FindObject("/Right/Inner"));
    EXPECT_THROW(scene->Instantiate(), LoadError);
    EXPECT_THROW(db_->LoadTemplate("scene"), LoadError) << "a scene is not an object template";
}

TEST_F(LoaderTest, UnusedTemplatesAreDroppedOnUnload) {
    Write("prefabs/a.json", R"({"name": "A"})");
    Write("data/Holder.json", R"({"type": "Settings", "prefab": "prefab:prefabs/a"})");
    {
        auto t = db_->LoadTemplate("prefabs/a");
        EXPECT_EQ(db_->UnloadUnused(), 0u) << "held by us";
    }
    EXPECT_EQ(db_->UnloadUnused(), 1u);
    db_->GetConfig("Holder");
    EXPECT_EQ(db_->UnloadUnused(), 0u) << "held by an asset for the whole run";
    std::filesystem::create_directories(root_ / "resources/Misc");
    Write("resources/Misc/thing.json", R"({"name": "Thing"})");
    EXPECT_EQ(Resources::Load<const ObjectTemplate>("Misc/thing")->Name(), "Thing");
    EXPECT_THROW(Resources::Load<const ObjectTemplate>("../prefabs/a"), LoadError);
}

}  // namespace
}  // namespace engine
