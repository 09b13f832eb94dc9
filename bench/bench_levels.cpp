// Stage load of each starter level: instantiating its template and distilling it into the
// stage record (the template itself is loaded once, as the addressable loader keeps it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"

namespace {

void BM_StageLoad(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    auto dir = std::filesystem::temp_directory_path() /
               ("rubout-bench-levels-" + std::to_string(::getpid()));
    auto store = engine::PreferenceStore::Open(dir / "prefs.db");
    engine::PlayerPrefs::Use(store.get());
    engine::AssetDatabase db(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
    engine::RegisterRenderResources(db);
    auto device = engine::GraphicsDevice::CreateNull(540, 960);
    engine::World world;
    game::EventManager events;
    events.Init();
    game::LevelSequence sequence;
    game::DataManager data;
    data.eventManager = &events;
    data.levelSequence = &sequence;
    game::LevelManager levels;
    levels.eventManager = &events;
    levels.dataManager = &data;
    char name[32];
    std::snprintf(name, sizeof name, "stages/level%02d", level);
    auto stage = db.LoadTemplate(name);
    for (auto _ : state) {
        levels._currentStage = stage->Instantiate();
        levels.TransferStageDataToDataManager();
        state.PauseTiming();
        world.DestroyImmediate(levels._currentStage.Get());
        state.ResumeTiming();
    }
    state.SetLabel(name);
    engine::PlayerPrefs::Use(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StageLoad)
    ->DenseRange(1, 12)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
