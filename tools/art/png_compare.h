// How far a repacked PNG's pixels are from the original's: the phone package's art is quantised
// to a palette (tools/phone_assets.py), and each file is kept only when this says it is close
// enough. Also what docs/performance.md quotes for the quantised art.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arttool {

struct PixelError {
    // Largest and summed absolute difference per channel (R, G, B, A), in 1/255ths. Colour is
    // compared premultiplied by alpha (colour * alpha / 255, rounded), as it shows when blended:
    // a faint edge pixel's colour counts as faintly as it is seen, a fully transparent pixel's
    // not at all. On any background a pixel drawn over it then differs by at most its colour's
    // error plus its alpha's. The colour sums are over the pixels either image shows anything
    // in (alpha above 0), the alpha sums over all.
    std::array<int, 4> max{};
    std::array<uint64_t, 4> sum{};
    uint64_t pixels = 0;   // every pixel (what the alpha sums are over)
    uint64_t visible = 0;  // pixels the colour sums are over
    // Pixels on the other side of the progress grids' alpha threshold (progress_grid::Solid) than
    // in the original: each could turn a cell of a progress grid from solid to clear or back.
    uint64_t gridFlips = 0;
    // Cells of the progress grid the erasing makes of a sprite showing the whole image (the
    // pixels erasing/progress_grid.h samples) that are solid in one image and clear in the other:
    // what would change the game. Every sprite of the shipped stages shows a whole image.
    uint64_t gridCells = 0;

    double Mean(int channel) const;
    // Adds another image's figures (for totals over many files).
    void Add(const PixelError& other);
};

// Compares two RGBA images of width x height (rows from the top, 4 bytes a pixel).
PixelError ComparePixels(const std::vector<uint8_t>& original, const std::vector<uint8_t>& packed,
                         int width, int height);

struct FileComparison {
    std::string error;  // empty when both decoded and are of one size; else what was wrong
    int width = 0, height = 0;
    PixelError pixels;
};

// Decodes both files (engine/render/png.h, as the game does) and compares them.
FileComparison CompareFiles(const std::filesystem::path& original,
                            const std::filesystem::path& packed);

// The command line: rubout-png-compare ORIGINAL PACKED [ORIGINAL PACKED ...], or --list FILE
// (one "ORIGINAL<tab>PACKED" pair a line). One JSON object a line for each pair, then one with
// the totals; exit status 1 when any pair failed to decode or differs in size, 2 on bad usage.
int RunPngCompare(int argc, char** argv);

}  // namespace arttool
