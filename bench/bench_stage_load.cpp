// A stage load as the game does it, from the files on disk: the stage template read and its art
// decoded and uploaded (offscreen GL when there is one). Measured on the main thread, in the
// cases the game meets:
//   cold          nothing decoded, nothing started: every PNG decoded by the load itself
//   cold_in_game  nothing decoded, the decoding started one frame (1/60 s) before the load
//                 completes, as an addressable load does
//   prefetched    the art decoded by the workers while the win played, and uploaded by its
//                 frames a little a frame
//   warm          the stage's art still in use (a stage that comes round while it is held)
// on a 540x960 back buffer (the half-resolution art set on a GPU) and a 1080x1920 one (the full
// set); the label names the set the device got.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/game_registry.h"
#include "bench/support/bench_support.h"
#include "engine/assets/asset_database.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/render/render_fields.h"
#include "engine/render/texture_cache.h"

namespace {

enum Case { kCold, kColdInGame, kPrefetched, kWarm };
const char* const kCaseNames[] = {"cold", "cold_in_game", "prefetched", "warm"};

void BM_StageLoadFromDisk(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const Case which = static_cast<Case>(state.range(1));
    const int width = static_cast<int>(state.range(2));
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    auto device = engine::bench::OffscreenOrNullDevice(width, width * 16 / 9);
    engine::AssetDatabase db(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
    engine::RegisterRenderResources(db);
    engine::TextureCache& cache = engine::TextureCache::Instance();
    // The art files of the stage, heard through the prefetch hook the game uses.
    std::set<std::filesystem::path> art;
    for (const char* prefix : {"sprite:", "texture:"})
        db.RegisterPrefetch(prefix, [&art](engine::AssetDatabase& d, const std::string& path) {
            art.insert(engine::ArtFileOf(d, path));
        });
    char name[32];
    std::snprintf(name, sizeof name, "stages/level%02d", level);
    db.PrefetchTemplate(name);
    auto prefetch = [&] {
        for (const auto& file : art) cache.Prefetch(file);
    };

    std::shared_ptr<const engine::ObjectTemplate> held;
    if (which == kWarm) held = db.LoadTemplate(name);
    std::vector<std::shared_ptr<engine::Texture>> keep;
    if (which == kWarm)
        for (const auto& file : art) keep.push_back(cache.Load(file));
    held.reset();
    long pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.UnloadUnused();  // the template goes; the art goes too unless something holds it
        if (which != kWarm) cache.DropUnclaimed();
        if (which == kPrefetched) {
            prefetch();
            cache.WaitIdle();
            // The win's frames upload the decoded art a little a frame (nothing on the null
            // device).
            while (cache.UploadAhead() > 0) {
            }
        }
        if (which == kColdInGame) {
            prefetch();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        state.ResumeTiming();
        auto stage = db.LoadTemplate(name);
        pixels = 0;
        for (const auto& file : art) {
            auto texture = cache.Load(file);  // already loaded by the template: the upload only
            texture->GlTexture();
            pixels += static_cast<long>(texture->Width()) * texture->Height();
        }
        benchmark::DoNotOptimize(stage);
    }
    state.SetLabel(std::string(name) + " " + kCaseNames[which] + " " + std::to_string(art.size()) +
                   " PNG " + std::to_string(pixels / 1000) + " kpx " +
                   (engine::GraphicsDevice::HasGpu() ? "gpu" : "null") +
                   (engine::WantsHalfResolutionArt() ? " 1x" : " 2x"));
    keep.clear();
    db.UnloadUnused();
    cache.DropUnclaimed();
}
BENCHMARK(BM_StageLoadFromDisk)
    ->ArgNames({"level", "case", "width"})
    ->ArgsProduct({{1, 10, 25, 40}, {kCold, kColdInGame, kPrefetched, kWarm}, {540, 1080}})
    ->Unit(benchmark::kMillisecond)
    // A set count: a fast case's untimed preparation (a whole stage decoded) would otherwise run
    // the thousands of times its timed part needs to fill the benchmark's minimum time.
    ->Iterations(30)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
