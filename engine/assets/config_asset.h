// ConfigAsset: the base of configuration and data assets (managers, data tables). Created once by
// the asset database from a JSON file under assets/data/, named after the file, alive for the
// whole run; may be referenced directly (no Ref needed). Creating one has no side effects.
#pragma once

#include "engine/core/object.h"

namespace engine {

class ConfigAsset : public Object {
public:
    ~ConfigAsset() override = default;
};

}  // namespace engine
