// Registers the advert controller's asset type (OvrinController) with the loader.
#pragma once

namespace game {

void RegisterAdControllerTypes();

}  // namespace game
