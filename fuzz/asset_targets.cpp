// Fuzz targets for the readers that go through the asset database: object templates, scene
// files with every game component type registered, data assets, materials and the addressable
// catalogue. Each input is read as the game reads its files, in a world set up as the runner
// sets one up (on the null graphics device), and then lives a few frames.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/game_registry.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/asset_reader.h"
#include "engine/assets/json.h"
#include "engine/assets/object_template.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/platform/preferences.h"
#include "engine/render/device.h"
#include "engine/render/material.h"
#include "engine/render/render_fields.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/ui_system.h"
#include "fuzz/fuzz_targets.h"

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

// ---- a scratch copy of the assets folder
// ----------------------------------------------------------- Links to every file of the real
// assets folder, so that what an input refers to ("asset: LevelManager",
// "sprite:art/level01/cloud") is found, and a place to write the input itself: data/Fuzz.json,
// materials/fuzz.json, addressables.json. Made on first use, removed at exit.

class ScratchAssets {
  public:
    static ScratchAssets& Get() {
        static ScratchAssets scratch;
        return scratch;
    }
    const fs::path& Root() const { return root_; }
    // Replaces the file at `relative` (a link to the real one, or an earlier input) by `text`.
    void Write(const std::string& relative, std::string_view text) const {
        fs::remove(root_ / relative);
        std::ofstream out(root_ / relative, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw std::runtime_error("cannot write the scratch asset " + relative);
    }

  private:
    ScratchAssets() {
        std::string pattern = (fs::temp_directory_path() / "rubout-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch assets folder");
        root_ = pattern;
        // A folder of links made here, with no manifest: read as it stands on disk.
        engine::AssetReader::AllowRootsWithoutManifest(true);
        const fs::path real = RUBOUT_DEFAULT_ASSET_DIR;
        for (const auto& entry : fs::directory_iterator(real)) {
            const std::string name = entry.path().filename().string();
            if (name == "data" || name == "materials") {
                // Folders the inputs are written into: a real folder of links to the real files.
                fs::create_directory(root_ / name);
                for (const auto& file : fs::directory_iterator(entry.path()))
                    fs::create_symlink(file.path(), root_ / name / file.path().filename());
            } else {
                fs::create_symlink(entry.path(), root_ / name);
            }
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Get().root_, ignored);
        });
    }
    fs::path root_;
};

// ---- the world an input lives in
// ---------------------------------------------------------------------

void RegisterEveryType() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    game::DeclareGameSettings();
    engine::Os::SetHeadless(true);
}

// One progress store for the whole run, in the scratch folder.
void UseScratchPreferences() {
    static std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::Open(
        ScratchAssets::Get().Root() / "prefs.db", engine::PreferenceDurability::ProcessCrash);
    engine::PlayerPrefs::Use(store.get());
}

// The runner's set-up, made afresh for each input, so nothing one input loads outlives it.
struct GameRig {
    engine::AssetDatabase assets{ScratchAssets::Get().Root(), RUBOUT_GENERATED_ASSET_DIR};
    engine::World world;
    engine::Addressables addressables{assets, world};
    std::unique_ptr<engine::GraphicsDevice> device = engine::GraphicsDevice::CreateNull(270, 480);
    std::unique_ptr<engine::SceneRenderer> renderer;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<engine::AudioMixer> mixer;

    GameRig() {
        RegisterEveryType();
        UseScratchPreferences();
        engine::RegisterAudioResources(assets);
        engine::RegisterRenderResources(assets);
        renderer = std::make_unique<engine::SceneRenderer>(world);
        ui = std::make_unique<engine::UiSystem>(world, renderer.get());
        mixer = std::make_unique<engine::AudioMixer>(
            world, engine::AudioMixerOptions{.openDevice = false});
    }
    ~GameRig() { world.Scenes().UnloadAll(); }
};

constexpr int kFramesToLive = 3;

// ---- object templates with the engine's types and a component of every field kind ---------------

class FuzzPart : public engine::Behaviour {
  public:
    int count = 0;
    float weight = 0;
    bool flag = false;
    std::string label;
    engine::Color tint;
    engine::Vector3 offset;
    std::vector<int> numbers;
    engine::Ref<engine::GameObject> target;
    engine::Ref<FuzzPart> partner;
    std::vector<engine::Ref<engine::GameObject>> targets;
};

