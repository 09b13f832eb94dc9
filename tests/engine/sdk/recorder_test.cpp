// The outbox every stand-in SDK call is queued in: it is set aside once it holds its limit, so
// that years of play do not fill the disk, and no record is lost at the change.
#include "engine/sdk/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace engine::sdk {
namespace {

namespace fs = std::filesystem;

std::vector<int> Numbers(const fs::path& file) {
    std::vector<int> numbers;
    for (const auto& record : testsupport::ReadTrace(file)) numbers.push_back(record["args"]["i"]);
    return numbers;
}

TEST(RecorderOutbox, IsSetAsideAtItsLimitKeepingTheNewestRecordsInOrder) {
    testsupport::ScratchDir dir("recorder");
    const fs::path outbox = dir / "sdk_outbox.jsonl", aside = dir / "sdk_outbox.jsonl.1";
    constexpr std::uintmax_t kLimit = 600;  // about ten records
    int next = 0;
    auto record = [&](int count) {
        for (int end = next + count; next < end; ++next)
            Recorder::Call("analytics", "design_event", {{"i", next}});
    };
    Recorder::OpenOutbox(outbox, kLimit);
    record(25);
    Recorder::CloseOutbox();
    // Opened again (the next run), it goes on counting from the file's size.
    Recorder::OpenOutbox(outbox, kLimit);
    record(7);
    Recorder::CloseOutbox();

    EXPECT_LE(fs::file_size(outbox), kLimit);
    EXPECT_LE(fs::file_size(aside), kLimit);
    std::vector<int> kept = Numbers(aside), newest = Numbers(outbox);
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(newest.empty());
    kept.insert(kept.end(), newest.begin(), newest.end());
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], kept[i - 1] + 1) << "a record was lost at a change";
    EXPECT_EQ(kept.back(), next - 1);
    // It was set aside when the next record would not fit: full to within one record.
    const std::uintmax_t line = fs::file_size(aside) / Numbers(aside).size();
    EXPECT_GT(fs::file_size(aside) + line + 8, kLimit);
}

}  // namespace
}  // namespace engine::sdk
