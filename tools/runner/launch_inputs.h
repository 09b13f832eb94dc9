// What the runner reads for itself before the first frame, apart from the asset loaders: the
// text of `--size` and the scene build list (assets/build.json). Both only check and return;
// what the runner does with the result stays in app.cpp.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/scene.h"

namespace runner {

// Smallest and largest back-buffer side `--size` accepts, in pixels.
inline constexpr int kMinBackBufferSide = 16;
inline constexpr int kMaxBackBufferSide = 8192;

// Parses "WIDTHxHEIGHT" (or "WxH" with a capital X), both sides whole numbers within the bounds
// above; false (and the outputs untouched) for anything else.
bool ParseSize(const std::string& text, int& width, int& height);

// Checks a parsed build list {"scenes": [{"name": "Boot", "file": "scenes/boot"}, ...]}; throws
// LoadError naming `file` and the JSON path of the first fault.
std::vector<engine::SceneEntry> ParseBuildList(const nlohmann::json& json, const std::string& file);
// Reads and checks <assets>/build.json.
std::vector<engine::SceneEntry> ReadBuildList(const engine::AssetDatabase& db);

}  // namespace runner
