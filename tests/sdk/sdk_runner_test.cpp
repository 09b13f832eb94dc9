// The stand-in SDKs in the `rubout` program: a broken SDK config stops the start with status 1
// and a message naming the file and key, a bad `--set` value is a usage error naming the key,
// and a run keeps its outbox in the data directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SdkRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rubout-sdk-runner-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Runs rubout headless with its data in the test's folder; returns the exit status.
    int Rubout(const std::string& args, std::string& output) {
        std::string cmd = std::string(RUBOUT_BINARY) + " --headless --no-gpu --data-dir '" +
                          (dir_ / "data").string() + "' " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        int raw = pclose(p);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir_;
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
        Write("assets/build.json", R"({"scenes": [{"name": "Boot", "file": "scenes/boot"}]})");
        Write("assets/scenes/boot.json", R"({"name": "Boot"})");
        Write(std::string("assets/config/") + c.file, c.text);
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
    int status = Rubout("--frames 2 --set channel.name=huawei --set publishing.init_seconds=0", output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "sdk_outbox.jsonl"));
}

}  // namespace
