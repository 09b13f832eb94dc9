// Benchmarks of the preference store as the game uses it: every read and write goes to the
// store (nothing is cached by the game), on a file on the local disk under /tmp. A set is kept in
// memory and the frame's end commits the frame's sets with one flush. Targets: a GetInt median
// under 5 µs, a SetInt median under 20 µs, at most one flush a frame (the commit benchmarks).
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/platform/preferences.h"

namespace {

namespace fs = std::filesystem;

// A store in a fresh folder under /tmp, holding a few keys like the game's; removed afterwards.
class BenchStore {
  public:
    explicit BenchStore(
        engine::PreferenceDurability durability = engine::PreferenceDurability::PowerLoss)
        : dir_(fmt::format("/tmp/rubout-bench-prefs-{}", getpid())) {
        fs::remove_all(dir_);
        store_ = engine::PreferenceStore::Open(dir_ / "prefs.db", durability);
        for (int i = 0; i < 50; ++i) store_->SetInt(fmt::format("Stage{}", i), i);
        store_->SetInt("Level", 12);
        store_->SetString("Language", "English");
        store_->Commit();
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    engine::PreferenceStore& operator*() { return *store_; }
    engine::PreferenceStore* operator->() { return store_.get(); }

  private:
    fs::path dir_;
    std::unique_ptr<engine::PreferenceStore> store_;
};

void BM_GetIntExisting(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Level"));
}

void BM_GetIntMissing(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("NeverSet", 3));
}

void BM_GetString(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("Language"));
}

void BM_HasKey(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store->HasKey("Level"));
}

void BM_SetInt(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) store->SetInt("Level", ++value);
}

void BM_SetString(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) store->SetString("Language", fmt::format("Language{}", ++value % 10));
}

// A read of a value set in the same frame, not yet committed.
void BM_GetIntUncommitted(benchmark::State& state) {
    BenchStore store;
    store->SetInt("Level", 13);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Level"));
}

// A frame with one set: what every set cost when each was its own commit.
void BM_FrameWithOneSet(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) {
        store->SetInt("Level", ++value);
        store->Commit();
    }
}

// A frame that wins a level at the end of a lap: the lap and the index, one commit.
void BM_FrameWithALapWrap(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) {
        ++value;
        store->SetValues({{"Lap", value}, {"Level", 0}});
        store->Commit();
    }
}

// The start-up: fifteen sets (content check, stage load, switches, SDK state) in its frame.
void BM_FrameOfFifteenSets(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (int i = 0; i < 15; ++i) store->SetInt(fmt::format("Stage{}", i), value);
        store->Commit();
    }
}

// The same one-set frame without the flush to the disk (PreferenceDurability::ProcessCrash).
void BM_FrameWithOneSetNotFlushed(benchmark::State& state) {
    BenchStore store(engine::PreferenceDurability::ProcessCrash);
    int value = 0;
    for (auto _ : state) {
        store->SetInt("Level", ++value);
        store->Commit();
    }
}

// A write goes through the kernel and (by default) waits on the disk: measure the wall clock,
// not just this thread's CPU time.
#define PREFS_BENCHMARK(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()

PREFS_BENCHMARK(BM_GetIntExisting);
PREFS_BENCHMARK(BM_GetIntMissing);
PREFS_BENCHMARK(BM_GetString);
PREFS_BENCHMARK(BM_HasKey);
PREFS_BENCHMARK(BM_SetInt);
PREFS_BENCHMARK(BM_SetString);
PREFS_BENCHMARK(BM_GetIntUncommitted);
PREFS_BENCHMARK(BM_FrameWithOneSet);
PREFS_BENCHMARK(BM_FrameWithALapWrap);
PREFS_BENCHMARK(BM_FrameOfFifteenSets);
PREFS_BENCHMARK(BM_FrameWithOneSetNotFlushed);

}  // namespace

BENCHMARK_MAIN();
