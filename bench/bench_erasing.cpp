// The erasing gameplay under load: a finger sweeping a large erasable object back and forth.
// Reports the allocations of a stroke frame (expected 0 once the stroke is under way), the time
// of the stroke logic alone (ErasingLogic's frame update, expected well under 5 us), and the draws
// of a stroke frame (none before the cameras: the brush stamps go straight into the kept marks
// after the main camera). Runs on the offscreen GL
// device when one can be made, else on the null device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/support/bench_support.h"
#include "bench/support/erasing_scene.h"
#include "engine/render/device.h"
#include "erasing/erasing_logic.h"

namespace {

using engine::bench::ErasingScene;

// The erasing logic, timing its own frame update.
class TimedErasingLogic : public game::ErasingLogic {
  public:
    double updateSeconds = 0;

  protected:
    void Update() override {
        const auto t0 = std::chrono::steady_clock::now();
        ErasingLogic::Update();
        updateSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

TimedErasingLogic& Timed(ErasingScene& scene) {
    return static_cast<TimedErasingLogic&>(scene.Logic());
}

void BM_StrokeFrameAllocations(benchmark::State& state) {
    ErasingScene scene(engine::bench::OffscreenOrNullDevice(),
                       std::make_unique<TimedErasingLogic>());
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
    ErasingScene scene(engine::bench::OffscreenOrNullDevice(),
                       std::make_unique<TimedErasingLogic>());
    for (int i = 0; i < 60; ++i) scene.StrokeFrame();
    for (auto _ : state) {
        scene.StrokeFrame();
        state.SetIterationTime(Timed(scene).updateSeconds);
    }
    state.SetLabel("ErasingLogic::Update only; budget 5 us");
}
// A fixed number of frames: the manual time is tiny next to the frame around it.
BENCHMARK(BM_StrokeLogicPerFrame)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_StrokeDrawsPerFrame(benchmark::State& state) {
    ErasingScene scene(engine::bench::OffscreenOrNullDevice(),
                       std::make_unique<TimedErasingLogic>());
    for (int i = 0; i < 10; ++i) scene.StrokeFrame();
    engine::GraphicsDevice& device = *engine::GraphicsDevice::Current();
    long early = 0, frameDraws = 0, frames = 0;
    for (auto _ : state) {
        device.ResetDrawCalls();
        scene.StrokeFrame();
        early += scene.DrawsBeforeCameras();  // the brush stamps come after the main camera
        frameDraws += device.DrawCalls();
        ++frames;
    }
    const double n = static_cast<double>(frames);
    state.counters["draws_before_cameras_per_frame"] =
        benchmark::Counter(static_cast<double>(early) / n);
    state.counters["draws_per_frame"] = benchmark::Counter(static_cast<double>(frameDraws) / n);
    state.SetLabel(device.Kind() == engine::DeviceKind::Null ? "null device" : "offscreen GL");
}
BENCHMARK(BM_StrokeDrawsPerFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
