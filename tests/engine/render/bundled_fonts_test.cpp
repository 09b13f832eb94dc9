// The fonts the game ships: the subsets the build makes hold every character the game's texts
// use, Font::Find takes them before fontconfig, and a broken font list is named clearly.
#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/render/font_library.h"
#include "engine/render/text.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Checks the built font files glyph by glyph against the JSON texts, then the lookup from a family
// name to one of those files. CodePoints and Collect turn a parsed JSON tree into the set of
// characters a font must provide. Font::UseBundledFonts changes state that later Font::Find calls
// read, so a test calls it first and the fixture resets it afterwards. Broken lists and unlisted
// files must throw a std::runtime_error, whose message is checked by fragments.
const fs::path kFonts = fs::path(RUBOUT_GENERATED_ASSET_DIR) / "fonts";

// The code points of UTF-8 text (the tables are valid UTF-8; the JSON parser checked that).
std::set<char32_t> CodePoints(const std::string& text) {
    std::set<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives U+00E9.
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Control characters such as line breaks are left out, so no glyph is asked of a font for
        // them.
        if (c >= 0x20) out.insert(c);
        i += length;
    }
    return out;
}

// Walks the tree depth first, adding to `out`; numbers, booleans and nulls add nothing.
void Collect(const nlohmann::json& j, std::set<char32_t>& out) {
    if (j.is_string()) {
        out.merge(CodePoints(j.get<std::string>()));
    } else if (j.is_structured()) {
        for (const auto& [key, value] : j.items()) {
            // items() gives array elements their index as the key, so without this test an array
            // would add digits that are not in the file.
            if (j.is_object()) out.merge(CodePoints(key));
            Collect(value, out);
        }
    }
}

class BundledFonts : public ::testing::Test {
  protected:
    // TTF_Init counts its calls, so it runs only when the library is not yet up; a failure here
    // keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError(); }
    // An empty path drops the bundled fonts, so the choice does not leak into the next test, even
    // after a failed assertion.
    void TearDown() override { Font::UseBundledFonts({}); }
};

TEST_F(BundledFonts, TheChineseSubsetHoldsEveryCharacterOfTheTextsAndTheLatinOneTheEnglish) {
    TTF_Font* chinese = TTF_OpenFont((kFonts / "NotoSansCJKsc-Regular.otf").c_str(), 16);
    TTF_Font* latin = TTF_OpenFont((kFonts / "NotoSans-Regular.ttf").c_str(), 16);
    ASSERT_TRUE(chinese && latin) << "the build makes the fonts: " << TTF_GetError();
    for (const fs::path folder : {"texts", "scenes"}) {
        for (const auto& entry :
             fs::directory_iterator(fs::path(RUBOUT_DEFAULT_ASSET_DIR) / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::set<char32_t> used;
            Collect(nlohmann::json::parse(std::ifstream(entry.path())), used);
            // Only English is held to the Latin font; the Chinese font must cover every file,
            // English too.
            const bool english = entry.path().filename() == "en.json";
            for (char32_t c : used) {
                EXPECT_TRUE(TTF_GlyphIsProvided32(chinese, c))
                    << entry.path() << " uses U+" << std::hex << std::uppercase
                    << static_cast<unsigned>(c) << ", which the Chinese font lacks";
                if (english) {
                    EXPECT_TRUE(TTF_GlyphIsProvided32(latin, c))
                        << entry.path() << " uses U+" << std::hex << std::uppercase
                        << static_cast<unsigned>(c) << ", which the Latin font lacks";
                }
            }
        }
    }
    // A subset, not the whole face: a common character no text uses is not there.
    EXPECT_FALSE(TTF_GlyphIsProvided32(chinese, U'龘'));
    TTF_CloseFont(chinese);
    TTF_CloseFont(latin);
}

TEST_F(BundledFonts, FindTakesTheGamesOwnFontsBeforeFontconfig) {
    ASSERT_EQ(Font::UseBundledFonts(kFonts), 2u);
    auto font = Font::Find("noto sans cjk sc", "zh-cn");
    EXPECT_EQ(fs::path(font->File()), kFonts / "NotoSansCJKsc-Regular.otf");
    EXPECT_EQ(font->FaceIndex(), 0);
    EXPECT_EQ(fs::path(Font::Find("Noto Sans")->File()), kFonts / "NotoSans-Regular.ttf");
    Font::UseBundledFonts({});
    EXPECT_NE(fs::path(Font::Find("Noto Sans CJK SC", "zh-cn")->File()).parent_path(), kFonts)
        << "without the game's fonts fontconfig finds the installed ones";
}

TEST_F(BundledFonts, ABrokenFontListIsNamed) {
    testsupport::ScratchDir dir{"fonts"};
    struct Case {
        const char* list;  // nullptr: no list at all
        const char* words;
    };
    for (Case c : {Case{nullptr, "cannot read"}, Case{"[1, 2]", "is not a JSON object"},
                   Case{"{\"Noto Sans\": 3}", "\"Noto Sans\" is not a string"},
                   Case{"{\"Noto Sans\": \"gone.ttf\"}", "gone.ttf', which is not there"}}) {
        // Each round starts without a list, so the nullptr case really has none; removing a file
        // that is not there is no error.
        fs::remove(dir.Path() / "fonts.json");
        if (c.list) dir.Write("fonts.json", c.list);
        try {
            Font::UseBundledFonts(dir.Path());
            // Reached only when nothing was thrown; being non-fatal, it lets the remaining cases
            // run.
            ADD_FAILURE() << "accepted " << (c.list ? c.list : "no list");
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("fonts.json"), std::string::npos) << e.what();
        }
    }
}

