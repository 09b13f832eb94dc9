// The authoring rules of a stage template, checked on an instance of it: a StageComponent on the
// root; a non-empty list of erasable objects without empty entries, each with one, two or at
// least four children; `disableWhenErased` set and below the root; ten set entries in both lists
// of a per-language stage. The level checker adds the sprite conventions the erasing relies on
// (the whole texture as the rectangle, pivot at the centre, 100 pixels per unit, not rotated).
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace game {

struct StageProblem {
    std::string objectPath;  // "/Level03/Picture/Cloud"
    std::string problem;
};

// What is wrong with the stage whose root is `stage` (empty: nothing). Reads only.
std::vector<StageProblem> CheckStageRules(engine::GameObject* stage);
// The sprite conventions of every erasable object (all language variants included).
std::vector<StageProblem> CheckSpriteConventions(engine::GameObject* stage);

}  // namespace game
