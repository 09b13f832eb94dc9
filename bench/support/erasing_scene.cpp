#include "bench/support/erasing_scene.h"

#include "app/game_registry.h"
#include "engine/core/log.h"
#include "engine/engine_types.h"
#include "engine/render/render_fields.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/erasing_rig.h"

namespace engine::bench {

ErasingScene::ErasingScene(std::unique_ptr<GraphicsDevice> device,
                           std::unique_ptr<game::ErasingLogic> logic)
    : device_(std::move(device)) {
    Log::SetEcho(false);
    RegisterEngineTypes();
    game::RegisterGameTypes();
    world_ = std::make_unique<World>();
    db_ = std::make_unique<AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
    RegisterRenderResources(*db_);
    renderer_ = std::make_unique<SceneRenderer>(*world_);
    events_.Init();
    data_.eventManager = &events_;
    data_.levelSequence = &sequence_;

    logic_ = logic.get();
    area_ = game::testsupport::BuildErasingRig(*db_, events_, data_, std::move(logic)).area;
    logic_->Init();
    // Runs right after the brush's hook that Init added: what was drawn before the cameras.
    renderer_->AddBeforeCameras(
        [this] { drawsBeforeCameras_ = GraphicsDevice::Current()->DrawCalls(); });

    // The stage: one object covering 4 x 4 world units, which the sweep never finishes.
    GameObject* stage = GameObject::Create("Stage");
    GameObject* before = GameObject::Create("Before", stage->transform());
    GameObject* object = GameObject::Create("Object", stage->transform());
    auto* r = object->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(game::testsupport::SolidTexture(400, 400));
    GameObject* child = GameObject::Create("After", object->transform());
    child->SetActive(false);
    game::LevelData& d = data_.levelData;
    d.DisableWhenErased = before;
    d.ArrayOfErasingSpriteRenderers.emplace_back(r);
    d.EnableWhenErasedArray.emplace_back(child);
    d.DisableWhenErasedPerIndex.emplace_back(nullptr);
    d.NonPlayableErasingObjectsPerIndex.emplace_back(nullptr);
    d.Hints.emplace_back();
    d.ExtendedZonesArray.push_back({});
    d.OffsetPosArray.push_back({});
    d.CustomErasingPercent.push_back(0);
    events_.erasingEvents->OnLevelLoaded.Raise();
    world_->Step();

    area_->inInteractableArea = true;
    world_->GetInput().QueuePointer(0, PointerPhase::Down, Finger());
    world_->Step();
}

ErasingScene::~ErasingScene() {
    renderer_.reset();
    world_.reset();
    db_.reset();
    device_.reset();
}

Vector2 ErasingScene::Finger() const {
    // The brush (one unit above the finger) sweeps x in -2..2 at y = 0.
    const float pixelsPerUnit = 1.0f / UnitsPerPixel();
    const RenderTexture& back = device_->BackBuffer();
    return {static_cast<float>(back.Width()) * 0.5f + x_ * pixelsPerUnit,
            static_cast<float>(back.Height()) * 0.5f - pixelsPerUnit};
}

void ErasingScene::StrokeFrame() {
    x_ += 0.1f * direction_;
    if (x_ > 2 || x_ < -2) direction_ = -direction_;
    world_->GetInput().QueuePointer(0, PointerPhase::Move, Finger());
    world_->Step();
    game::testsupport::ErasingLogicTestAccess::SetClearCells(
        *logic_, 0);  // never reaches the win: the stroke goes on
}

void ErasingScene::LiftFinger() {
    world_->GetInput().QueuePointer(0, PointerPhase::Up, Finger());
    world_->Step();
}

void ErasingScene::IdleFrame() {
    world_->Step();
}

}  // namespace engine::bench
