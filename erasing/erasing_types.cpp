#include "erasing/erasing_types.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_fields.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/cancel_cue.h"
#include "erasing/erasing_logic.h"
#include "erasing/erasing_pointer.h"
#include "erasing/interactable_area.h"
#include "erasing/tutorial_hand.h"
#include "feedback/sound_manager.h"
#include "publishing/ovrin_controller.h"

namespace game {

void RegisterErasingTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Component<InteractableArea>("InteractableArea");
    r.Component<TutorialHand>("TutorialHand")
        .Field("eventManager", &TutorialHand::eventManager)
        .Field("dataManager", &TutorialHand::dataManager)
        .Field("interactableArea", &TutorialHand::interactableArea);
    r.Component<CancelCue>("CancelCue")
        .Field("eventManager", &CancelCue::eventManager)
        .Field("erasingLogic", &CancelCue::erasingLogic)
        .Field("soundManager", &CancelCue::soundManager);
    r.Component<ErasingPointer>("ErasingPointer")
        .Field("eventManager", &ErasingPointer::eventManager)
        .Field("eraserIcons", &ErasingPointer::eraserIcons)
        .Field("interactableArea", &ErasingPointer::interactableArea);
    r.Component<ErasingLogic>("ErasingLogic")
        .Field("eventManager", &ErasingLogic::eventManager)
        .Field("dataManager", &ErasingLogic::dataManager)
        .Field("camForErasing", &ErasingLogic::camForErasing)
        .Field("materialForErasing", &ErasingLogic::materialForErasing)
        .Field("defaultSpriteMaterial", &ErasingLogic::defaultSpriteMaterial)
        .Field("defaultParticlesMaterial", &ErasingLogic::defaultParticlesMaterial)
        .Field("blackMaterial", &ErasingLogic::blackMaterial)
        .Field("particleForErasingTransform", &ErasingLogic::particleForErasingTransform)
        .Field("particleForErasing", &ErasingLogic::particleForErasing)
        .Field("winParticles", &ErasingLogic::winParticles)
        .Field("checkmark", &ErasingLogic::checkmark)
        .Field("stepCheckmark", &ErasingLogic::stepCheckmark)
        .Field("pointerTransform", &ErasingLogic::pointerTransform)
        .Field("pointerSpriteRenderer", &ErasingLogic::pointerSpriteRenderer)
        .Field("interactableArea", &ErasingLogic::interactableArea)
        .Field("animationCurve", &ErasingLogic::animationCurve)
        .Field("ovrinController", &ErasingLogic::ovrinController);
}

}  // namespace game