void RegisterFuzzPart() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    engine::TypeRegistry::Instance()
        .Component<FuzzPart>("FuzzPart")
        .Field("count", &FuzzPart::count)
        .Field("weight", &FuzzPart::weight)
        .Field("flag", &FuzzPart::flag)
        .Field("label", &FuzzPart::label)
        .Field("tint", &FuzzPart::tint)
        .Field("offset", &FuzzPart::offset)
        .Field("numbers", &FuzzPart::numbers)
        .Field("target", &FuzzPart::target)
        .Field("partner", &FuzzPart::partner)
        .Field("targets", &FuzzPart::targets);
}

int Template(const uint8_t* data, size_t size) {
    RegisterFuzzPart();
    std::shared_ptr<engine::ObjectTemplate> t;
    try {
        t = engine::ObjectTemplate::FromJson(engine::ParseJson(AsText(data, size), "fuzz.json"),
                                             "fuzz.json", nullptr);
    } catch (const engine::LoadError&) {
        return 0;
    }
    engine::World world;
    t->Instantiate();
    world.Step();
    return 0;
}

// ---- scene files, loaded the way the runner loads its first scene
// ---------------------------------

int SceneFile(const uint8_t* data, size_t size) {
    GameRig rig;
    std::shared_ptr<const engine::ObjectTemplate> scene;
    try {
        scene = engine::ObjectTemplate::FromJson(
            engine::ParseJson(AsText(data, size), "scenes/fuzz.json"), "scenes/fuzz.json",
            &rig.assets, true);
    } catch (const engine::LoadError&) {
        return 0;
    }
    rig.world.Scenes().SetBuildList({{"Fuzz", "scenes/fuzz"}});
    rig.world.Scenes().SetResolver([scene](const std::string&) {
        return std::function<void(engine::Scene&)>(
            [scene](engine::Scene& target) { scene->InstantiateInto(target); });
    });
    try {
        rig.world.Scenes().LoadSceneNow(0);
    } catch (const engine::LoadError&) {
        return 0;
    }
    rig.world.Run(kFramesToLive);
    return 0;
}

// ---- data assets, materials, the addressable catalogue
// -------------------------------------------------

int DataAsset(const uint8_t* data, size_t size) {
    GameRig rig;
    ScratchAssets::Get().Write("data/Fuzz.json", AsText(data, size));
    try {
        (void)rig.assets.GetConfig("Fuzz");
    } catch (const engine::LoadError&) {
        if (rig.assets.LoadedConfigs().contains("Fuzz"))
            throw std::logic_error("a failed asset was left behind");
    }
    return 0;
}

int MaterialFile(const uint8_t* data, size_t size) {
    GameRig rig;
    ScratchAssets::Get().Write("materials/fuzz.json", AsText(data, size));
    try {
        (void)engine::Material::Load(rig.assets, "fuzz");
    } catch (const engine::LoadError&) {
    }
    return 0;
}

// Reads the catalogue, then loads its first key, as the game's first addressable load does.
int Catalogue(const uint8_t* data, size_t size) {
    GameRig rig;
    ScratchAssets::Get().Write("addressables.json", AsText(data, size));
    engine::LoadHandle init = rig.addressables.InitializeAsync();
    for (int frame = 0; frame < 10 && !init->IsDone(); ++frame) rig.world.Step();
    if (!init->IsDone()) throw std::logic_error("the catalogue never finished reading");
    if (init->Status() != engine::LoadStatus::Succeeded || rig.addressables.Keys().empty())
        return 0;
    engine::LoadHandle load = rig.addressables.LoadAssetAsync(rig.addressables.Keys().front());
    for (int frame = 0; frame < 10 && !load->IsDone(); ++frame) rig.world.Step();
    if (load->Status() == engine::LoadStatus::Succeeded) rig.addressables.Release(load);
    return 0;
}

}  // namespace

void AddAssetTargets(std::vector<FuzzTarget>& targets) {
    targets.insert(targets.end(), {{"template", Template},
                                   {"scene", SceneFile},
                                   {"data", DataAsset},
                                   {"material", MaterialFile},
                                   {"catalogue", Catalogue}});
}

}  // namespace fuzzing
