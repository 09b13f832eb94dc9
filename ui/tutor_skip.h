// Two small helpers placed in the editor: TutorSkip, a hint sprite that hides while the finger
// is down, and FindInDirectory, a developer diagnostic that lists a folder into the log.
#pragma once

#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class LevelSequence;
using LevelSequenceAsset = LevelSequence;

class TutorSkip : public engine::Behaviour {
  public:
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;  // found on its own object when first run

  protected:
    void Start() override;
    // The sprite draws only while the primary pointer is not held.
    void Update() override;
};

class FindInDirectory : public engine::Behaviour {
  public:
    // ---- editor fields ---------------------------------------------------------------------
    std::string path;                                    // the folder to list
    engine::AssetPtr<LevelSequenceAsset> LevelSequence;  // kept for the authoring; not read

    static constexpr int kReadOnlyMarker = 555;

  protected:
    // Logs the number of entries, then 555 once for every read-only entry.
    void Start() override;
};

}  // namespace game
