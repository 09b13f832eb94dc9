// What the operating-system service files share: the settings they read, the character helpers
// and the environment. Not part of the engine's interface.
#pragma once

#include <string>
#include <string_view>

namespace engine::os_detail {

inline constexpr const char* kIdentifierKey = "app.identifier";
inline constexpr const char* kLanguageKey = "system.language";
inline constexpr const char* kPlatformKey = "system.platform";

bool IsAlpha(char c);
bool IsAlnum(char c);
std::string ToLower(std::string_view text);
// The variable's value; empty when unset.
std::string_view Environment(const char* name);

}  // namespace engine::os_detail
