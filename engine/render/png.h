// PNG files: reading any valid PNG as 8-bit RGBA (textures, tests) and writing 8-bit RGBA
// images (screenshots). Checksums are verified; a corrupt file is refused, never half-read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Writes `rgba` (width * height * 4 bytes, rows from the top) to `file`; false and `error` set
// when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgba, std::string* error = nullptr);

// Reads `file` as 8-bit RGBA rows from the top into `rgba`; every colour type, bit depth and
// interlacing is converted (16-bit channels scaled to 8 bits, palettes and transparency chunks
// expanded, no gamma correction). False and `error` = "<file>: <what is wrong>" on a fault.
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string* error = nullptr);
// The same for a whole PNG file held in memory; `fileForMessages` only labels the error.
bool DecodePng(std::span<const uint8_t> bytes, const std::string& fileForMessages, int& width,
               int& height, std::vector<uint8_t>& rgba, std::string* error = nullptr);

// The same, into memory of the caller's: `allocate(width, height)` returns room for width *
// height * 4 bytes, which receives the rows from the top, or from the bottom with `bottomUp`.
// No second copy of the image is made.
bool ReadPngInto(const std::filesystem::path& file,
                 const std::function<uint8_t*(int width, int height)>& allocate, bool bottomUp,
                 std::string* error = nullptr);

}  // namespace engine
