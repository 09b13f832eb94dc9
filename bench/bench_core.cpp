// Engine core figures: an empty headless frame, and instantiating a 10,000-object template.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"

namespace {

using namespace engine;

// One frame of a world with nothing in it but the loader system, as the runner has it.
void BM_EmptyHeadlessFrame(benchmark::State& state) {
    AssetDatabase db(std::filesystem::temp_directory_path());
    World world;
    Addressables loader(db, world);
    for (int i = 0; i < 10; ++i) world.Step();
    for (auto _ : state) world.Step();
}
BENCHMARK(BM_EmptyHeadlessFrame)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class Spinner : public Behaviour {
  public:
    float speed = 0;

  protected:
    void Update() override {}
};

// A tree of `count` objects: 100 groups of `count / 100` leaves, every leaf with a behaviour.
nlohmann::json BigTemplate(int count) {
    nlohmann::json groups = nlohmann::json::array();
    int perGroup = count / 100 - 1;
    for (int g = 0; g < 100; ++g) {
        nlohmann::json leaves = nlohmann::json::array();
        for (int i = 0; i < perGroup; ++i)
            leaves.push_back({{"name", "Leaf" + std::to_string(i)},
                              {"position", {i * 0.01, g * 0.01, 0}},
                              {"components", {{{"type", "Spinner"}, {"speed", 1.5}}}}});
        groups.push_back({{"name", "Group" + std::to_string(g)}, {"children", leaves}});
    }
    return {{"name", "Big"}, {"children", groups}};
}

void BM_Instantiate10000(benchmark::State& state) {
    RegisterEngineTypes();
    TypeRegistry::Instance().Component<Spinner>("Spinner").Field("speed", &Spinner::speed);
    auto t = ObjectTemplate::FromJson(BigTemplate(10000), "big.json", nullptr);
    World world;
    for (auto _ : state) {
        GameObject* root = t->Instantiate();
        state.PauseTiming();
        world.DestroyImmediate(root);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(t->ObjectCount());
}
BENCHMARK(BM_Instantiate10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
