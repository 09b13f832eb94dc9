// The components a stage template carries: StageComponent on its root (what the stage is made
// of), CustomLevelSettings on objects that need a grown or shifted touch zone or their own win
// fraction, AdditionalLevelOptions for stages that rewrite their description before it is read
// (LevelWithLocalizeText: one variant per device language), the StageState marker, and the
// one level-specific helper ElectroChainCrutch.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/platform/os.h"
#include "levels/level_data.h"

namespace game {

class StageComponent : public engine::Behaviour {
  public:
    std::vector<SpriteRendererRef> arrayOfErasingObjects;
    GameObjectRef nonPlayableErasingObjects;
    GameObjectRef disableWhenErased;
    std::string levelText;
    std::string localizeID;
    GameObjectRef enableOnFinish;
    GameObjectRef blockBounds;
    bool hasAdditionalOptions = false;
};

class CustomLevelSettings : public engine::Behaviour {
  public:
    engine::Vector2 extendedSize{};  // world units, total growth of width and height
    engine::Vector2 offsetPos{};     // world units, shift of the touch zone's centre
    float customErasingPercent = 0;  // share of the grid that must be clear; <= 0 means 1
};

class AdditionalLevelOptions : public engine::Behaviour {
  public:
    virtual void DoAdditionalActions() = 0;
};

class LevelWithLocalizeText : public AdditionalLevelOptions {
  public:
    static constexpr int kSlots = 10;
    std::vector<SpriteRendererRef> erasingObjPerLanguage;
    std::vector<GameObjectRef> nonPlayObjPerLanguage;
    engine::SystemLanguage _systemLanguage = engine::SystemLanguage::Unknown;
    engine::Ref<StageComponent> stageComponent;

    // The variant slot of a device language (0 for English and every unlisted language).
    static int SlotOf(engine::SystemLanguage language);
    void DoAdditionalActions() override;
};

class StageState : public engine::Behaviour {};

namespace Levels_Crutches {

// Shows its object while the finger is up, hides it while the finger is down.
class ElectroChainCrutch : public engine::Behaviour {
  public:
    GameObjectRef electroGameObj;

  protected:
    void Update() override;
};

}  // namespace Levels_Crutches

}  // namespace game
