// Registers the game's widget and rate-us types with the loader (buttons, slider, hint button,
// pop-up base, rate-us pop-up, stars, the rate-us manager). Before the connection types, which
// build on the pop-up base.
#pragma once

namespace game {

void RegisterWidgetTypes();

}  // namespace game