// The list and the font files go through the asset reader: a font the root's manifest does not
// list is not there, even on disk, and a listed one opens from the bytes read.
TEST_F(BundledFonts, TheFontsAreReadThroughTheAssetRootsManifest) {
    testsupport::ScratchDir dir{"fonts-manifest"};
    fs::create_directories(dir / "root/fonts");
    fs::copy_file(kFonts / "NotoSans-Regular.ttf", dir / "root/fonts/latin.ttf");
    dir.Write("root/fonts/fonts.json", R"({"Noto Sans": "latin.ttf"})");
    dir.Write("root/manifest.json", R"({"files": ["fonts/fonts.json", "fonts/latin.ttf"]})");
    ASSERT_EQ(Font::UseBundledFonts(dir / "root/fonts"), 1u);
    auto font = Font::Find("Noto Sans");
    EXPECT_EQ(fs::path(font->File()), dir / "root/fonts/latin.ttf");
    TTF_Font* ttf = TtfAt(*font, 16);
    ASSERT_NE(ttf, nullptr);
    // The family name comes from the font data itself, not from the list or the file name
    // latin.ttf.
    EXPECT_STREQ(TTF_FontFaceFamilyName(ttf), "Noto Sans");
    int width = 0;
    EXPECT_EQ(TTF_SizeUTF8(ttf, "Rub Out", &width, nullptr), 0);
    EXPECT_GT(width, 20);

    // The second root differs only in its manifest: latin.ttf is on disk and in fonts.json but not
    // among the manifest's files, and must be reported in the same words as a file gone from disk.
    testsupport::ScratchDir other{"fonts-unlisted"};
    fs::create_directories(other / "root/fonts");
    fs::copy_file(kFonts / "NotoSans-Regular.ttf", other / "root/fonts/latin.ttf");
    other.Write("root/fonts/fonts.json", R"({"Noto Sans": "latin.ttf"})");
    other.Write("root/manifest.json", R"({"files": ["fonts/fonts.json"]})");
    try {
        Font::UseBundledFonts(other / "root/fonts");
        ADD_FAILURE() << "took a font the manifest does not list";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("latin.ttf', which is not there"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace engine
