// LevelData: the description of the stage on screen, written only by the stage transfer at each
// load. It refers into the stage instance, which belongs to the level manager.
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/sprite_renderer.h"

namespace game {

using SpriteRendererRef = engine::Ref<engine::SpriteRenderer>;
using GameObjectRef = engine::Ref<engine::GameObject>;

struct LevelData {
    std::vector<SpriteRendererRef> ArrayOfErasingSpriteRenderers;
    // Absent (not just empty) when the stage has no non-playable container.
    bool HasNonPlayableErasingObjects = false;
    std::vector<SpriteRendererRef> NonPlayableErasingObjects;
    std::vector<GameObjectRef> EnableWhenErasedArray;
    GameObjectRef DisableWhenErased;
    std::vector<GameObjectRef> DisableWhenErasedPerIndex;
    std::vector<GameObjectRef> NonPlayableErasingObjectsPerIndex;
    std::vector<GameObjectRef> Hints;
    std::string LevelText;
    std::string LocalizeID;
    GameObjectRef EnableOnFinish;
    std::vector<engine::Vector2> ExtendedZonesArray;
    std::vector<engine::Vector3> OffsetPosArray;
    std::vector<float> CustomErasingPercent;
    std::vector<engine::Vector2> NonPlayExtendedZonesArray;
    std::vector<engine::Vector3> NonPlayOffsetPosArray;
    // Absent when the stage has no forbidden-area container.
    bool HasBlockBounds = false;
    std::vector<SpriteRendererRef> BlockBounds;
};

}  // namespace game
