// The shipped text tables against the shipped assets: every text key a scene, prefab or stage
// names (and the keys the game screen asks for in code) is in both the English and the Chinese
// table, the two tables have the same keys and the same placeholders, and there is a level
// description for every level position in both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/sdk/texts.h"
#include "ui/erasing_ui.h"

namespace game {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = RUBOUT_DEFAULT_ASSET_DIR;

// Members of scene, prefab and stage files whose value is a key of the text tables: our fields
// that name a text are called "...Id" or "...ID" ("localizationId", "headerId", "localizeID",
// "localizationID_Level").
bool IsKeyMember(std::string_view name) {
    if (name.ends_with("_Level")) name.remove_suffix(6);
    return name.ends_with("Id") || name.ends_with("ID");
}

struct KeyUse {
    std::string key;
    std::string where;  // file and JSON path, for the failure message
};

void CollectKeys(const nlohmann::json& j, const std::string& where, std::vector<KeyUse>& out) {
    if (j.is_object()) {
        for (const auto& [name, value] : j.items()) {
            std::string path = where;
            path.append("/").append(name);
            if (IsKeyMember(name) && value.is_string())
                out.push_back({value.get<std::string>(), path});
            CollectKeys(value, path, out);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            CollectKeys(j[i], where + "/" + std::to_string(i), out);
    }
}

std::vector<KeyUse> KeysUsedByAssets() {
    std::vector<KeyUse> uses;
    for (const char* folder : {"scenes", "prefabs", "stages"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kAssets / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            nlohmann::json j = nlohmann::json::parse(in);
            CollectKeys(j, fs::relative(entry.path(), kAssets).string(), uses);
        }
    }
    return uses;
}

// "{0}".."{4}" in a text, as a sorted set.
std::set<std::string> Placeholders(const std::string& text) {
    std::set<std::string> found;
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1))
        if (at + 2 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '4' &&
            text[at + 2] == '}')
            found.insert(text.substr(at, 3));
    return found;
}

class ShippedTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        tables = engine::sdk::LoadTextTables(kAssets / "texts");
        ASSERT_TRUE(tables.count("en") && tables.count("zh-Hans"));
    }
    engine::sdk::TextTables tables;
};

TEST_F(ShippedTexts, EveryKeyTheGameUsesIsInBothTables) {
    std::vector<KeyUse> uses = KeysUsedByAssets();
    ASSERT_FALSE(uses.empty()) << "no text keys found under " << kAssets;
    uses.push_back({ErasingUi{}.localizationID_Level, "the game screen's level word"});
    for (const KeyUse& use : uses) {
        // A key of spaces only is the authored text's "keep me" marker, not a lookup.
        if (use.key.find_first_not_of(' ') == std::string::npos) continue;
        for (const char* lang : {"en", "zh-Hans"}) {
            const auto& texts = tables.at(lang).texts;
            auto it = texts.find(use.key);
            EXPECT_TRUE(it != texts.end() && !it->second.empty())
                << lang << " has no text for '" << use.key << "' used at " << use.where;
        }
    }
}

TEST_F(ShippedTexts, BothLanguagesHaveTheSameKeysPlaceholdersAndDescriptions) {
    const auto& en = tables.at("en");
    const auto& zh = tables.at("zh-Hans");
    for (const auto& [key, text] : en.texts) {
        auto it = zh.texts.find(key);
        if (it == zh.texts.end()) {
            ADD_FAILURE() << "zh-Hans lacks '" << key << "'";
            continue;
        }
        EXPECT_EQ(Placeholders(text), Placeholders(it->second)) << key;
    }
    for (const auto& [key, text] : zh.texts)
        EXPECT_TRUE(en.texts.count(key)) << "en lacks '" << key << "'";
    EXPECT_EQ(en.levelDescriptions.size(), zh.levelDescriptions.size());
    for (const auto* table : {&en, &zh})
        for (size_t i = 0; i < table->levelDescriptions.size(); ++i)
            EXPECT_FALSE(table->levelDescriptions[i].empty()) << "description " << i;
}

}  // namespace
}  // namespace game
