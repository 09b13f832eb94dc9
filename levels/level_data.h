// LevelData: the description of the stage on screen, filled by the stage transfer at each load.
#pragma once

namespace game {

struct LevelData {};

}  // namespace game
