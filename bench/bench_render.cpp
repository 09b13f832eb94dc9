// Rendering figures on the offscreen GL ES context (Mesa llvmpipe): one 540x960 frame with 200
// sprites (four textures, in sorting-order groups) and 500 live particles. Reports the processor
// time per frame, the draw calls and quads of a frame, and the allocations in a steady frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/bench_support.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace {

using namespace engine;

void BM_SpritesAndParticlesFrame(benchmark::State& state) {
    std::unique_ptr<GraphicsDevice> device = bench::OffscreenDeviceOrSkip(state);
    if (!device) return;
    World world;
    SceneRenderer renderer(world);
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->transform()->SetLocalPosition({0, 0, -10});
    auto* camera = camObject->AddComponent<Camera>();
    camera->main = true;
    camera->orthographicSize = 4.8f;

    std::shared_ptr<Texture> textures[4];
    for (int t = 0; t < 4; ++t) {
        textures[t] = std::make_shared<Texture>(64, 64, true);
        std::vector<Color32> px(static_cast<size_t>(64) * 64,
                                Color32{static_cast<uint8_t>(60 * t), 200, 100, 255});
        textures[t]->SetPixels32(px);
    }
    for (int i = 0; i < 200; ++i) {
        GameObject* go = GameObject::Create("Sprite");
        go->transform()->SetLocalPosition({-2.5f + 0.025f * i, -4.5f + 0.045f * i, 0});
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::Create(textures[i / 50]);
        sr->sortingOrder = i / 50;
    }
    GameObject* emitterObject = GameObject::Create("Particles");
    auto* ps = emitterObject->AddComponent<ParticleSystem>();
    ps->main.maxParticles = 500;
    ps->main.startLifetime = 100;
    ps->main.startSpeed = 0.01f;
    ps->main.startSize = 0.2f;
    ps->shape.radius = 2;
    ps->emission.rateOverTime = 0;
    ps->renderer.sortingOrder = 10;
    ps->Emit(500);
    for (int i = 0; i < 10; ++i) world.Step();

    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        long before = bench::AllocationCount();
        world.Step();
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["drawCalls"] = renderer.LastDrawCalls();
    state.counters["quads"] = renderer.LastQuads();
    state.counters["particles"] = ps->ParticleCount();
    state.counters["allocsPerFrame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}
// Main-thread time (our frame: simulation, sorting, batching, GL calls) and the whole process's
// (with llvmpipe's rasteriser threads).
BENCHMARK(BM_SpritesAndParticlesFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesAndParticlesFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
