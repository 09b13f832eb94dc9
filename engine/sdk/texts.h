// The publishing SDK stand-in's localised texts: one file per language, assets/texts/<code>.json,
// where <code> is the language's tag ("en", "zh-Hans"). The format:
//   {"texts": {"loading": "Loading…", "level_03_title": "Level 3"},
//    "level_descriptions": ["Rub out the cloud", "Find the key", ...]}
// Both members are optional; every text is a string; "{0}".."{4}" in a text are replaced by the
// arguments of a lookup. Not the game's own text style (fonts, materials).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/load_error.h"

namespace engine::sdk {

// The texts of one language.
struct TextTable {
    std::map<std::string, std::string, std::less<>> texts;  // key -> text
    std::vector<std::string> levelDescriptions;             // [0] is level position 1
};

// Texts of every language that has a file; language tag -> table.
using TextTables = std::map<std::string, TextTable, std::less<>>;

// The language tags the stand-in looks for a file for.
const std::vector<std::string>& KnownLanguageTags();

// Parses one texts file; throws LoadError naming the file and the JSON path of a fault.
TextTable ParseTextTable(const nlohmann::json& json, const std::string& file);
// Loads <textsDir>/<tag>.json for every known tag that has a file (missing ones are skipped).
TextTables LoadTextTables(const std::filesystem::path& textsDir);

}  // namespace engine::sdk
