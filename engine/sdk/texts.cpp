#include "engine/sdk/texts.h"

#include <fmt/format.h>

#include "engine/assets/asset_reader.h"
#include "engine/assets/json.h"

namespace engine::sdk {

const std::vector<std::string>& KnownLanguageTags() {
    static const std::vector<std::string> tags = {"en", "zh-Hans", "zh-Hant", "ja", "ko",
                                                  "ru", "de",      "fr",      "es"};
    return tags;
}

TextTable ParseTextTable(const nlohmann::json& json, const std::string& file) {
    if (!json.is_object()) {
        throw LoadError(file, "",
                        fmt::format("expected {{\"texts\": {{...}}, \"level_descriptions\": "
                                    "[...]}}, got {}",
                                    JsonKind(json)));
    }
    TextTable table;
    for (const auto& [name, value] : json.items()) {
        std::string at = JsonPath("", name);
        if (name == "texts") {
            if (!value.is_object())
                throw LoadError(
                    file, at, fmt::format("expected an object of texts, got {}", JsonKind(value)));
            for (const auto& [key, text] : value.items()) {
                if (!text.is_string())
                    throw LoadError(file, JsonPath(at, key),
                                    fmt::format("expected a string, got {}", JsonKind(text)));
                table.texts.emplace(key, text.get<std::string>());
            }
        } else if (name == "level_descriptions") {
            if (!value.is_array())
                throw LoadError(file, at,
                                fmt::format("expected a list of strings, got {}", JsonKind(value)));
            for (size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_string())
                    throw LoadError(file, JsonPath(at, i),
                                    fmt::format("expected a string, got {}", JsonKind(value[i])));
                table.levelDescriptions.push_back(value[i].get<std::string>());
            }
        } else {
            throw LoadError(
                file, at, fmt::format("unknown key '{}' (known: texts, level_descriptions)", name));
        }
    }
    return table;
}

TextTables LoadTextTables(const std::filesystem::path& textsDir) {
    const AssetReader::Folder texts = AssetReader::FolderAt(textsDir);
    TextTables tables;
    for (const std::string& tag : KnownLanguageTags()) {
        const std::string name = texts.File(tag + ".json");
        if (!texts.reader->Exists(name)) continue;
        tables.emplace(tag, ParseTextTable(LoadJsonAsset(*texts.reader, name),
                                           texts.reader->PathOf(name).string()));
    }
    return tables;
}

}  // namespace engine::sdk
