// The erasing's progress grid of a sprite as a rule over its pixels: how many cells, which pixel
// each cell samples and what alpha makes a cell something to rub out. ErasingLogic makes its
// grids by it; the phone art's checker (tools/art) goes by it to tell whether repacked art would
// change a grid.
#pragma once

#include <cstdint>

namespace game::progress_grid {

// Cells a side.
inline constexpr int kWidth = 16;

// A sampled pixel makes its cell something to rub out above a tenth of full alpha (26 and up).
inline bool Solid(uint8_t alpha) {
    return static_cast<float>(alpha) / 255.0f > 0.1f;
}

// The pixel cell (x, y) samples in art `width` x `height` pixels large (as the sprite's rectangle
// gives them), column and row counted from the bottom left, in float as the game computes them.
struct Sample {
    int column, row;
};
inline Sample SampleOf(float width, float height, int x, int y) {
    return {static_cast<int>(width / static_cast<float>(kWidth) * static_cast<float>(x)),
            static_cast<int>(height / static_cast<float>(kWidth) * static_cast<float>(y))};
}

}  // namespace game::progress_grid
