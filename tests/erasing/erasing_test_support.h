// Shared by the erasing tests: ErasingFixture builds the gameplay in code (the erasing rig) on
// the null graphics device: a main camera (100 px per world unit, the screen centre at the world
// origin), the erasing camera, emitter, win particles, checkmarks, the eraser pointer (1.2 x 0.8
// world units) and the play area; an ErasingLogic wired to them; and stages of sprites whose
// textures the test draws. It presses, moves and releases the primary pointer at world positions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_fields.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/erasing_logic.h"
#include "erasing/erasing_pointer.h"
#include "erasing/interactable_area.h"
#include "levels/level_sequence.h"
#include "tests/support/erasing_rig.h"
#include "tests/support/game_rig.h"

namespace game::erasingtest {

using engine::Color32;
using engine::GameObject;
using engine::SpriteRenderer;
using engine::Vector2;
using engine::Vector3;
using Access = testsupport::ErasingLogicTestAccess;

// A texture of w x h pixels, opaque where `opaque(x, y)` (origin bottom left), else transparent.
template <class F>
std::shared_ptr<engine::Texture> MakeTexture(int w, int h, F opaque) {
    auto t = std::make_shared<engine::Texture>(w, h, true);
    std::vector<Color32> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                opaque(x, y) ? Color32{200, 80, 60, 255} : Color32{0, 0, 0, 0};
    t->SetPixels32(px);
    return t;
}

// The rig's objects (eraseCam, emitter, logic, ...) are the fixture's own members.
class ErasingFixture : public ::testing::Test,
                       protected testsupport::ErasingRig,
                       public testsupport::GameRig {
  protected:
    ErasingFixture() : GameRig("erasing") {}
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        device = MakeDevice();
        world = std::make_unique<engine::World>();
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR,
                                                     RUBOUT_GENERATED_ASSET_DIR);
        engine::RegisterRenderResources(*db);
        engine::Log::SetEcho(false);

        static_cast<testsupport::ErasingRig&>(*this) =
            testsupport::BuildErasingRig(*db, events, data);
        logic->animationCurve.keys = {{0, 1, 0, 0}, {0.5f, 0.3f, 0, 0}, {1, 1, 0, 0}};
        logic->animationCurve.postWrapMode = engine::WrapMode::Loop;
        logic->showRewardVideo = [this](const char* name, std::function<void(bool)> done) {
            rewardedAsked.emplace_back(name);
            pendingReward = std::move(done);
        };
        logic->Init();

