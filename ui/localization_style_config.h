// LocalizationStyleConfig: a text style (font and label materials) for one language group.
#pragma once

#include "engine/assets/config_asset.h"

namespace game {

class LocalizationStyleConfig : public engine::ConfigAsset {};

}  // namespace game
