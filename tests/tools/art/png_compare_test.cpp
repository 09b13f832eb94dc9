// rubout-png-compare: what it counts as a visible difference and as a change to the game.
#include "tools/art/png_compare.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/render/png.h"
#include "erasing/progress_grid.h"
#include "tests/support/scratch_dir.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

std::vector<uint8_t> Filled(int width, int height, Pixel p) {
    std::vector<uint8_t> out;
    for (int i = 0; i < width * height; ++i) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct OnePixelCase {
    const char* what;
    Pixel original, packed;
    std::array<int, 4> max;
    uint64_t visible, gridFlips;
};

class PngCompareOnePixel : public ::testing::TestWithParam<OnePixelCase> {};

TEST_P(PngCompareOnePixel, CountsWhatShows) {
    const OnePixelCase& c = GetParam();
    const arttool::PixelError e =
        arttool::ComparePixels(Filled(1, 1, c.original), Filled(1, 1, c.packed), 1, 1);
    EXPECT_EQ(e.max, c.max);
    EXPECT_EQ(e.visible, c.visible);
    EXPECT_EQ(e.pixels, 1u);
    EXPECT_EQ(e.gridFlips, c.gridFlips);
    // The single pixel is the sample of every grid cell.
    EXPECT_EQ(e.gridCells, c.gridFlips * game::progress_grid::kWidth * game::progress_grid::kWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngCompareOnePixel,
    ::testing::Values(
        OnePixelCase{"same", {10, 20, 30, 255}, {10, 20, 30, 255}, {0, 0, 0, 0}, 1, 0},
        // A fully transparent pixel's colour is never seen.
        OnePixelCase{"transparentRecoloured", {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}, 0, 0},
        // Colour counts as blended: at half alpha, 200 against 100 shows as 100 against 50.
        OnePixelCase{"halfAlphaColour", {200, 0, 0, 128}, {100, 0, 0, 128}, {50, 0, 0, 0}, 1, 0},
        OnePixelCase{"opaqueColour", {200, 40, 0, 255}, {190, 41, 0, 255}, {10, 1, 0, 0}, 1, 0},
        // The grids count alpha 26 and up as solid: 25 -> 26 crosses, 0 -> 25 and 26 -> 255 not.
        OnePixelCase{"alphaCrossesTheGrid", {9, 9, 9, 25}, {9, 9, 9, 26}, {0, 0, 0, 1}, 1, 1},
        OnePixelCase{"alphaStaysClear", {9, 9, 9, 0}, {9, 9, 9, 25}, {1, 1, 1, 25}, 1, 0},
        OnePixelCase{"alphaStaysSolid", {9, 9, 9, 26}, {9, 9, 9, 255}, {8, 8, 8, 229}, 1, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Only the pixels the progress grid samples can change the game: 16 x 16 samples of a 32 x 32
// image, every other pixel from the bottom left (the grid's rows count from the bottom).
TEST(PngCompareGrid, OnlySampledPixelsChangeCells) {
    const int w = 32, h = 32;
    const std::vector<uint8_t> solid = Filled(w, h, {0, 0, 0, 255});
    auto clearedAt = [&](int x, int rowFromTop) {
        std::vector<uint8_t> out = solid;
        out[(static_cast<size_t>(rowFromTop) * w + x) * 4 + 3] = 0;
        return out;
    };
    const arttool::PixelError bottomLeft = arttool::ComparePixels(solid, clearedAt(0, h - 1), w, h);
    EXPECT_EQ(bottomLeft.gridFlips, 1u);
    EXPECT_EQ(bottomLeft.gridCells, 1u);
    const arttool::PixelError between = arttool::ComparePixels(solid, clearedAt(1, h - 2), w, h);
    EXPECT_EQ(between.gridFlips, 1u);
    EXPECT_EQ(between.gridCells, 0u);
    // The top left pixel is never sampled: the highest sampled row is the 31st from the bottom.
    EXPECT_EQ(arttool::ComparePixels(solid, clearedAt(0, 0), w, h).gridCells, 0u);
    EXPECT_EQ(arttool::ComparePixels(solid, clearedAt(0, 1), w, h).gridCells, 1u);
}

TEST(PngCompareTotals, MeansAreOverWhatEachChannelCovers) {
    // Three pixels: one transparent in both (recoloured: unseen), one with red off by 4, one
    // black with alpha off by 3.
    const std::vector<uint8_t> a = {0, 0, 0, 0, 100, 0, 0, 255, 0, 0, 0, 255};
    const std::vector<uint8_t> b = {50, 0, 0, 0, 104, 0, 0, 255, 0, 0, 0, 252};
    arttool::PixelError total = arttool::ComparePixels(a, b, 3, 1);
    EXPECT_DOUBLE_EQ(total.Mean(0), 2.0);  // over the two visible pixels
    EXPECT_DOUBLE_EQ(total.Mean(3), 1.0);  // over all three
    total.Add(arttool::ComparePixels(a, a, 3, 1));
    EXPECT_DOUBLE_EQ(total.Mean(0), 1.0);
    EXPECT_EQ(total.max, (std::array<int, 4>{4, 0, 0, 3}));
    EXPECT_EQ(total.pixels, 6u);
    EXPECT_EQ(total.visible, 4u);
}

TEST(PngCompareFiles, NamesWhatIsWrong) {
    engine::testsupport::ScratchDir dir("PngCompareFiles");
    ASSERT_TRUE(engine::WritePng(dir / "a.png", 4, 2, Filled(4, 2, {1, 2, 3, 255})));
    ASSERT_TRUE(engine::WritePng(dir / "b.png", 2, 4, Filled(2, 4, {1, 2, 3, 255})));
    dir.Write("broken.png", "not a png");
    const arttool::FileComparison same = arttool::CompareFiles(dir / "a.png", dir / "a.png");
    EXPECT_EQ(same.error, "");
    EXPECT_EQ(same.width, 4);
    EXPECT_EQ(same.pixels.pixels, 8u);
    const std::string turned = arttool::CompareFiles(dir / "a.png", dir / "b.png").error;
    EXPECT_NE(turned.find("b.png: 2x4"), std::string::npos) << turned;
    EXPECT_NE(turned.find("a.png is 4x2"), std::string::npos) << turned;
    const std::string broken = arttool::CompareFiles(dir / "a.png", dir / "broken.png").error;
    EXPECT_NE(broken.find("broken.png: not a PNG"), std::string::npos) << broken;
}

}  // namespace
