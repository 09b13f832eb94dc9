// Strict JSON parsing for the asset loader, with faults reported as LoadError naming the file,
// the line and column, and what was expected. Duplicate object keys keep the last value.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/assets/load_error.h"

namespace engine {

// Documents nested deeper than this are refused before any tree is built.
inline constexpr int kMaxJsonDepth = 512;

// Parses `text` (RFC 8259; a UTF-8 byte order mark is skipped); throws LoadError(file, "", ...).
nlohmann::json ParseJson(std::string_view text, std::string_view file);
// Reads and parses a file outside the asset roots (a user's file, a script's input); a missing or
// unreadable file is a LoadError naming it. Asset files are read with LoadJsonAsset.
nlohmann::json LoadJsonFile(const std::filesystem::path& path);
class AssetReader;
// Reads the asset file `name` through `reader` and parses it; throws LoadError naming its path.
nlohmann::json LoadJsonAsset(const AssetReader& reader, std::string_view name);

// JSON pointers (RFC 6901): JsonPath("/children/0", "name") is "/children/0/name".
std::string JsonPath(std::string_view parent, std::string_view member);
std::string JsonPath(std::string_view parent, size_t index);

// "a number", "a string", "an object", "a list", "true or false", "null".
const char* JsonKind(const nlohmann::json& value);

}  // namespace engine
