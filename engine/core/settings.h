// Named run settings: declared with a default by the subsystem that owns them, overridden from
// the command line (`--set key=value`) or a stand-in config. Process-wide, main thread only.
// Unknown keys are refused so that a typo never passes silently.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Settings {
  public:
    // Reads the setting's value as its owner does and throws SettingsError naming the key and
    // what it allows when the value is not allowed.
    using Check = std::function<void()>;

    // Declares `key` with its default and a one-line description, and how its value is checked
    // (CheckAll). Declaring again keeps the current value (so it is safe from several places)
    // unless the default differs, which throws.
    static void Declare(const std::string& key, const std::string& defaultValue,
                        const std::string& description, Check check = nullptr);
    static bool IsDeclared(std::string_view key);

    // Sets a declared key; throws SettingsError naming the key when it is not declared.
    static void Set(const std::string& key, const std::string& value);
    // Parses "key=value" and sets it; throws SettingsError with a clear message otherwise.
    static void SetFromArgument(std::string_view argument);

    // Reads a declared key; throws SettingsError when it is not declared.
    static const std::string& Get(std::string_view key);
    // Typed reads; throw SettingsError naming the key and the expected form on bad text.
    static int GetInt(std::string_view key);
    static double GetDouble(std::string_view key);
    static bool GetBool(std::string_view key);  // true/false/1/0/yes/no/on/off

    // Every declared key, its value and description, sorted by key.
    struct Entry {
        std::string value;
        std::string defaultValue;
        std::string description;
        Check check;
    };
    static const std::map<std::string, Entry, std::less<>>& All();

    // Runs the check of every key that has one, in key order (at start-up, once `--set` is
    // applied, so a bad value is refused before it is used); throws the first SettingsError.
    static void CheckAll();

    // Puts every key back to its default (tests).
    static void ResetToDefaults();
};

}  // namespace engine