        auto count = [this](const char* name) {
            return [this, name] { raised.emplace_back(name); };
        };
        auto& e = *events.erasingEvents;
        e.OnStepWon.Add(nullptr, &tokens[0], count("OnStepWon"));
        e.OnLevelWon.Add(nullptr, &tokens[1], count("OnLevelWon"));
        e.OnAttemptCanceled.Add(nullptr, &tokens[2], count("OnAttemptCanceled"));
        e.OnLevelStarted.Add(nullptr, &tokens[3], count("OnLevelStarted"));
        events.adEvents->OnRewardedReturnedTrue.Add(nullptr, &tokens[4],
                                                    count("OnRewardedReturnedTrue"));
        events.adEvents->OnRewardedReturnedFalse.Add(nullptr, &tokens[5],
                                                     count("OnRewardedReturnedFalse"));
        world->Step();
    }
    void TearDown() override {
        engine::Log::SetEcho(true);
        world.reset();
        db.reset();
        device.reset();
    }
    // The null device unless a test wants real pixels.
    virtual std::unique_ptr<engine::GraphicsDevice> MakeDevice() {
        return engine::GraphicsDevice::CreateNull(540, 960);
    }

    // ---- stages ---------------------------------------------------------------------------------
    struct ObjectSpec {
        Vector2 position;
        int width = 100, height = 100;  // texture pixels (1 world unit at scale 1)
        std::function<bool(int, int)> opaque = [](int, int) { return true; };
        int children = 1;
        float winFraction = 0;
        Vector2 grow{}, offset{};
    };
    // Builds a stage root with "Before" (disableWhenErased) and the erasable objects, fills the
    // stage record and starts the stage as the level loader would.
    GameObject* BuildStage(const std::vector<ObjectSpec>& objects,
                           const std::vector<ObjectSpec>& decoys = {},
                           const std::vector<ObjectSpec>& blocks = {}, bool start = true) {
        stage = GameObject::Create("Stage");
        GameObject* picture = GameObject::Create("Picture", stage->transform());
        GameObject* before = GameObject::Create("Before", picture->transform());
        LevelData& d = data.levelData;
        d = LevelData{};
        d.DisableWhenErased = before;
        auto make = [&](const ObjectSpec& s, const std::string& name, engine::Transform* parent) {
            GameObject* go = GameObject::Create(name, parent);
            go->transform()->SetPosition({s.position.x, s.position.y, 0});
            auto* r = go->AddComponent<SpriteRenderer>();
            r->sprite = engine::Sprite::Create(MakeTexture(s.width, s.height, s.opaque));
            return r;
        };
        for (size_t i = 0; i < objects.size(); ++i) {
            const ObjectSpec& s = objects[i];
            SpriteRenderer* r = make(s, "Object" + std::to_string(i), picture->transform());
            for (int c = 0; c < s.children; ++c) {
                GameObject* child = GameObject::Create("Child" + std::to_string(c), r->transform());
                if (c == 0) child->SetActive(false);
            }
            d.ArrayOfErasingSpriteRenderers.emplace_back(r);
            d.EnableWhenErasedArray.emplace_back(r->transform()->GetChild(0)->gameObject());
            d.DisableWhenErasedPerIndex.emplace_back(
                s.children > 2 ? r->transform()->GetChild(2)->gameObject() : nullptr);
            d.NonPlayableErasingObjectsPerIndex.emplace_back(
                s.children > 2 ? r->transform()->GetChild(3)->gameObject() : nullptr);
            d.Hints.emplace_back();
            d.ExtendedZonesArray.push_back(s.grow);
            d.OffsetPosArray.push_back({s.offset.x, s.offset.y, 0});
            d.CustomErasingPercent.push_back(s.winFraction);
        }
        if (!decoys.empty()) {
            d.HasNonPlayableErasingObjects = true;
            GameObject* container = GameObject::Create("Decoys", stage->transform());
            for (size_t j = 0; j < decoys.size(); ++j) {
                d.NonPlayableErasingObjects.emplace_back(
                    make(decoys[j], "Decoy" + std::to_string(j), container->transform()));
                d.NonPlayExtendedZonesArray.push_back(decoys[j].grow);
                d.NonPlayOffsetPosArray.push_back({decoys[j].offset.x, decoys[j].offset.y, 0});
            }
        }
        if (!blocks.empty()) {
            d.HasBlockBounds = true;
            GameObject* container = GameObject::Create("Blocks", stage->transform());
            for (size_t k = 0; k < blocks.size(); ++k)
                d.BlockBounds.emplace_back(
                    make(blocks[k], "Block" + std::to_string(k), container->transform()));
        }
        if (start) events.erasingEvents->OnLevelLoaded.Raise();
        raised.clear();
        return stage;
    }
    SpriteRenderer* Erasable(int i) {
        return data.levelData.ArrayOfErasingSpriteRenderers[static_cast<size_t>(i)].Get();
    }

    // ---- the pointer: world positions of the brush (the finger is one unit lower)
    // ---------------- The cameras show 9.6 world units of height, so 100 px a unit on the 540 x
    // 960 device.
    float PixelsPerUnit() const { return static_cast<float>(device->Height()) / 9.6f; }
    Vector2 Screen(Vector2 brush) const {
        const float ppu = PixelsPerUnit();
        return {static_cast<float>(device->Width()) * 0.5f + brush.x * ppu,
                static_cast<float>(device->Height()) * 0.5f + (brush.y - 1.0f) * ppu};
    }
    void Press(Vector2 brush, bool onArea = true) {
        area->inInteractableArea = onArea;
        world->GetInput().QueuePointer(0, engine::PointerPhase::Down, Screen(brush));
        world->Step();
    }
    void MoveTo(Vector2 brush, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world->GetInput().QueuePointer(0, engine::PointerPhase::Move, Screen(brush));
            world->Step();
        }
    }
    void Release() {
        world->GetInput().QueuePointer(0, engine::PointerPhase::Up,
                                       world->GetInput().PointerPosition());
        area->inInteractableArea = false;
        world->Step();
    }
    // Rubs the whole box around `centre` in lanes, then releases.
    void RubBox(Vector2 centre, Vector2 half, float lane = 0.3f) {
        Press({centre.x - half.x, centre.y - half.y});
        bool right = true;
        const int lanes = static_cast<int>((2 * half.y + 1e-4f) / lane);
        for (int i = 0; i <= lanes; ++i) {
            const float y = centre.y - half.y + lane * static_cast<float>(i);
            MoveTo({right ? centre.x + half.x : centre.x - half.x, y}, 12);
            right = !right;
        }
        Release();
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(raised.begin(), raised.end(), name));
    }

    std::unique_ptr<engine::GraphicsDevice> device;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::AssetDatabase> db;
    GameObject* stage = nullptr;
    std::vector<std::string> raised;
    std::vector<std::string> rewardedAsked;
    std::function<void(bool)> pendingReward;
    int tokens[8] = {};
};

}  // namespace game::erasingtest
