// The `rubout` program as the test harness sees it: scripts run, traces are written, and bad
// command lines, scripts and assets end with the documented exit status and a message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rubout-runner-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    // Runs rubout headless with its data in the test's folder; arguments are trusted test text.
    RunResult Rubout(const std::string& args) {
        std::string cmd = std::string(RUBOUT_BINARY) + " --headless --no-gpu --data-dir '" +
                          (dir_ / "data").string() + "' " + args + " 2>&1";
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int raw = pclose(p);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return r;
    }
    std::vector<nlohmann::json> Trace(const fs::path& file) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    fs::path dir_;
};

TEST_F(RunnerTest, AnEmptyHeadlessRunWritesATraceAndExitsCleanly) {
    fs::path trace = dir_ / "t.jsonl";
    RunResult r = Rubout("--frames 10 --trace '" + trace.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = Trace(trace);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        EXPECT_TRUE(l["frame"].is_number_integer()) << l;
        EXPECT_TRUE(l["t"].is_number()) << l;
        EXPECT_TRUE(l["kind"].is_string()) << l;
    }
    auto firstScene = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l["kind"] == "scene"; });
    ASSERT_NE(firstScene, lines.end());
    EXPECT_EQ((*firstScene)["name"], "LumoLoading") << "the first scene of the build list";
    EXPECT_EQ((*firstScene)["frame"], 0) << "the first scene is up before the first frame";
}

TEST_F(RunnerTest, AGoodScriptRunsToItsEnd) {
    fs::path shot = dir_ / "shot.png";
    fs::path script = Write("good.txt",
                            "# every command once\n"
                            "wait 2\nwait-seconds 0.1\npress 0.5 0.5\nmove 0.6 0.6\nrelease\n"
                            "tap 0.1 0.9   # a comment after a command\n"
                            "drag 0.2 0.2 0.8 0.8 5\nrelease\nkey back\n"
                            "screenshot " + shot.string() + "\n");
    RunResult r = Rubout("--script '" + script.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(shot));

    // An until sees only what happens after it starts: the start-up scene lines came before.
    fs::path until = Write("until.txt", "wait 1\nuntil scene Boot 5\n");
    r = Rubout("--script '" + until.string() + "'");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("until.txt:2:"), std::string::npos) << r.output;

    fs::path quits = Write("quit.txt", "wait 1\nquit\nwait 100000\n");
    fs::path trace = dir_ / "q.jsonl";
    r = Rubout("--script '" + quits.string() + "' --trace '" + trace.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(Trace(trace).back()["frame"].get<int>(), 10) << "quit ends the run";
}

TEST_F(RunnerTest, ABadScriptExitsTwoNamingEveryBadLine) {
    fs::path script = Write("bad.txt", "wait 1\njump 3\nwait x\ntap 2 0\n");
    RunResult r = Rubout("--script '" + script.string() + "'");
    EXPECT_EQ(r.status, 2);
    for (const char* line : {"bad.txt:2:", "bad.txt:3:", "bad.txt:4:"})
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("bad.txt:1:"), std::string::npos) << r.output;

    fs::path missing = Write("missing.txt", "wait 1\nclick /Canvas/Nope\n");
    r = Rubout("--script '" + missing.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("missing.txt:2: no object at '/Canvas/Nope'"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, BadCommandLinesExitTwo) {
    struct Case { const char* args; const char* words; };
    for (Case c : {Case{"--set nope.key=1", "unknown setting 'nope.key'"},
                   Case{"--set system.language=Klingon", "system.language"},
                   Case{"--set novalue", "key=value"},
                   Case{"--size 12", "--size"},
                   Case{"--frames -3", "frames"},
                   Case{"--bogus", "bogus"},
                   Case{"--script /nonexistent/script.txt", "script.txt"}}) {
        RunResult r = Rubout(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(RunnerTest, AMalformedAssetStopsTheStartWithStatusOne) {
    Write("assets/build.json", R"({"scenes": [{"name": "Boot", "file": "scenes/boot"}]})");
    Write("assets/scenes/boot.json", R"({"name": "Boot", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    RunResult r = Rubout("--frames 3 --assets '" + (dir_ / "assets").string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("boot.json at /objects/0/components/0/type"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, PreferencesPersistInTheDataDirectory) {
    RunResult r = Rubout("--frames 1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.db"));
}

}  // namespace
