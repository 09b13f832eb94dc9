// Replays every fuzz target's seed corpus (fuzz/corpus/<target>) through the same entry point the
// fuzzer uses, so each input that once found a fault keeps being checked in the normal test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

class FuzzCorpus : public testing::TestWithParam<fuzzing::FuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputIsReadOrRefusedCleanly) {
    const fuzzing::FuzzTarget& target = GetParam();
    const fs::path folder = fs::path(RUBOUT_FUZZ_CORPUS) / target.name;
    ASSERT_TRUE(fs::is_directory(folder))
        << "the seed corpus of '" << target.name << "' is missing";
    bool any = false;
    engine::Log::SetEcho(false);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NO_THROW(target.run(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
        any = true;
    }
    engine::Log::SetEcho(true);
    EXPECT_TRUE(any) << "the seed corpus of '" << target.name << "' is empty";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(fuzzing::FuzzTargets()),
                         [](const testing::TestParamInfo<fuzzing::FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
