// Text figures on the offscreen GL ES context: drawing a screen of cached labels (Latin with an
// outline and shadow, Chinese plain) per frame, with the draw calls and the allocations in a
// steady frame (cached text should allocate nothing), and laying out new text each time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_support.h"
#include "engine/render/device.h"
#include "engine/render/text.h"

namespace {

using namespace engine;

void BM_CachedLabelsFrame(benchmark::State& state) {
    std::unique_ptr<GraphicsDevice> device = bench::OffscreenDeviceOrSkip(state);
    if (!device) return;
    auto latin = Font::Find("Noto Sans");
    auto chinese = Font::Find("Noto Sans CJK SC", "zh-cn");
    FontMaterial header;
    header.outlineWidth = 2;
    header.shadowOffset = {2, -3};
    const std::string labels[] = {"Level 12", "Rub out the ink to find what is hidden", "加载中",
                                  "请稍候，马上就好。"};
    auto frame = [&] {
        device->BindTarget(nullptr);
        device->Clear({0, 0, 0, 1});
        for (int i = 0; i < 20; ++i) {
            Rect rect{20, 900.0f - 44.0f * static_cast<float>(i), 500, 40};
            if (i % 2)
                TextRenderer::Draw(labels[i % 4], *latin, 28, {1, 1, 1, 1}, &header, rect,
                                   TextAlign::Center);
            else
                TextRenderer::Draw(labels[i % 4], *chinese, 24, {1, 1, 1, 1}, nullptr, rect,
                                   TextAlign::Left);
        }
    };
    frame();  // glyphs and layouts made once
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        device->ResetDrawCalls();
        long before = bench::AllocationCount();
        frame();
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["drawCalls"] = device->DrawCalls();
    state.counters["allocsPerFrame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    TextRenderer::ReleaseCaches();
}
BENCHMARK(BM_CachedLabelsFrame)->Unit(benchmark::kMicrosecond);

void BM_MeasureNewText(benchmark::State& state) {
    auto latin = Font::Find("Noto Sans");
    long n = 0;
    for (auto _ : state) {
        std::string text = "Rub out the ink, round " + std::to_string(n++);
        benchmark::DoNotOptimize(TextRenderer::Measure(text, *latin, 28, 200));
    }
}
BENCHMARK(BM_MeasureNewText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
