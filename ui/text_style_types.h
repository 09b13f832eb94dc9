// Registers the localised text style's types (LocalizationStyleConfig, LocalizeStyle) with the
// loader.
#pragma once

namespace game {

void RegisterTextStyleTypes();

}  // namespace game
