#include "engine/core/json_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

using testsupport::ScratchDir;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(JsonLinesFile, WritesOneCompactLineARecordFlushedAsWritten) {
    ScratchDir dir("json-lines");
    const auto file = dir / "out.jsonl";
    JsonLinesFile out;
    ASSERT_TRUE(out.Open(file, JsonLinesFile::Mode::Truncate));
    nlohmann::ordered_json record;
    record["z"] = 1;
    record["a"] = "bad \xff byte";
    record["nested"] = {{"k", nlohmann::ordered_json::array({1, 2})}};
    out.Write(record);
    // Keys keep their order, invalid UTF-8 is replaced rather than throwing, and the line is on
    // disk before the file is closed.
    EXPECT_EQ(ReadAll(file),
              "{\"z\":1,\"a\":\"bad \xEF\xBF\xBD byte\",\"nested\":{\"k\":[1,2]}}\n");
    out.Close();
    const std::string written = ReadAll(file);
    out.Write(record);  // closed: nothing
    EXPECT_EQ(ReadAll(file), written);
}

TEST(JsonLinesFile, AppendKeepsWhatWasThereAndTruncateStartsAfresh) {
    ScratchDir dir("json-lines");
    const auto file = dir.Write("out.jsonl", "{\"old\":true}\n");
    JsonLinesFile out;
    ASSERT_TRUE(out.Open(file, JsonLinesFile::Mode::Append));
    out.Write({{"new", 1}});
    EXPECT_EQ(ReadAll(file), "{\"old\":true}\n{\"new\":1}\n");
    ASSERT_TRUE(out.Open(file, JsonLinesFile::Mode::Truncate));
    EXPECT_EQ(ReadAll(file), "");
    EXPECT_FALSE(out.Open(dir / "missing" / "out.jsonl", JsonLinesFile::Mode::Append));
    EXPECT_FALSE(out.IsOpen());
}

}  // namespace
}  // namespace engine
