// The game plays from an asset root that cannot be listed, as the assets inside an APK cannot:
// every file is found through the build's manifest. A shim preloaded into the game
// (tests/support/no_listing.c) makes listing any folder of the asset root fail; folder
// permissions cannot stand in for it, since root (as CI runs) lists a folder whatever its mode.
// The same runs from the normal root and from the unlistable one leave identical traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class UnlistableAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(RUBOUT_EMULATOR).size() > 0 || std::getenv("RUBOUT_EMULATOR"))
            GTEST_SKIP() << "the shim is built for this machine, not for the emulated game";
    }
    // The environment that makes the build's asset root unlistable for a program.
    std::string Unlistable() const {
        const char* options = std::getenv("ASAN_OPTIONS");
        std::string asan = options ? options : "";
        // AddressSanitizer insists on coming first among the loaded libraries; the shim does.
        asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
        return "env LD_PRELOAD=" + ShellQuoted(RUBOUT_NO_LISTING_SHIM) +
               " RUBOUT_NO_LISTING_UNDER=" +
               ShellQuoted(fs::canonical(RUBOUT_GENERATED_ASSET_DIR)) +
               " ASAN_OPTIONS=" + ShellQuoted(asan);
    }
    // `rubout --headless` with `args`, its trace file's text; `environment` goes in front.
    GameRun Play(const std::string& environment, const std::string& name, const std::string& args,
                 std::string& trace) {
        const fs::path traceFile = dir_ / (name + ".jsonl");
        GameRun run = RunCommand(environment + " " + GameCommand() + " --headless --data-dir " +
                                 ShellQuoted(dir_ / (name + "-data")) + " --trace " +
                                 ShellQuoted(traceFile) + " " + args);
        std::ifstream in(traceFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        trace = text.str();
        return run;
    }
    ScratchDir dir_{"unlistable-assets"};
};

TEST_F(UnlistableAssets, TheShimMakesListingFail) {
    GameRun run = RunCommand(Unlistable() + " ls " +
                             ShellQuoted(fs::path(RUBOUT_GENERATED_ASSET_DIR) / "shaders"));
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no-listing: refused to list"), std::string::npos) << run.output;
    run = RunCommand(Unlistable() + " cat " +
                     ShellQuoted(fs::path(RUBOUT_GENERATED_ASSET_DIR) / "build.json"));
    EXPECT_EQ(run.status, 0) << "files still read: " << run.output;
}

TEST_F(UnlistableAssets, TheGamePlaysAsFromTheNormalRoot) {
    const fs::path script =
        dir_.Write("settings.txt",
                   "until event StartGameSegment 900\n"
                   "click /StartScreen/StartButton\nwait 30\n"
                   "click /ErasingModule/Canvas/GameScreen/Settings/SettingsButton\nwait 5\n"
                   "click /ErasingModule/Canvas/GameScreen/Settings/SettingView/Panel/SoundButton\n"
                   "click /ErasingModule/Canvas/GameScreen/Settings/SettingView/Panel/CloseButton\n"
                   "wait 5\nquit\n");
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"autoplay", "--autoplay 2"},  // on the GPU where there is one: every shader compiles
        {"settings",
         "--no-gpu --set connection.ping_address=127.0.0.1 --script " + ShellQuoted(script)},
    };
    for (const Case& c : cases) {
        std::string normal, unlistable;
        const GameRun a = Play("", std::string(c.name) + "-normal", c.args, normal);
        const GameRun b =
            Play(Unlistable(), std::string(c.name) + "-unlistable", c.args, unlistable);
        EXPECT_EQ(a.status, 0) << c.name << "\n" << a.output;
        EXPECT_EQ(b.status, 0) << c.name << "\n" << b.output;
        EXPECT_EQ(b.output.find("no-listing:"), std::string::npos)
            << c.name << ": the game listed a folder\n"
            << b.output;
        EXPECT_GT(normal.size(), 1000u) << c.name;
        EXPECT_TRUE(normal == unlistable) << c.name << ": the traces differ";
        EXPECT_EQ(a.output, b.output) << c.name;
    }
}

}  // namespace

namespace {

// A root without its manifest (or with a broken one) does not start the game: the message names
// the manifest, as it would on a phone where nothing else could find the files.
void ExpectABadManifestStopsTheStart(const std::string& device) {
    ScratchDir dir("asset-manifest-run");
    const fs::path assets = CopyShippedAssets(dir / "assets");
    struct Case {
        const char* text;
        const char* words;
    };  // nullptr: no manifest
    for (const Case c :
         {Case{nullptr, "manifest.json: the asset manifest cannot be read"},
          Case{"{\"files\": [\"build.json\",]}", "manifest.json: line 1, column"},
          Case{"{\"files\": [\"build.json\"]}", "no such asset file (not listed in"}}) {
        fs::remove(assets / "manifest.json");
        if (c.text) dir.Write("assets/manifest.json", c.text);
        fs::remove_all(dir / "data");
        const GameRun r =
            RunGame(dir / "data", device + " --frames 3 --assets " + ShellQuoted(assets));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("rubout: the game could not start: "), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
        EXPECT_NE(r.output.find((assets / "manifest.json").string()), std::string::npos)
            << r.output;
    }
}

TEST(AssetManifestRun, ARootWithoutAGoodManifestStopsTheStartNamingIt) {
    ExpectABadManifestStopsTheStart("--no-gpu");
}

// On a GPU the database opens, and the first screen's art starts, while the GL context is made.
TEST(AssetManifestOnGpu, ARootWithoutAGoodManifestStopsTheStartNamingIt) {
    ExpectABadManifestStopsTheStart("");
}

}  // namespace
