// Registers the connectivity types with the loader: ConnectionManager, ConnectionChecker and
// ConnectionPopUp. After the widget types (the pop-up builds on their pop-up base).
#pragma once

namespace game {

void RegisterConnectionTypes();

}  // namespace game
