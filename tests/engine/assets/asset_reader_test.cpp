// The asset reader: names that would leave the asset root are refused, files are known from the
// root's manifest only (a file on disk that it does not list is not there, a listed one that is
// gone is an error naming it), a broken manifest is an error naming it, and the build's manifest
// lists exactly the assembled asset root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_reader.h"
#include "engine/assets/load_error.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

// Runs `body` with roots without a manifest refused, as in the game.
template <class F>
void AsInTheGame(F body) {
    AssetReader::AllowRootsWithoutManifest(false);
    try {
        body();
    } catch (...) {
        AssetReader::AllowRootsWithoutManifest(true);
        throw;
    }
    AssetReader::AllowRootsWithoutManifest(true);
}

class AssetReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Write(
            "manifest.json",
            R"({"files": ["build.json", "art/a.png", "art/sub/b.png", "art2/c.png", "gone.json"]})");
        dir_.Write("build.json", "{}");
        dir_.Write("art/a.png", "A");
        dir_.Write("art/sub/b.png", "BB");
        dir_.Write("art2/c.png", "C");
        dir_.Write("unlisted.json", "{}");
    }
    ScratchDir dir_{"asset-reader"};
};

TEST_F(AssetReaderTest, NamesThatLeaveTheRootOrAreNotPlainAreRefused) {
    const AssetReader reader(dir_.Path());
    struct Case {
        std::string name;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty name"},
        {"/etc/passwd", "absolute path"},
        {(dir_ / "build.json").string(), "absolute path"},
        {"../asset-reader/build.json", "\"..\""},
        {"art/../build.json", "\"..\""},
        {"art/..", "\"..\""},
        {"./build.json", "\".\""},
        {"art//a.png", "empty part"},
        {"art/", "empty part"},
        {"art\\a.png", "backslash"},
        {std::string("build.json\0x", 12), "NUL"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(AssetReader::CheckName(c.name).find(c.why), std::string::npos) << c.name;
        EXPECT_FALSE(reader.Exists(c.name)) << c.name;
        try {
            (void)reader.Read(c.name);
            ADD_FAILURE() << "read '" << c.name << "'";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find("is not an asset name"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(AssetReader::CheckName("art/sub/b.png"), "");
    EXPECT_EQ(AssetReader::CheckName("a..b/.hidden"), "") << "dots inside a part are plain names";
}

TEST_F(AssetReaderTest, FilesAreKnownFromTheManifestAndReadWhole) {
    const AssetReader reader(dir_.Path());
    EXPECT_FALSE(reader.Unlisted());
    EXPECT_EQ(reader.ReadText("art/sub/b.png"), "BB");
    EXPECT_TRUE(reader.Exists("art/a.png"));
    EXPECT_FALSE(reader.Exists("unlisted.json")) << "on disk, but not in the manifest";
    EXPECT_FALSE(reader.Exists("art")) << "a folder is not a file";
    EXPECT_FALSE(reader.Exists("manifest.json"));

    struct Case {
        const char* name;
        std::vector<const char*> words;
    };
    const Case faults[] = {
        {"unlisted.json", {"unlisted.json: no such asset file", "not listed in", "manifest.json"}},
        {"missing.png", {"missing.png: no such asset file"}},
        {"gone.json", {"gone.json: cannot open the file", "it is listed in manifest.json"}},
    };
    for (const Case& c : faults) {
        try {
            (void)reader.Read(c.name);
            ADD_FAILURE() << "read " << c.name;
        } catch (const LoadError& e) {
            EXPECT_EQ(e.File(), (dir_ / c.name).string());
            for (const char* w : c.words)
                EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
        }
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(reader.TryRead(c.name, bytes, error));
        EXPECT_EQ(error.rfind((dir_ / c.name).string() + ": ", 0), 0u) << error;
    }
}

TEST_F(AssetReaderTest, FoldersAreListedFromTheManifestAlone) {
    const AssetReader reader(dir_.Path());
    EXPECT_EQ(reader.List("art"), (std::vector<std::string>{"art/a.png", "art/sub/b.png"}))
        << "art2/ starts with the same letters but is another folder";
    EXPECT_EQ(reader.List("art/sub"), (std::vector<std::string>{"art/sub/b.png"}));
    EXPECT_EQ(reader.List().size(), 5u);
    EXPECT_TRUE(reader.List("nowhere").empty());
    EXPECT_TRUE(reader.List("../asset-reader").empty());
    EXPECT_TRUE(reader.FolderExists("art/sub"));
    EXPECT_FALSE(reader.FolderExists("ar"));
    EXPECT_FALSE(reader.FolderExists("art/a.png"));
}

TEST(AssetManifest, AMissingOrMalformedManifestIsAnErrorNamingIt) {
    ScratchDir dir("asset-manifest");
    struct Case {
        const char* text;
        const char* words;
    };  // text nullptr: no manifest at all
    const Case cases[] = {
        {nullptr, "the asset manifest cannot be read: cannot open the file"},
        {"{\"files\": [", "line 1, column"},
        {"[\"build.json\"]", "expected an object with \"files\""},
        {"{}", "expected an object with \"files\""},
        {R"({"files": "build.json"})", "at /files: expected a list of file names, got a string"},
        {R"({"files": ["build.json", 3]})", "at /files/1: expected a file name, got a number"},
        {R"({"files": ["../outside.json"]})",
         "at /files/0: '../outside.json' is not an asset name"},
        {R"({"files": ["/etc/passwd"]})",
         "at /files/0: '/etc/passwd' is not an asset name: an absolute path"},
        {R"({"files": [], "folders": []})", "at /folders: unknown key"},
    };
    const std::string manifest = (dir / "manifest.json").string();
    AsInTheGame([&] {
        for (const Case& c : cases) {
            fs::remove(dir / "manifest.json");
            if (c.text) dir.Write("manifest.json", c.text);
            try {
                AssetReader reader(dir.Path());
                ADD_FAILURE() << "opened with " << (c.text ? c.text : "no manifest");
            } catch (const LoadError& e) {
                EXPECT_EQ(e.File(), manifest);
                EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            }
        }
    });
}

TEST(AssetManifest, OnlyTestsReadARootWithoutOneFromDisk) {
    ScratchDir dir("asset-unlisted");
    dir.Write("stages/one.json", "{}");
    const AssetReader reader(dir.Path());  // this program allows it
    EXPECT_TRUE(reader.Unlisted());
    dir.Write("stages/two.json", "{}");
    EXPECT_EQ(reader.List("stages"),
              (std::vector<std::string>{"stages/one.json", "stages/two.json"}))
        << "asked afresh each time";
    EXPECT_EQ(reader.ReadText("stages/two.json"), "{}");
    AsInTheGame([&] { EXPECT_THROW(AssetReader{dir.Path()}, LoadError); });
}

TEST(AssetManifest, FilesOutsideEveryAssetRootAreReadFromDisk) {
    ScratchDir dir("asset-boundary");
    dir.Write("root/manifest.json", R"({"files": ["listed.txt"]})");
    dir.Write("root/listed.txt", "in");
    dir.Write("root/unlisted.txt", "hidden");
    dir.Write("outside.txt", "out");
    (void)AssetReader::Of(dir / "root");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(dir / "outside.txt", bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "out");
    ASSERT_TRUE(ReadFileBytes(dir / "root/sub/../listed.txt", bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "in");
    EXPECT_FALSE(ReadFileBytes(dir / "root/unlisted.txt", bytes, error))
        << "a file of an opened root goes through its reader";
    EXPECT_NE(error.find("not listed in"), std::string::npos) << error;
    std::string name;
    const auto sibling = AssetReader::Holding(dir / "rootless/x.txt", name);
    EXPECT_TRUE(!sibling || sibling->Root() != dir / "root") << "a sibling that starts alike";
}

// The build writes the manifest after every other asset step: it lists exactly the files of the
// assembled asset root (this test program may list folders; the game may not).
TEST(AssetManifest, TheBuildsManifestListsTheWholeAssetRoot) {
    const fs::path root = RUBOUT_GENERATED_ASSET_DIR;
    std::vector<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "manifest.json")
            onDisk.push_back(entry.path().lexically_relative(root).generic_string());
    std::sort(onDisk.begin(), onDisk.end());
    std::vector<std::string> listed;
    AsInTheGame([&] {
        const AssetReader reader(root);
        EXPECT_FALSE(reader.Unlisted());
        listed = reader.List();
    });
    EXPECT_EQ(listed, onDisk);
    for (const char* file : {"build.json", "addressables.json", "shaders/sprite.frag",
                             "fonts/fonts.json", "icon.png", "audio/music.ogg"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end()) << file;
}

}  // namespace
}  // namespace engine
