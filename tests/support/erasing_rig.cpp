// Builds the erasing gameplay of the game scene in code (see erasing_rig.h).
#include "tests/support/erasing_rig.h"

#include <utility>
#include <vector>

#include "engine/render/material.h"

namespace game::testsupport {

using engine::GameObject;

namespace {

// A camera at z = -10 looking at the world origin with the game's 4.8 units of half height.
engine::Camera* MakeCamera(const char* name, int cullingMask, float depth) {
    auto* camera = GameObject::Create(name)->AddComponent<engine::Camera>();
    camera->orthographicSize = 4.8f;
    camera->cullingMask = cullingMask;
    camera->depth = depth;
    camera->transform()->SetPosition({0, 0, -10});
    return camera;
}

}  // namespace

std::shared_ptr<engine::Texture> SolidTexture(int w, int h) {
    auto t = std::make_shared<engine::Texture>(w, h, true);
    t->SetPixels32(std::vector<engine::Color32>(static_cast<size_t>(w) * h, {200, 80, 60, 255}));
    return t;
}

ErasingRig BuildErasingRig(engine::AssetDatabase& db, EventManager& events, DataManager& data,
                           std::unique_ptr<ErasingLogic> logic) {
    ErasingRig rig;
    rig.mainCam = MakeCamera("Main Camera", ~(1 << 8), 0);
    rig.mainCam->main = true;
    rig.eraseCam = MakeCamera("Erasing Camera", 1 << 8, -1);
    rig.eraseCam->backgroundColor = {0, 0, 0, 0};

    GameObject* emitterObject = GameObject::Create("Erasing Emitter");
    emitterObject->SetLayer(8);
    rig.emitter = emitterObject->AddComponent<engine::ParticleSystem>();
    rig.emitter->main.startSize = 1.2f;
    rig.emitter->main.startSpeed = 0;
    rig.emitter->main.startLifetime = 0.2f;
    rig.emitter->main.keepTransparent = false;
    rig.emitter->emission.rateOverTime = 60;
    rig.emitter->emission.rateOverDistance = 12;
    rig.emitter->renderer.material = engine::Material::Load(db, "brush");
    rig.win = GameObject::Create("Win Particles")->AddComponent<engine::ParticleSystem>();
    rig.win->main.playOnAwake = false;
    rig.checkmark = GameObject::Create("Checkmark");
    rig.stepCheckmark = GameObject::Create("Step Checkmark");

    // The pointer reads its tilt and its managers when it wakes: set them before attaching it.
    GameObject* pointerObject = GameObject::Create("Pointer");
    pointerObject->transform()->SetLocalScale({0.5f, 0.5f, 1});
    pointerObject->transform()->SetLocalEulerAngles({0, 0, 338});
    rig.pointerRenderer = pointerObject->AddComponent<engine::SpriteRenderer>();
    rig.pointerRenderer->sprite = engine::Sprite::Create(SolidTexture(240, 160));
    rig.area = GameObject::Create("Play Area")->AddComponent<InteractableArea>();
    auto pointer = std::make_unique<ErasingPointer>();
    pointer->eventManager = &events;
    pointer->interactableArea = rig.area;
    rig.erasingPointer = pointer.get();
    pointerObject->Attach(std::move(pointer));

    rig.logic = logic.get();
    GameObject::Create("Erasing")->Attach(std::move(logic));
    ErasingLogic& l = *rig.logic;
    l.eventManager = &events;
    l.dataManager = &data;
    l.camForErasing = rig.eraseCam;
    l.materialForErasing = engine::Material::Load(db, "erasing");
    l.defaultSpriteMaterial = engine::Material::Load(db, "sprite_default");
    l.defaultParticlesMaterial = engine::Material::Load(db, "particles_default");
    l.blackMaterial = engine::Material::Load(db, "black");
    l.particleForErasingTransform = emitterObject->transform();
    l.particleForErasing = rig.emitter;
    l.winParticles = rig.win;
    l.checkmark = rig.checkmark;
    l.stepCheckmark = rig.stepCheckmark;
    l.pointerTransform = pointerObject->transform();
    l.pointerSpriteRenderer = rig.pointerRenderer;
    l.interactableArea = rig.area;
    return rig;
}

}  // namespace game::testsupport
