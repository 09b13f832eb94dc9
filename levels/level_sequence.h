// The authored level list: LevelSequence holds LevelObject entries, each naming one stage
// template by its addressable key.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/config_asset.h"

namespace game {

class LevelObject : public engine::ConfigAsset {
  public:
    std::string level;  // addressable key of the stage template
};

class LevelSequence : public engine::ConfigAsset {
  public:
    std::vector<LevelObject*> levels;
};

}  // namespace game
