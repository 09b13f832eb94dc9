/*
 * Holds the table of keys for each SDK and turns JSON config files into flat setting texts checked
 * against it. Loading runs from LoadSdkConfigs through CheckConfig to Walk, which descends the
 * JSON and has ToSettingText convert each leaf; settings are written only after every file has
 * passed. ValidateSdkSettings and ChoiceSetting take the other direction and check the texts
 * currently held by Settings, which may have been overridden since loading. Both directions use
 * the same schemas, so a key added to a Make function is loaded, declared and validated without
 * further code.
 */
#include "engine/sdk/sdk_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/assets/asset_reader.h"
#include "engine/assets/json.h"

namespace engine::sdk {
namespace {

ConfigKey Bool(std::string key, bool value, std::string description) {
    return {std::move(key), ValueType::Bool, value ? "true" : "false", std::move(description)};
}
// Negative values are allowed unless the caller passes true for the last argument.
ConfigKey Int(std::string key, int value, std::string description, bool nonNegative = false) {
    return {std::move(key), ValueType::Int, std::to_string(value), std::move(description), {},
            nonNegative};
}
// Unlike Int, this always sets nonNegative, so each key made with it refuses values below 0.
ConfigKey Number(std::string key, double value, std::string description) {
    return {std::move(key),
            ValueType::Number,
            fmt::format("{}", value),
            std::move(description),
            {},
            true};
}
ConfigKey Text(std::string key, std::string value, std::string description) {
    return {std::move(key), ValueType::Text, std::move(value), std::move(description)};
}

// The advert positions of the channel SDK, and the level index each is enabled from.
struct Position {
    const char* name;
    int fromLevel;
};
constexpr Position kPositions[] = {{"banner", 0},    {"mini_video", 0}, {"load_msg", 0},
                                   {"level_win", 1}, {"exit_game", 0},  {"level_up_oppo", 1},
                                   {"dj_mfzs", 0}};

// The order of the keys is visible: CheckConfig returns its values in this order and KnownKeys
// lists names by it.
ConfigSchema MakePublishing() {
    ConfigSchema s{"publishing", {}};
    s.keys = {
        Number("init_seconds", 0.3, "seconds of real time initialisation takes (0: first frame)"),
        Bool("init_never", false, "initialisation never finishes (progress stays 0)"),
        Bool("premium", false, "the player bought the ad-free edition"),
        Int("game_settings.gameplay_zephPromo", 0, "remote config: sister-title promotion (0 off)"),
        Text("game_settings.gameplay_sequence1", "", "remote config: replacement level sequence"),
    };
    return s;
}

ConfigSchema MakeChannel() {
    ConfigSchema s{"channel", {}};
    s.keys = {
        Text("name", "vivo", "store channel name the channel SDK reports"),
        Number("ad_seconds", 2.0, "seconds a full-screen advert stays open (windowed runs)"),
        Number("ad_seconds_headless", 0.0, "seconds a full-screen advert stays open (headless)"),
        Bool("supports_exit_dialog", false, "the store shows its own exit dialog"),
        Bool("game_config_succeeds", true, "result of the game-configuration request"),
        Text("config.jg", "90", "server configuration value 'jg' (advert timer, seconds)"),
        Text("config.serve", "service@vorlane.games", "server configuration value 'serve'"),
    };
    // Each position adds four keys; "banner" gives "ads.banner.ready", "ads.banner.result",
    // "ads.banner.enabled" and "ads.banner.from_level". They share the prefix "ads.", which is
    // what lets Walk accept nested objects for them.
    for (const Position& p : kPositions) {
        std::string at = std::string("ads.") + p.name;
        s.keys.push_back(
            Bool(at + ".ready", true, fmt::format("an advert is ready at {}", p.name)));
        // The default must be one of the listed choices, since CheckConfig copies defaults without
        // testing them.
        s.keys.push_back({at + ".result",
                          ValueType::Choice,
                          "success",
                          fmt::format("what opening {} gives", p.name),
                          {"success", "failed", "not_ready"}});
        s.keys.push_back(Bool(at + ".enabled", true, fmt::format("{} is used at all", p.name)));
        s.keys.push_back(Int(at + ".from_level", p.fromLevel,
                             fmt::format("first 0-based level index {} is enabled at", p.name),
                             true));
    }
    return s;
}

ConfigSchema MakeAnalytics() {
    ConfigSchema s{"analytics", {}};
    s.keys = {
        Text("build", "1.0.0", "build name reported with every event"),
        Bool("enabled", true, "events are queued for the server (false: recorded, not queued)"),
    };
    return s;
}

// The wording fits after "expected" and "must be" in the error messages. A choice is described
// only as a string here, because the allowed values are reported separately through ChoiceList.
const char* TypeName(const ConfigKey& k) {
    switch (k.type) {
        case ValueType::Bool:
            return "true or false";
        case ValueType::Int:
            return k.nonNegative ? "a whole number >= 0" : "a whole number";
        case ValueType::Number:
            return k.nonNegative ? "a number >= 0" : "a number";
        case ValueType::Text:
            return "a string";
        case ValueType::Choice:
            return "a string";
    }
    return "?";
}

std::string ChoiceList(const ConfigKey& k) {
    std::string list;
    for (const std::string& c : k.choices) list += (list.empty() ? "" : ", ") + c;
    return list;
}

// The setting text of a JSON value for `k`, or the problem with it.
bool ToSettingText(const ConfigKey& k, const nlohmann::json& v, std::string& text,
                   std::string& problem) {
    // Fills in the type message and returns false, so that a case can report a mismatch in a
    // single return.
    auto wrong = [&] {
        problem = fmt::format("expected {} for '{}', got {}", TypeName(k), k.key, JsonKind(v));
        return false;
    };
    switch (k.type) {
        case ValueType::Bool:
            if (!v.is_boolean()) return wrong();
            text = v.get<bool>() ? "true" : "false";
            return true;
        case ValueType::Int:
            if (!v.is_number_integer()) return wrong();
            // The JSON library stores large positive numbers as unsigned, and reading one as
            // signed could turn it negative and let it pass. Each form is therefore compared in
            // its own type: 2147483647 is accepted, 2147483648 is not, and the lowest accepted
            // value is -2147483648.
            if (v.is_number_unsigned()
                    ? v.get<unsigned long long>() > 2147483647ull
                    : (v.get<long long>() > 2147483647ll || v.get<long long>() < -2147483648ll)) {
                problem = fmt::format("'{}' is out of range for a whole number", k.key);
                return false;
            }
            // The range check comes first, so the signed read here cannot wrap.
            if (k.nonNegative && v.get<long long>() < 0) return wrong();
            text = std::to_string(v.get<long long>());
            return true;
        case ValueType::Number:
            if (!v.is_number()) return wrong();
            if (k.nonNegative && v.get<double>() < 0) return wrong();
            // A whole number keeps its JSON digits, so 2 becomes "2", while a fraction gets the
            // shortest text that reads back as the same value, so 0.3 becomes "0.3".
            text = v.is_number_float() ? fmt::format("{}", v.get<double>()) : v.dump();
            return true;
        case ValueType::Text:
            if (!v.is_string()) return wrong();
            text = v.get<std::string>();
            return true;
        case ValueType::Choice:
            if (!v.is_string()) return wrong();
            text = v.get<std::string>();
            // The match is exact, so case and spaces count.
            if (std::find(k.choices.begin(), k.choices.end(), text) == k.choices.end()) {
                problem = fmt::format("expected one of {} for '{}', got '{}'", ChoiceList(k), k.key,
                                      text);
                return false;
            }
            return true;
    }
    return wrong();
}

// True when at least one schema key lies below the prefix. The added dot stops partial names from
// matching: "ads.banner" is a group because of "ads.banner.ready", but "ads.ban" is not.
bool IsGroup(const ConfigSchema& schema, const std::string& prefix) {
    std::string dotted = prefix + ".";
    return std::any_of(schema.keys.begin(), schema.keys.end(),
                       [&](const ConfigKey& k) { return k.key.starts_with(dotted); });
}

// Lists the names that may stand directly under a prefix, for the unknown-key message. Under
// "ads.banner" that is "ready, result, enabled, from_level". At the top of the publishing schema
// "game_settings" appears once although two keys begin with it, since repeated names are dropped.
std::string KnownKeys(const ConfigSchema& schema, const std::string& prefix) {
    std::vector<std::string> names;
    std::string dotted = prefix.empty() ? "" : prefix + ".";
    for (const ConfigKey& k : schema.keys) {
        if (!k.key.starts_with(dotted)) continue;
        std::string rest = k.key.substr(dotted.size());
        // Without a further dot, find gives npos and substr keeps the whole rest.
        std::string head = rest.substr(0, rest.find('.'));
        if (std::find(names.begin(), names.end(), head) == names.end()) names.push_back(head);
    }
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

// Visits one JSON object and calls itself for nested ones. `prefix` is the flattened key used for
// schema lookup, while `path` is the JSON location used in errors. Values are appended in the
// order the object yields them, and the first problem throws, which abandons what was gathered so
// far.
void Walk(const ConfigSchema& schema, const nlohmann::json& object, const std::string& prefix,
          const std::string& path, const std::string& file, std::vector<ConfigValue>& out) {
    for (const auto& [name, value] : object.items()) {
        std::string key = prefix.empty() ? name : fmt::format("{}.{}", prefix, name);
        std::string at = JsonPath(path, name);
        // A dotted name such as "ads.banner.ready" would otherwise match a flattened key directly,
        // giving one setting two spellings in the same file.
        if (name.empty() || name.find('.') != std::string::npos) {
            throw LoadError(file, at,
                            fmt::format("key '{}' may not be empty or contain '.'; write nested "
                                        "keys as objects",
                                        name));
        }
        // A key that is in the schema is a leaf, so an object given for it fails the type check
        // rather than being descended into.
        if (const ConfigKey* k = schema.Find(key)) {
            std::string text, problem;
            if (!ToSettingText(*k, value, text, problem)) throw LoadError(file, at, problem);
            out.push_back({schema.sdk + "." + key, std::move(text)});
        } else if (IsGroup(schema, key)) {
            if (!value.is_object()) {
                throw LoadError(
                    file, at,
                    fmt::format("expected an object for '{}', got {}", key, JsonKind(value)));
            }
            Walk(schema, value, key, at, file, out);
        } else {
            throw LoadError(file, at,
                            fmt::format("unknown key '{}'{} (known: {})", key,
                                        prefix.empty() ? "" : " in '" + prefix + "'",
                                        KnownKeys(schema, prefix)));
        }
    }
}

// Splits a full setting key into SDK name and schema key. Returns nullptr when no schema has it,
// and leaves `owner` untouched then.
const ConfigKey* FindSetting(std::string_view setting, const ConfigSchema** owner = nullptr) {
    for (const ConfigSchema* s : AllSchemas()) {
        // The length test comes first so that the character after the name exists. "channel" alone
        // and "channels.name" are both passed over, while "channel.name" goes on to the lookup.
        if (setting.size() <= s->sdk.size() || !setting.starts_with(s->sdk) ||
            setting[s->sdk.size()] != '.')
            continue;
        if (const ConfigKey* k = s->Find(setting.substr(s->sdk.size() + 1))) {
            if (owner) *owner = s;
            return k;
        }
    }
    return nullptr;
}

// Tests the text now held by Settings, not a JSON value. For a bool the typed read is itself the
// check and its result is dropped; numbers are also tested for sign, choices are compared with the
// list, and any text is accepted.
void CheckSettingText(const std::string& setting, const ConfigKey& k) {
    const std::string& text = Settings::Get(setting);
    switch (k.type) {
        case ValueType::Bool:
            (void)Settings::GetBool(setting);
            break;
        case ValueType::Int:
            if (Settings::GetInt(setting) < 0 && k.nonNegative) {
                throw SettingsError(
                    fmt::format("setting '{}' must be {}, got '{}'", setting, TypeName(k), text));
            }
            break;
        case ValueType::Number:
            if (Settings::GetDouble(setting) < 0 && k.nonNegative) {
                throw SettingsError(
                    fmt::format("setting '{}' must be {}, got '{}'", setting, TypeName(k), text));
            }
            break;
        case ValueType::Text:
            break;
        case ValueType::Choice:
            if (std::find(k.choices.begin(), k.choices.end(), text) == k.choices.end()) {
                throw SettingsError(fmt::format("setting '{}' must be one of {}, got '{}'", setting,
                                                ChoiceList(k), text));
            }
            break;
    }
}

}  // namespace

// The pointer refers into `keys`, so it holds only while that vector is unchanged.
const ConfigKey* ConfigSchema::Find(std::string_view key) const {
    for (const ConfigKey& k : keys)
        if (k.key == key) return &k;
    return nullptr;
}

// Built on first use and then returned as the same object, so pointers obtained from Find stay
// valid between calls. The other two schemas work the same way.
const ConfigSchema& PublishingSchema() {
    static const ConfigSchema schema = MakePublishing();
    return schema;
}
const ConfigSchema& ChannelSchema() {
    static const ConfigSchema schema = MakeChannel();
    return schema;
}
const ConfigSchema& AnalyticsSchema() {
    static const ConfigSchema schema = MakeAnalytics();
    return schema;
}
// This order decides which config file is checked first, and so which fault is reported when
// several files have one.
const std::vector<const ConfigSchema*>& AllSchemas() {
    static const std::vector<const ConfigSchema*> all = {&PublishingSchema(), &ChannelSchema(),
                                                         &AnalyticsSchema()};
    return all;
}

// The result covers the whole schema, not just the file. For publishing, {"premium": true} yields
// five values: "publishing.premium" as "true" and the other four at their defaults.
std::vector<ConfigValue> CheckConfig(const ConfigSchema& schema, const nlohmann::json& json,
                                     const std::string& file) {
    if (!json.is_object()) {
        throw LoadError(
            file, "",
            fmt::format("expected an object of {} settings, got {}", schema.sdk, JsonKind(json)));
    }
    std::vector<ConfigValue> fromFile;
    Walk(schema, json, "", "", file, fromFile);
    std::vector<ConfigValue> all;
    for (const ConfigKey& k : schema.keys) {
        std::string setting = schema.sdk + "." + k.key;
        // A parsed JSON object holds each name once and dotted names are refused, so a setting has
        // at most one match.
        auto it = std::find_if(fromFile.begin(), fromFile.end(),
                               [&](const ConfigValue& v) { return v.setting == setting; });
        all.push_back({setting, it != fromFile.end() ? it->value : k.defaultValue});
    }
    return all;
}

void DeclareSdkSettings() {
    for (const ConfigSchema* s : AllSchemas())
        for (const ConfigKey& k : s->keys)
            Settings::Declare(s->sdk + "." + k.key, k.defaultValue, k.description);
}

void LoadSdkConfigs(const std::filesystem::path& assetsDir) {
    const std::shared_ptr<const AssetReader> assets = AssetReader::Of(assetsDir);
    std::vector<ConfigValue> values;
    for (const ConfigSchema* s : AllSchemas()) {
        const std::string name = "config/" + s->sdk + ".json";
        // An absent file is treated as an empty object, which passes the same check and comes back
        // as all defaults.
        nlohmann::json json = nlohmann::json::object();
        if (assets->Exists(name)) json = LoadJsonAsset(*assets, name);
        std::vector<ConfigValue> checked = CheckConfig(*s, json, assets->PathOf(name).string());
        values.insert(values.end(), checked.begin(), checked.end());
    }
    DeclareSdkSettings();
    // Keys missing from the files are set as well, to their defaults, so loading again overwrites
    // any value changed in between.
    for (const ConfigValue& v : values) Settings::Set(v.setting, v.value);
}

// Declaring first gives each key an entry to read even when no config was loaded.
void ValidateSdkSettings() {
    DeclareSdkSettings();
    for (const ConfigSchema* s : AllSchemas())
        for (const ConfigKey& k : s->keys) CheckSettingText(s->sdk + "." + k.key, k);
}

// A key that is unknown or of another type is refused. The text is checked again on each read,
// because a setting can change after ValidateSdkSettings has run.
std::string ChoiceSetting(std::string_view setting) {
    const ConfigKey* k = FindSetting(setting);
    if (!k || k->type != ValueType::Choice)
        throw SettingsError(fmt::format("'{}' is not a choice setting of a stand-in SDK", setting));
    CheckSettingText(std::string(setting), *k);
    return Settings::Get(setting);
}

}  // namespace engine::sdk
