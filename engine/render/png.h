// PNG files: writing 8-bit RGBA images (screenshots). Reading lives with textures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Writes `rgba` (width * height * 4 bytes, rows from the top) to `file`; false and `error` set
// when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgba, std::string* error = nullptr);

}  // namespace engine
