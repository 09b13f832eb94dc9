// The PNG decoder against PngSuite: every valid image decodes to the expected 8-bit RGBA (16-bit
// images within 1), every corrupt image is refused with a message naming its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/json.h"
#include "engine/render/png.h"
#include "tests/support/testdata.h"

namespace engine {
namespace {

// Runs ReadPng over a folder of images and compares the pixels with JSON arrays of channel values
// stored beside it. A file name starting with 'x' marks a corrupt image, so the two suite tests
// split one sorted list between them. Each counts the images it handled, so an empty folder cannot
// pass unnoticed.
const std::filesystem::path kSuite = testsupport::TestdataDir() / "pngsuite";

// Sorted because directory iteration has no fixed order, so failures come in the same order on
// each run.
std::vector<std::filesystem::path> SuiteImages() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kSuite / "png"))
        if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PngSuite, EveryValidImageDecodesToItsExpectedPixels) {
    RUBOUT_REQUIRE_TESTDATA();
    int checked = 0;
    for (const auto& file : SuiteImages()) {
        const std::string name = file.stem().string();
        if (name.front() == 'x') continue;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        std::string error;
        ASSERT_TRUE(ReadPng(file, w, h, rgba, &error)) << error;
        const bool sixteen = name.size() >= 2 && name.substr(name.size() - 2) == "16";
        std::filesystem::path to8 = kSuite / "expected" / (name + "_to8.json");
        // A 16-bit image is compared with its _to8 file where there is one; otherwise the plain
        // file's values are taken as 16-bit and scaled below.
        bool scaled = sixteen && !std::filesystem::exists(to8);
        nlohmann::json expected =
            LoadJsonFile(scaled || !sixteen ? kSuite / "expected" / (name + ".json") : to8);
        // Fatal, because the loop below indexes `expected` by positions in `rgba`.
        ASSERT_EQ(expected.size(), rgba.size()) << name << ": " << w << "x" << h;
        int tolerance = sixteen ? 1 : 0;
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < rgba.size(); ++i) {
            int want = expected[i].get<int>();
            // Adding half the divisor before dividing rounds to nearest: 128 gives 513 / 514 = 0,
            // 129 gives 515 / 514 = 1, and 65535 gives 255.
            if (scaled) want = (want * 2 + 257) / (2 * 257);  // value / 257, rounded
            int diff = std::abs(want - rgba[i]);
            // Only the largest difference is kept, so a bad image gives one message and not one
            // per channel.
            if (diff > worst) {
                worst = diff;
                at = i;
            }
        }
        EXPECT_LE(worst, tolerance) << name << ": channel " << at << " is " << int(rgba[at])
                                    << ", expected about " << expected[at];
        ++checked;
    }
    EXPECT_GT(checked, 150) << "the suite's valid images were found";
}

TEST(PngSuite, EveryCorruptImageIsRefusedNamingTheFile) {
    RUBOUT_REQUIRE_TESTDATA();
    int refused = 0;
    for (const auto& file : SuiteImages()) {
        const std::string name = file.stem().string();
        if (name.front() != 'x') continue;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_FALSE(ReadPng(file, w, h, rgba, &error)) << name << " must be refused";
        EXPECT_NE(error.find(file.filename().string()), std::string::npos)
            << "message names the file: " << error;
        EXPECT_TRUE(rgba.empty()) << name << ": nothing half-read";
        ++refused;
    }
    EXPECT_GE(refused, 14);
}

// Needs no test data: the path is missing whether or not the suite is there.
TEST(PngSuite, AMissingFileIsReported) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_FALSE(ReadPng(kSuite / "png" / "no-such-image.png", w, h, rgba, &error));
    EXPECT_NE(error.find("no-such-image.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
