// Configuration of the stand-in SDKs: the fixed schema of keys and types of each SDK, the loading
// of assets/config/<sdk>.json against it, and the run settings `<sdk>.<key>` it declares (nested
// keys flattened with dots, e.g. "channel.ads.dj_mfzs.result"). Every value is a setting, so a
// file value can be overridden with `--set`; the stand-ins read the settings live.
// Not for the game's own configuration assets (see engine/assets).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/load_error.h"
#include "engine/core/settings.h"

namespace engine::sdk {

// The kinds of value a key may hold, with the JSON form a config file must use.
enum class ValueType {
    Bool,    // JSON true/false; setting text true/false (or 1/0/yes/no/on/off)
    Int,     // JSON whole number; setting decimal text
    Number,  // JSON number; setting decimal text
    Text,    // JSON string
    Choice,  // JSON string, one of `choices`
};

// One key of an SDK's schema.
struct ConfigKey {
    std::string key;  // flattened, relative to the SDK: "ads.dj_mfzs.result"
    ValueType type = ValueType::Text;
    std::string defaultValue;          // in setting text form
    std::string description;           // one line, shown by `rubout --help-settings`
    std::vector<std::string> choices;  // Choice only
    bool nonNegative = false;          // Int / Number only
};

// The schema of one SDK: its name ("publishing", "channel", "analytics") and its keys.
struct ConfigSchema {
    std::string sdk;
    std::vector<ConfigKey> keys;
    const ConfigKey* Find(std::string_view key) const;  // nullptr when unknown
};

// The schemas of the three stand-ins; static storage, fixed for the run.
const ConfigSchema& PublishingSchema();
const ConfigSchema& ChannelSchema();
const ConfigSchema& AnalyticsSchema();
const std::vector<const ConfigSchema*>& AllSchemas();

// One checked value of a config file: full setting key ("channel.name") and setting text.
struct ConfigValue {
    std::string setting;
    std::string value;
};

// Checks a parsed config file against `schema` and returns a value for every key of the schema
// (the file's, else the default). Throws LoadError(file, JSON path, problem) on a top level that
// is not an object, an unknown key, a value of the wrong type or a choice that is not allowed.
std::vector<ConfigValue> CheckConfig(const ConfigSchema& schema, const nlohmann::json& json,
                                     const std::string& file);

// Loads assets/config/<sdk>.json of every schema (a missing file means all defaults), checks them
// all, and only then declares and sets the settings, so a fault leaves no SDK half-configured.
// Throws LoadError naming the file and the key. Call before applying `--set` overrides.
void LoadSdkConfigs(const std::filesystem::path& assetsDir);

// Declares every setting of every schema with its default (no file read). Safe to repeat.
void DeclareSdkSettings();

// Checks the current text of every SDK setting against its type (after `--set`); throws
// SettingsError naming the key, the expected type and the value.
void ValidateSdkSettings();

// Typed reads of a schema key; `setting` is the full key ("channel.ads.banner.ready").
// Throw SettingsError naming the key when the text does not fit.
std::string ChoiceSetting(std::string_view setting);

}  // namespace engine::sdk
