// Game frames against a yardstick, in one program so both share the machine's state: the erasing
// gameplay (the erasing rig with one 4 x 4 unit object) idle and with a finger rubbing, and the
// same idle frame plus what a naive eraser would add to it: a full-resolution RGBA mask kept on
// the processor, the brush stamped into it each frame, the whole mask uploaded with
// glTexSubImage2D and drawn over the back buffer. On the null device and the offscreen GL device
// (Mesa's software rasteriser here), at 540x960 and 1080x1920.
//
// Every frame ends with glFinish, so the rasteriser's work is in the frame's real time (a phone's
// swap waits for it the same way); the label names the device the case ran on. The report
// (bench/performance_report.py) sets the rubbing frame against the naive one: the studio's goal
// is at most a third of it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/erasing_scene.h"
#include "engine/assets/asset_database.h"
#include "engine/engine_types.h"
#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/graphics.h"
#include "engine/render/render_fields.h"
#include "engine/render/texture.h"

namespace {

using engine::bench::ErasingScene;

enum Device { kNull, kOffscreen };
enum Mode { kIdle, kRubbing, kNaive };
const char* const kModeNames[] = {"idle", "rubbing", "naive_eraser"};

// The naive eraser: a mask the size of the back buffer, opaque where the stage is still covered;
// the brush clears a disc of it, and the whole mask goes to the GPU and over the screen.
class NaiveEraser {
  public:
    NaiveEraser(int width, int height)
        : width_(width),
          height_(height),
          mask_(std::make_shared<engine::Texture>(width, height, true)),
          pixels_(static_cast<size_t>(width) * height, engine::Color32{255, 255, 255, 255}) {
        mask_->SetPixels32(pixels_);
        mask_->GlTexture();  // allocated once; each frame replaces its contents
    }

    // Clears a disc of `radius` pixels at (cx, cy) (origin bottom left), uploads and draws the
    // mask.
    void Frame(float cx, float cy, float radius) {
        const int y0 = std::max(0, static_cast<int>(cy - radius)),
                  y1 = std::min(height_ - 1, static_cast<int>(cy + radius));
        const int x0 = std::max(0, static_cast<int>(cx - radius)),
                  x1 = std::min(width_ - 1, static_cast<int>(cx + radius));
        const float r2 = radius * radius;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                if (dx * dx + dy * dy <= r2) pixels_[static_cast<size_t>(y) * width_ + x].a = 0;
            }
        if (engine::GraphicsDevice::HasGpu()) {
            engine::gl::BindTexture(GL_TEXTURE_2D, mask_->GlTexture());
            engine::gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA,
                                      GL_UNSIGNED_BYTE, pixels_.data());
        }
        engine::Graphics::Blit(mask_.get(), nullptr,
                               engine::Graphics::DefaultSpriteMaterial().get());
    }

  private:
    int width_, height_;
    std::shared_ptr<engine::Texture> mask_;
    std::vector<engine::Color32> pixels_;
};

void EndFrame() {
    if (engine::GraphicsDevice::HasGpu()) engine::gl::Finish();
}

void BM_GameFrame(benchmark::State& state) {
    const auto device = static_cast<Device>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    const int width = static_cast<int>(state.range(2)), height = width * 16 / 9;
    std::unique_ptr<engine::GraphicsDevice> gd =
        device == kNull ? engine::GraphicsDevice::CreateNull(width, height)
                        : engine::bench::OffscreenDeviceOrSkip(state, width, height);
    if (!gd) return;
    ErasingScene scene(std::move(gd));
    for (int i = 0; i < 30; ++i) scene.StrokeFrame();  // the stroke under way, pools sized
    if (mode != kRubbing) scene.LiftFinger();
    std::unique_ptr<NaiveEraser> naive;
    if (mode == kNaive) naive = std::make_unique<NaiveEraser>(width, height);
    // The naive brush: the emitter's particle size (1.2 units) as a disc, following the sweep.
    const float radius = 0.6f / scene.UnitsPerPixel();
    float x = 0, direction = 1;
    for (auto _ : state) {
        if (mode == kRubbing) {
            scene.StrokeFrame();
        } else {
            scene.IdleFrame();
            if (naive) {
                x += 0.1f * direction;
                if (x > 2 || x < -2) direction = -direction;
                naive->Frame(static_cast<float>(width) * 0.5f + x / scene.UnitsPerPixel(),
                             static_cast<float>(height) * 0.5f, radius);
            }
        }
        EndFrame();
    }
    state.SetLabel(std::string(kModeNames[mode]) + " " + std::to_string(width) + "x" +
                   std::to_string(height) + " " +
                   (scene.Device().Kind() == engine::DeviceKind::Null ? "null" : "gpu"));
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"device", "mode", "width"})
    ->ArgsProduct({{kNull, kOffscreen}, {kIdle, kRubbing, kNaive}, {540, 1080}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Whether the driver tells how much GPU memory the game holds: GL_NVX_gpu_memory_info (NVIDIA's
// drivers and some of Mesa's) or GL_ATI_meminfo (AMD's). Loads level 1's art at 1080x1920 and
// reports the memory in use when one of them is there; Mesa's software rasteriser (llvmpipe) has
// neither, and the label says so.
void BM_GpuMemoryInfo(benchmark::State& state) {
    auto device = engine::bench::OffscreenDeviceOrSkip(state, 1080, 1920);
    if (!device) return;
    engine::AssetDatabase db(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
    engine::RegisterEngineTypes();
    engine::RegisterRenderResources(db);
    std::vector<std::shared_ptr<engine::Texture>> art;
    db.RegisterPrefetch("sprite:", [&art](engine::AssetDatabase& d, const std::string& path) {
        art.push_back(d.LoadResource<engine::Texture>(path));
    });
    db.PrefetchTemplate("stages/level01");
    for (auto& t : art) t->GlTexture();
    engine::gl::Finish();
    using GetIntegerv = void (*)(GLenum, GLint*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    const auto* extensions = reinterpret_cast<const char*>(engine::gl::GetString(GL_EXTENSIONS));
    const auto* renderer = reinterpret_cast<const char*>(engine::gl::GetString(GL_RENDERER));
    const std::string list = extensions ? extensions : "";
    std::string how = "no GL_NVX_gpu_memory_info nor GL_ATI_meminfo: GPU memory cannot be read";
    GLint kb[4] = {};
    if (getIntegerv && list.find("GL_NVX_gpu_memory_info") != std::string::npos) {
        GLint total = 0, available = 0;
        getIntegerv(0x9048, &total);      // GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
        getIntegerv(0x9049, &available);  // GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
        state.counters["gpu_used_mb"] = static_cast<double>(total - available) / 1024.0;
        how = "GL_NVX_gpu_memory_info";
    } else if (getIntegerv && list.find("GL_ATI_meminfo") != std::string::npos) {
        getIntegerv(0x87FC, kb);  // TEXTURE_FREE_MEMORY_ATI: free KB, largest block, ...
        state.counters["gpu_texture_free_mb"] = static_cast<double>(kb[0]) / 1024.0;
        how = "GL_ATI_meminfo";
    }
    for (auto _ : state) benchmark::DoNotOptimize(kb);
    state.SetLabel(std::string(renderer ? renderer : "?") + "; " + how);
}
BENCHMARK(BM_GpuMemoryInfo)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
