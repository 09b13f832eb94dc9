// JSON parsing against the outside JSONTestSuite: y_ files must parse, n_ files must be refused
// with a message naming the file and a line and column, i_ files may go either way but must never
// crash. And our own messages: line/column, the depth limit, JSON pointers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/json.h"
#include "tests/support/testdata.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path SuiteDir() {
    return testsupport::TestdataDir() / "jsontestsuite" / "test_parsing";
}

std::vector<fs::path> SuiteFiles() {
    std::vector<fs::path> files;
    if (!testsupport::TestdataDir().empty() && fs::is_directory(SuiteDir()))
        for (const auto& e : fs::directory_iterator(SuiteDir()))
            if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class JsonSuiteTest : public ::testing::TestWithParam<fs::path> {};
// Without the outside suite there are no cases (JsonSuite.IsPresent says it is skipped).
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JsonSuiteTest);

TEST_P(JsonSuiteTest, ParsesAsTheSuiteExpects) {
    const fs::path& file = GetParam();
    const std::string name = file.filename().string();
    const std::string text = Read(file);
    bool accepted = false;
    std::string message;
    try {
        ParseJson(text, name);
        accepted = true;
    } catch (const LoadError& e) {
        message = e.what();
    }
    if (name.starts_with("y_")) {
        EXPECT_TRUE(accepted) << name << " must parse: " << message;
    } else if (name.starts_with("n_")) {
        ASSERT_FALSE(accepted) << name << " must be refused";
        EXPECT_TRUE(message.starts_with(name + ": line ")) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, JsonSuiteTest, ::testing::ValuesIn(SuiteFiles()),
                         [](const auto& info) {
                             std::string s = info.param.stem().string();
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s + "_" + std::to_string(info.index);
                         });

TEST(JsonSuite, IsPresent) {
    RUBOUT_REQUIRE_TESTDATA();
    auto files = SuiteFiles();
    ASSERT_GT(files.size(), 100u) << "the outside suite is missing from " << SuiteDir();
    size_t y = 0, n = 0;
    for (const auto& f : files) {
        y += f.filename().string().starts_with("y_");
        n += f.filename().string().starts_with("n_");
    }
    EXPECT_GT(y, 50u);
    EXPECT_GT(n, 100u);
}

TEST(JsonMessages, NameLineColumnAndWhatWasExpected) {
    struct Case {
        std::string text;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "line 3, column 7"},
        {"{\"a\": 1} x", "line 1, column 10"},
        {"", "line 1"},
        {"[1, 2", "line 1"},
        {std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'),
         "nesting deeper than 512"},
        {"\"\xff\"", "line 1"},
    };
    for (const Case& c : cases) {
        try {
            ParseJson(c.text, "case.json");
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 40);
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_EQ(e.File(), "case.json");
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(
        ParseJson(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), "ok.json"));
    EXPECT_NO_THROW(ParseJson("[\"[[[[\"]", "brackets-in-strings.json"));
    EXPECT_THROW(LoadJsonFile("/nonexistent/file.json"), LoadError);
}

TEST(JsonMessages, PointersEscapeAsRfc6901Says) {
    EXPECT_EQ(JsonPath("/children/0", "name"), "/children/0/name");
    EXPECT_EQ(JsonPath("", "a/b~c"), "/a~1b~0c");
    EXPECT_EQ(JsonPath("/list", size_t{3}), "/list/3");
}

}  // namespace
}  // namespace engine
