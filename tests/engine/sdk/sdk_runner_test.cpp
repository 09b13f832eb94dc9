// The stand-in SDKs in the `rubout` program: a broken SDK config stops the start with status 1
// and a message naming the file and key, a bad `--set` value is a usage error naming the key,
// and a run keeps its outbox in the data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class SdkRunnerTest : public ::testing::Test {
  protected:
    // Runs rubout headless with its data in the test's folder; returns the exit status.
    int Rubout(const std::string& args, std::string& output) {
        GameRun run = RunGame(dir_ / "data", "--no-gpu " + args);
        output += run.output;
        return run.status;
    }

    ScratchDir dir_{"sdk-runner"};
};

TEST_F(SdkRunnerTest, ABrokenConfigStopsTheStartNamingTheFileAndKey) {
    struct Case {
        const char* file;
        const char* text;
        const char* words;
    };
    for (const Case& c : {Case{"channel.json", R"({"ads": {"dj_mfzs": {"reslt": "failed"}}})",
                               "channel.json at /ads/dj_mfzs/reslt: unknown key"},
                          Case{"publishing.json", R"({"premium": 1})",
                               "publishing.json at /premium: expected true or false"},
                          Case{"analytics.json", R"({"build": 2})", "analytics.json at /build"}}) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir_ / "assets");
        dir_.Write("assets/build.json", R"({"scenes": [{"name": "Boot", "file": "scenes/boot"}]})");
        dir_.Write("assets/scenes/boot.json", R"({"name": "Boot"})");
        dir_.Write(std::string("assets/config/") + c.file, c.text);
        WriteAssetManifest(dir_ / "assets");
        std::string output;
        int status = Rubout("--frames 3 --assets '" + (dir_ / "assets").string() + "'", output);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find(c.words), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(dir_ / "data" / "prefs.db")) << "nothing started";
    }
}

TEST_F(SdkRunnerTest, ABadSetValueIsAUsageErrorNamingTheKey) {
    std::string output;
    int status = Rubout("--frames 1 --set channel.ads.dj_mfzs.result=later", output);
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("channel.ads.dj_mfzs.result"), std::string::npos) << output;
    EXPECT_NE(output.find("one of success, failed, not_ready"), std::string::npos) << output;
}

TEST_F(SdkRunnerTest, AGoodRunKeepsItsOutboxInTheDataDirectory) {
    std::string output;
    int status =
        Rubout("--frames 2 --set channel.name=huawei --set publishing.init_seconds=0", output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "sdk_outbox.jsonl"));
}

}  // namespace
