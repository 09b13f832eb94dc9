// The erasing gameplay under load: a finger sweeping a large erasable object back and forth.
// Reports the allocations of a stroke frame (expected 0 once the stroke is under way), the time
// of the stroke logic alone (ErasingLogic's frame update, expected well under 5 us), and the draws
// of the end-of-frame merge (expected one full-screen draw per frame). Runs on the offscreen GL
// device when one can be made, else on the null device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "bench/support/bench_support.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/erasing_logic.h"
#include "erasing/interactable_area.h"
#include "levels/level_sequence.h"
#include "tests/support/erasing_rig.h"
#include "tools/runner/game_registry.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using Access = game::testsupport::ErasingLogicTestAccess;

// The erasing logic, timing its own frame update.
class TimedErasingLogic : public game::ErasingLogic {
public:
    double updateSeconds = 0;

protected:
    void Update() override {
        const auto t0 = std::chrono::steady_clock::now();
        ErasingLogic::Update();
        updateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

// The gameplay objects as the game scene has them, a stage with one 4 x 4 unit object, and a
// finger on the play area.
struct ErasingScene {
    std::unique_ptr<engine::GraphicsDevice> device;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::AssetDatabase> db;
    std::unique_ptr<engine::SceneRenderer> renderer;
    game::EventManager events;
    game::DataManager data;
    game::LevelSequence sequence;
    TimedErasingLogic* logic = nullptr;
    game::InteractableArea* area = nullptr;
    float x = 0, direction = 1;
    int drawsBeforeCameras = 0;

    ErasingScene() {
        engine::Log::SetEcho(false);
        engine::RegisterEngineTypes();
        game::RegisterGameTypes();
        device = engine::bench::OffscreenOrNullDevice();
        world = std::make_unique<engine::World>();
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
        engine::RegisterRenderResources(*db);
        renderer = std::make_unique<engine::SceneRenderer>(*world);
        events.Init();
        data.eventManager = &events;
        data.levelSequence = &sequence;

        auto owned = std::make_unique<TimedErasingLogic>();
        logic = owned.get();
        area = game::testsupport::BuildErasingRig(*db, events, data, std::move(owned)).area;
        logic->Init();
        // Runs right after the merge hook that Init added: what was drawn before the cameras.
        renderer->AddBeforeCameras([this] { drawsBeforeCameras = engine::GraphicsDevice::Current()->DrawCalls(); });

        // The stage: one object covering 4 x 4 world units, which the sweep never finishes.
        GameObject* stage = GameObject::Create("Stage");
        GameObject* before = GameObject::Create("Before", stage->transform());
        GameObject* object = GameObject::Create("Object", stage->transform());
        auto* r = object->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Create(game::testsupport::SolidTexture(400, 400));
        GameObject* child = GameObject::Create("After", object->transform());
        child->SetActive(false);
        game::LevelData& d = data.levelData;
        d.DisableWhenErased = before;
        d.ArrayOfErasingSpriteRenderers.emplace_back(r);
        d.EnableWhenErasedArray.emplace_back(child);
        d.DisableWhenErasedPerIndex.emplace_back(nullptr);
        d.NonPlayableErasingObjectsPerIndex.emplace_back(nullptr);
        d.Hints.emplace_back();
        d.ExtendedZonesArray.push_back({});
        d.OffsetPosArray.push_back({});
        d.CustomErasingPercent.push_back(0);
        events.erasingEvents->OnLevelLoaded.Raise();
        world->Step();

        area->inInteractableArea = true;
        world->GetInput().QueuePointer(0, engine::PointerPhase::Down, Finger());
        world->Step();
    }
    ~ErasingScene() {
        renderer.reset();
        world.reset();
        db.reset();
        device.reset();
    }
    // Back-buffer pixels of the finger: the brush (one unit higher) sweeps x in -2..2 at y = 0.
    Vector2 Finger() const { return {270.0f + x * 100.0f, 480.0f - 100.0f}; }
    // One stroke frame: the finger moves a tenth of a unit.
    void StrokeFrame() {
        x += 0.1f * direction;
        if (x > 2 || x < -2) direction = -direction;
        world->GetInput().QueuePointer(0, engine::PointerPhase::Move, Finger());
        world->Step();
        Access::SetClearCells(*logic, 0);  // never reaches the win: the stroke goes on
    }
};

void BM_StrokeFrameAllocations(benchmark::State& state) {
    ErasingScene scene;
    for (int i = 0; i < 60; ++i) scene.StrokeFrame();  // the first frames may size pools
    long frames = 0;
    const long before = engine::bench::AllocationCount();
    for (auto _ : state) {
        scene.StrokeFrame();
        ++frames;
    }
    const long allocations = engine::bench::AllocationCount() - before;
    state.counters["allocs_per_stroke_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
}
BENCHMARK(BM_StrokeFrameAllocations)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_StrokeLogicPerFrame(benchmark::State& state) {
    ErasingScene scene;
    for (int i = 0; i < 60; ++i) scene.StrokeFrame();
    for (auto _ : state) {
        scene.StrokeFrame();
        state.SetIterationTime(scene.logic->updateSeconds);
    }
    state.SetLabel("ErasingLogic::Update only; budget 5 us");
}
// A fixed number of frames: the manual time is tiny next to the frame around it.
BENCHMARK(BM_StrokeLogicPerFrame)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_MergeDrawsPerFrame(benchmark::State& state) {
    ErasingScene scene;
    for (int i = 0; i < 10; ++i) scene.StrokeFrame();
    engine::GraphicsDevice& device = *engine::GraphicsDevice::Current();
    long merges = 0, frameDraws = 0, frames = 0;
    for (auto _ : state) {
        device.ResetDrawCalls();
        scene.StrokeFrame();
        merges += scene.drawsBeforeCameras;  // the stroke frame draws nothing else before the cameras
        frameDraws += device.DrawCalls();
        ++frames;
    }
    const double n = static_cast<double>(frames);
    state.counters["merge_draws_per_frame"] = benchmark::Counter(static_cast<double>(merges) / n);
    state.counters["draws_per_frame"] = benchmark::Counter(static_cast<double>(frameDraws) / n);
    state.SetLabel(device.Kind() == engine::DeviceKind::Null ? "null device" : "offscreen GL");
}
BENCHMARK(BM_MergeDrawsPerFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
