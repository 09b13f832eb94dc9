// Replays the loader fuzz target's corpus (fuzz/corpus) through the same entry point, so every
// input that once found a fault keeps being checked in the normal test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "fuzz/loader_fuzz_body.h"

namespace {

TEST(LoaderFuzzCorpus, EveryInputLoadsOrIsRefusedCleanly) {
    namespace fs = std::filesystem;
    size_t replayed = 0;
    engine::Log::SetEcho(false);
    for (const auto& entry : fs::directory_iterator(RUBOUT_FUZZ_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NO_THROW(fuzzing::LoadTemplateFromBytes(reinterpret_cast<const uint8_t*>(data.data()),
                                                      data.size()));
        ++replayed;
    }
    engine::Log::SetEcho(true);
    EXPECT_GT(replayed, 5u) << "the corpus is missing";
}

}  // namespace
