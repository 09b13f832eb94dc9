// Registers the level analytics asset with the type registry (its editor references).
#pragma once

namespace game {

// Registers "AnalyticsManager"; safe to call once per registry.
void RegisterAnalyticsTypes();

}  // namespace game
