// The erasing gameplay built in code, as the game scene has it, for the erasing tests and the
// erasing benchmark: the main and erasing cameras, the brush emitter, the win particles, the
// checkmarks, the eraser pointer over the play area, and an ErasingLogic wired to all of them.
// Free of any test framework, so a benchmark program may link it too.
#pragma once

#include <memory>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "erasing/erasing_logic.h"
#include "erasing/erasing_pointer.h"
#include "erasing/interactable_area.h"

namespace game::testsupport {

// The objects of one rig; all live in the world they were built in and go with it.
struct ErasingRig {
    engine::Camera* mainCam = nullptr;   // main camera: every layer but 8, 4.8 units half height
    engine::Camera* eraseCam = nullptr;  // erasing camera: layer 8 only, clears to transparent
    engine::ParticleSystem* emitter = nullptr;          // the brush emitter on layer 8
    engine::ParticleSystem* win = nullptr;              // win particles, not playing on wake
    engine::GameObject* checkmark = nullptr;            // shown when the level is won
    engine::GameObject* stepCheckmark = nullptr;        // shown over the object of a step just won
    engine::SpriteRenderer* pointerRenderer = nullptr;  // the eraser pointer's 240 x 160 sprite
    InteractableArea* area = nullptr;                   // the play area the pointer checks
    ErasingPointer* erasingPointer = nullptr;           // the pointer's behaviour, awake already
    ErasingLogic* logic = nullptr;  // on the "Erasing" object; Init not yet called
};

// Builds the rig in the current world, with the materials from `db` and the managers `events`
// and `data` (both must outlive the world). `logic` (an ErasingLogic or a subclass of it) is
// attached to a new "Erasing" object and wired to the rig; the caller sets anything else it
// wants (curves, reward videos) and then calls logic->Init().
ErasingRig BuildErasingRig(engine::AssetDatabase& db, EventManager& events, DataManager& data,
                           std::unique_ptr<ErasingLogic> logic = std::make_unique<ErasingLogic>());

// An opaque texture of w x h pixels in the rig's one colour, for pointers and stage objects.
std::shared_ptr<engine::Texture> SolidTexture(int w, int h);

// The tests' and benchmarks' window on ErasingLogic's private run-time state (a friend of it):
// what the press in progress has chosen, blocked and cleared, the render targets, and the two
// counts a test may put in to skip a long stroke.
struct ErasingLogicTestAccess {
    using Logic = ErasingLogic;
    static bool ObjectChosen(const Logic& l) { return l._objectToEraseChose; }
    static int ChosenIndex(const Logic& l) { return l._currentIndex; }
    static bool ProgressBlocked(const Logic& l) { return l._blockProgress; }
    static bool HintActive(const Logic& l) { return l._isHintActive; }
    // Half the brush's size in grid cells, as the press in progress measures it.
    static engine::Vector2 BrushHalfSize(const Logic& l) { return l._logicPixelScale; }
    // Clear cells of the chosen object (its empty cells included), and each object's empty cells.
    static int ClearCells(const Logic& l) { return l._currentClearPixelsNum; }
    static const std::vector<int>& EmptyCells(const Logic& l) { return l._clearPixelsNumArray; }
    static engine::RenderTexture& MarksTarget(const Logic& l) { return *l._marksRenderTexture; }

    static void SetClearCells(Logic& l, int cells) { l._currentClearPixelsNum = cells; }
    static void SetObjectsWon(Logic& l, int won) { l._currentQuantityObjForWin = won; }
    // Makes the render targets anew and hooks the merge into the current scene renderer.
    static void MakeTargets(Logic& l) { l.SetBasicLevelData(); }
    // Fills `grid` from `pixels` as object `index`'s grid is made; returns its empty cells.
    static int MakeGrid(Logic& l, Logic::Grid& grid, const std::vector<engine::Color32>& pixels,
                        const engine::Sprite& sprite, int index) {
        int& empty = l._clearPixelsNumArray.at(static_cast<size_t>(index));
        empty = 0;
        l.CreateMasks(grid, pixels, sprite, index);
        return empty;
    }
};

}  // namespace game::testsupport
