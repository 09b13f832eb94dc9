#include "engine/core/settings.h"

#include <fmt/format.h>
#include <charconv>

namespace engine {
namespace {

std::map<std::string, Settings::Entry, std::less<>>& Table() {
    static std::map<std::string, Settings::Entry, std::less<>> table;
    return table;
}

Settings::Entry& Find(std::string_view key) {
    auto& t = Table();
    auto it = t.find(key);
    if (it == t.end()) {
        throw SettingsError(
            fmt::format("unknown setting '{}' (see `rubout --help-settings`)", key));
    }
    return it->second;
}

}  // namespace

void Settings::Declare(const std::string& key, const std::string& defaultValue,
                       const std::string& description, Check check) {
    auto& t = Table();
    auto it = t.find(key);
    if (it != t.end()) {
        if (it->second.defaultValue != defaultValue) {
            throw SettingsError(
                fmt::format("setting '{}' declared twice with defaults '{}' and '{}'", key,
                            it->second.defaultValue, defaultValue));
        }
        if (check && !it->second.check) it->second.check = std::move(check);
        return;
    }
    t.emplace(key, Entry{defaultValue, defaultValue, description, std::move(check)});
}

bool Settings::IsDeclared(std::string_view key) {
    return Table().contains(key);
}

void Settings::Set(const std::string& key, const std::string& value) {
    Find(key).value = value;
}

void Settings::SetFromArgument(std::string_view argument) {
    auto eq = argument.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        throw SettingsError(fmt::format("--set expects key=value, got '{}'", argument));
    }
    Set(std::string(argument.substr(0, eq)), std::string(argument.substr(eq + 1)));
}

const std::string& Settings::Get(std::string_view key) {
    return Find(key).value;
}

int Settings::GetInt(std::string_view key) {
    const std::string& text = Get(key);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw SettingsError(
            fmt::format("setting '{}' must be a whole number, got '{}'", key, text));
    }
    return value;
}

double Settings::GetDouble(std::string_view key) {
    const std::string& text = Get(key);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw SettingsError(fmt::format("setting '{}' must be a number, got '{}'", key, text));
    }
    return value;
}

bool Settings::GetBool(std::string_view key) {
    const std::string& text = Get(key);
    if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
    if (text == "false" || text == "0" || text == "no" || text == "off") return false;
    throw SettingsError(fmt::format("setting '{}' must be true or false, got '{}'", key, text));
}

const std::map<std::string, Settings::Entry, std::less<>>& Settings::All() {
    return Table();
}

void Settings::CheckAll() {
    for (const auto& [key, entry] : Table())
        if (entry.check) entry.check();
}

void Settings::ResetToDefaults() {
    for (auto& [key, entry] : Table()) entry.value = entry.defaultValue;
}

}  // namespace engine
