// Sound figures: loading the game's tune (decoded whole, as the effects are, or streamed: the
// headers and pages read, nothing decoded) and the mixer's work for one 60 Hz frame of sound
// (800 frames at 48 kHz) while the tune plays, from decoded samples or from its stream (a
// Vorbis packet decoded every frame or so, on the mixer's thread). The resident bytes of each
// form are reported as a counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/assets/asset_reader.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace {

using namespace engine;

const std::filesystem::path kMusic =
    std::filesystem::path(RUBOUT_GENERATED_ASSET_DIR) / "audio/music.ogg";

ClipOptions Form(const benchmark::State& state) {
    return state.range(0) ? ClipOptions{.streamLongerThan = 0}
                          : ClipOptions{.streamLongerThan = 1e9};
}

void BM_LoadTune(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(kMusic, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t resident = 0;
    for (auto _ : state) {
        auto clip = AudioClip::Decode("music", bytes, kMusic.string(), Form(state));
        resident = clip->streamed() ? bytes.size() : clip->Pcm().size() * sizeof(int16_t);
        benchmark::DoNotOptimize(clip);
    }
    state.counters["resident_kb"] = static_cast<double>(resident) / 1024;
    state.SetLabel(state.range(0) ? "streamed" : "decoded whole");
}

void BM_MixFrameOfTune(benchmark::State& state) {
    auto clip = AudioClip::LoadFile(kMusic, Form(state));
    World world;
    AudioMixer mixer(world);
    auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
    source->clip = clip;
    source->loop = true;
    source->Play();
    std::vector<float> out(size_t{800} * kMixerChannels);
    for (auto _ : state) {
        mixer.Render(out.data(), 800);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) ? "streamed" : "decoded whole");
}

BENCHMARK(BM_LoadTune)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFrameOfTune)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
