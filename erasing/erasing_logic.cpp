/*
 * Runs the rubbing part of a stage: it turns each erasable sprite's alpha into a coarse grid,
 * follows the pointer from press to release and decides whether the object is won. GetStageData
 * checks the stage's lists, builds the grids and opens the game segment, outside of which Update
 * does nothing. A stroke is recorded twice: brush particles paint a render texture for the
 * picture, while the chosen object's grid and its count of cleared cells settle the outcome. A
 * release leads to OnStageWon or to a canceled attempt, and both end in CancelAttempt, which
 * readies the state for the next press.
 */
#include "erasing/erasing_logic.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_manager.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/interactable_area.h"
#include "erasing/tools.h"
#include "publishing/ovrin_controller.h"

namespace game {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

// The id is looked up at the first call and kept in a function static, as in the three getters
// below, so the lookup waits until something asks for it.
int ErasingLogic::MinPos() {
    static const int id = engine::Shader::PropertyToID("_MinPos");
    return id;
}
int ErasingLogic::MaxPos() {
    static const int id = engine::Shader::PropertyToID("_MaxPos");
    return id;
}
int ErasingLogic::IsHint() {
    static const int id = engine::Shader::PropertyToID("_IsHint");
    return id;
}
int ErasingLogic::HintAlphaAnimation() {
    static const int id = engine::Shader::PropertyToID("_AnimatedAlpha");
    return id;
}

// ---- start-up -----------------------------------------------------------------------------------

void ErasingLogic::Init() {
    // Comes before ResetData, which paints the mask texture black: that texture is created in
    // here.
    SetBasicLevelData();
    ResetData();
    auto& e = *eventManager->erasingEvents;
    e.OnLevelLoaded.Add(this, &ErasingLogic::GetStageData);
    e.OnLevelWon.Add(this, &ErasingLogic::CloseGameSegment);
    e.OnLevelStarted.Add(this, &ErasingLogic::ResetData);
    e.OnLevelStarted.Add(this, &ErasingLogic::RequestInterstitial);
    e.StartGameSegment.Add(this, &ErasingLogic::OpenGameSegment);
    e.OnHintClicked.Add(this, &ErasingLogic::OnHintClicked);
    // The rewarded video and the hint mark go through the channel manager, the interstitial
    // through the advert controller (tests may put their own hooks in first).
    if (!showRewardVideo) {
        showRewardVideo = [](const char* adName, std::function<void(bool)> done) {
            LumoManager::Instance()->ShowRewardVideo(adName, std::move(done));
        };
    }
    if (!showInterstitial && ovrinController) {
        // The hook keeps a plain pointer, so the advert controller has to live for as long as the
        // hook can be called.
        OvrinController* ads = ovrinController.Get();
        showInterstitial = [ads](const char* placement) { ads->ShowInterstitial(placement); };
    }
    if (!onHintGranted) onHintGranted = [] { LumoManager::Instance()->useTips = true; };
    // Set last: Update returns at once until this is true, so it can't run before the cameras, the
    // mask and the hooks are in place.
    initialised_ = true;
}

void ErasingLogic::SetBasicLevelData() {
    _mainCam = engine::Camera::Main();
    engine::Camera& main = *_mainCam.Required();
    const int w = main.PixelWidth(), h = main.PixelHeight();
    // The mask has one pixel per pixel of the main camera, and a single channel is enough because
    // a mark is just an amount of red. The size is taken once, here.
    _marksRenderTexture = engine::RenderTexture::Create(w, h, engine::RenderTextureFormat::R8);
    _marksRenderTexture->Create();
    materialForErasing->SetTexture("_MaskTex", _marksRenderTexture);
    // The mask is sampled at the screen place of each fragment (_MinPos/_MaxPos, SetErasingMat):
    // a stroke frame redraws the picture only where the brush marked the mask.
    materialForErasing->SetSampledAt(engine::Shader::PropertyToID("_MaskTex"), MinPos(), MaxPos());
    // Starts the mask out black. The erasing camera set up below never clears it, so whatever the
    // texture held before would show as marks.
    ReleaseRenderTextures();
    // The erasing camera stamps the brush straight into the kept marks (the max blend keeps every
    // mark there), never clearing them, and after the main camera: the picture of a frame shows
    // the marks of the frames before it, and this frame's from the next one on.
    engine::Camera& erasing = *camForErasing.Required();
    erasing.targetTexture = _marksRenderTexture;
    erasing.clearFlags = engine::CameraClearFlags::Nothing;
    erasing.depth = std::max(erasing.depth, main.depth + 1);
    if (auto* renderer = engine::SceneRenderer::Current())
        brushHook_ = renderer->AddBeforeCameras([this] { EnableBrushIfItPaints(); });
}

void ErasingLogic::OnDestroy() {
    // Zero stands for no hook, as when no renderer was current at set-up. The hook's lambda holds
    // this object, so it has to be removed before the object goes.
    if (brushHook_)
        if (auto* renderer = engine::SceneRenderer::Current()) renderer->RemoveHook(brushHook_);
    brushHook_ = 0;
}

// Puts the stroke, win and hint state back to the start of a stage. It runs from Init and again on
// OnLevelStarted, which GetStageData raises after the grids are built, so it must leave the grids
// and their starting counts alone.
void ErasingLogic::ResetData() {
    _currentIndex = 0;
    _currentQuantityObjForWin = 0;
    _blockProgress = false;
    _objectToEraseChose = false;
    _currentClearPixelsNum = 0;
    particleForErasing->main.startColor = {0, 0, 0, 0};
    _previousDragPosition = _oldPosForLerp = {0, 0};
    _isHintActive = false;
    _isHintOnPause = false;
    winParticles->Stop();
    winParticles->Clear();
    _wasInPlayableZone = false;
    camForErasing->ResetAspect();
    ReleaseRenderTextures();
    checkmark->SetActive(false);
    stepCheckmark->SetActive(false);
}

// Wipes the marks by drawing the mask onto itself through blackMaterial. The texture stays
// allocated despite the method's name, so the erasing material and the erasing camera can go on
// pointing to it.
void ErasingLogic::ReleaseRenderTextures() {
    engine::Graphics::Blit(_marksRenderTexture.get(), _marksRenderTexture.get(),
                           blackMaterial.get());
}

void ErasingLogic::EnableBrushIfItPaints() {
    // The brush is drawn this frame only when one of its particles (just stepped) paints: the
    // transparent ones it keeps emitting while no press rubs mark nothing, and without them the
    // erasing camera has nothing to do.
    if (engine::ParticleSystem* brush = particleForErasing.Get())
        brush->renderer.enabled = BrushPaints(*brush);
}

bool ErasingLogic::BrushPaints(const engine::ParticleSystem& brush) {
    // The brush shader's mark is the particle's red times its alpha.
    for (const engine::ParticleSystem::Particle& p : brush.Particles())
        if (p.color.r > 0 && p.color.a > 0) return true;
    return false;
}

// ---- the stage's per-object lists ---------------------------------------------------------------

std::string ErasingLogic::StageName() const {
    // Takes an object that belongs to the stage and climbs to its topmost parent for the name. It
    // serves messages about broken stage data, so missing objects lead to a fallback text instead
    // of a failure.
    const LevelData& data = dataManager->levelData;
    const engine::GameObject* inside =
        data.DisableWhenErased ? data.DisableWhenErased.Get()
        : !data.ArrayOfErasingSpriteRenderers.empty() && data.ArrayOfErasingSpriteRenderers[0]
            ? data.ArrayOfErasingSpriteRenderers[0]->gameObject()
            : nullptr;
    if (!inside) return "(the stage on screen)";
    const engine::Transform* root = inside->transform();
    while (root->Parent()) root = root->Parent();
    return "'" + root->gameObject()->Name() + "'";
}

// Returns an empty string when the lists agree; otherwise it names every mismatch at once, joined
// by semicolons, so that a stage can be put right in one go. With 3 erasable objects and 2
// offsets, the text says that OffsetPosArray has 2 entries, not one per erasable object, and ends
// with the wanted 3.
std::string ErasingLogic::StageListsProblem(const LevelData& data) const {
    std::string problem;
    auto expect = [&problem](size_t size, const char* name, size_t wanted, const char* per) {
        if (size == wanted) return;
        if (!problem.empty()) problem += "; ";
        problem += fmt::format("{} has {} entries, not one per {} ({})", name, size, per, wanted);
    };
    const size_t n = data.ArrayOfErasingSpriteRenderers.size();
    const char* erasable = "erasable object (ArrayOfErasingSpriteRenderers)";
    expect(data.EnableWhenErasedArray.size(), "EnableWhenErasedArray", n, erasable);
    expect(data.DisableWhenErasedPerIndex.size(), "DisableWhenErasedPerIndex", n, erasable);
    expect(data.NonPlayableErasingObjectsPerIndex.size(), "NonPlayableErasingObjectsPerIndex", n,
           erasable);
    expect(data.ExtendedZonesArray.size(), "ExtendedZonesArray", n, erasable);
    expect(data.OffsetPosArray.size(), "OffsetPosArray", n, erasable);
    expect(data.CustomErasingPercent.size(), "CustomErasingPercent", n, erasable);
    // Without a non-playable container the zone lists are never read (they may be a former
    // stage's).
    if (data.HasNonPlayableErasingObjects) {
        const size_t m = data.NonPlayableErasingObjects.size();
        const char* decoy = "non-playable object (NonPlayableErasingObjects)";
        expect(data.NonPlayExtendedZonesArray.size(), "NonPlayExtendedZonesArray", m, decoy);
        expect(data.NonPlayOffsetPosArray.size(), "NonPlayOffsetPosArray", m, decoy);
    }
    return problem;
}

// Reads a per-object list with a range check, so a short list stops with a message naming the
// stage, the list and the index instead of reading past its end. StageListsProblem compares the
// lengths only at stage start, whereas this check holds at the time of each read.
template <class T>
const T& ErasingLogic::StageEntry(const std::vector<T>& list, const char* name, size_t i) const {
    if (i >= list.size())
        throw std::out_of_range(fmt::format("stage {}: {} has {} entries, none for object {}",
                                            StageName(), name, list.size(), i));
    return list[i];
}

// Either ref may be empty, which means there is nothing to hide for this object, but both lists
// need an entry at i or StageEntry throws.
void ErasingLogic::HideWonChildren(const LevelData& data, size_t i) {
    if (const GameObjectRef& hide =
            StageEntry(data.DisableWhenErasedPerIndex, "DisableWhenErasedPerIndex", i))
        hide->SetActive(false);
    if (const GameObjectRef& inners = StageEntry(data.NonPlayableErasingObjectsPerIndex,
                                                 "NonPlayableErasingObjectsPerIndex", i))
        inners->SetActive(false);
}

// ---- stage start --------------------------------------------------------------------------------

void ErasingLogic::GetStageData() {
    const LevelData& data = dataManager->levelData;
    // A stage whose lists disagree does not start: nothing of it is set up, the segment stays shut.
    if (const std::string problem = StageListsProblem(data); !problem.empty()) {
        engine::Log::Error(fmt::format("stage {} cannot start: {}", StageName(), problem));
        return;
    }
    const size_t n = data.ArrayOfErasingSpriteRenderers.size();
    // One grid and one count per erasable object, under the same index as in the stage's lists.
    // The counts must be zero before the loop, because CreateMasksFrom adds the empty cells to
    // them one at a time.
    _arrayOfMaskPixels.assign(n, Grid{});
    _clearPixelsNumArray.assign(n, 0);
    _currentMaskPixelsArray = nullptr;  // the previous stage's grids are gone
    _totalObjForWin = static_cast<int>(n);
    // Goes before the loop: it gives the sprites under the stage's root the default material, and
    // SetErasingMat then replaces it where needed. The other way round, the erasing material would
    // be lost.
    SetDefaultMat();
    for (size_t i = 0; i < n; ++i) {
        engine::SpriteRenderer& r = *data.ArrayOfErasingSpriteRenderers[i].Required();
        Grid& grid = _arrayOfMaskPixels[i];
        grid.fill(_white32);
        // The sprite's pixels are read back once, for the grid's samples, and not kept; art
        // uploaded ahead of its first draw kept the alpha they are sampled for.
        if (r.sprite) {
            static const std::vector<Color32> kNoPixels;
            engine::Texture* art = r.sprite->texture();
            // The grid's samples are placed by the sprite's own pixel rect, so the kept alpha
            // serves only when the art is at scale 1. In other cases a copy of the texture is read
            // back.
            if (art && art->ArtScale() == 1.0f && !art->KeptAlpha().empty()) {
                CreateMasks(grid, art->KeptAlpha(), *r.sprite, static_cast<int>(i));
            } else {
                const auto copy = art ? Tools::DuplicateTexture(*art) : nullptr;
                CreateMasks(grid, copy ? copy->GetPixels32() : kNoPixels, *r.sprite,
                            static_cast<int>(i));
            }
        }
        SetErasingMat(r);
        const GameObjectRef& inners = StageEntry(data.NonPlayableErasingObjectsPerIndex,
                                                 "NonPlayableErasingObjectsPerIndex", i);
        if (r.transform()->ChildCount() > 2 && inners)
            for (engine::SpriteRenderer* inner :
                 inners->GetComponentsInChildren<engine::SpriteRenderer>(false))
                SetErasingMat(*inner);
    }
    if (data.HasNonPlayableErasingObjects)
        for (const auto& r : data.NonPlayableErasingObjects)
            if (r) SetErasingMat(*r);
    // The order matters: OnLevelStarted runs ResetData, and only then does StartGameSegment open
    // the segment that lets Update react to presses.
    eventManager->erasingEvents->OnLevelStarted.Raise();
    eventManager->erasingEvents->StartGameSegment.Raise();
}

void ErasingLogic::SetDefaultMat() {
    const LevelData& data = dataManager->levelData;
    // DisableWhenErased must be set here, and its parent is taken as the root of the stage.
    // Without a parent the materials are left as they are.
    engine::Transform* root = data.DisableWhenErased.Required()->transform()->Parent();
    if (!root) return;
    for (engine::SpriteRenderer* r :
         root->gameObject()->GetComponentsInChildren<engine::SpriteRenderer>(true))
        r->SetSharedMaterial(defaultSpriteMaterial);
    for (engine::ParticleSystem* p :
         root->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        p->renderer.material =
            p->textureSheetAnimation.enabled ? defaultSpriteMaterial : defaultParticlesMaterial;
}

// Tells the shader where the sprite lies on the screen, as fractions of the camera's size: a left
// edge at pixel 270 of a 1080 pixel wide camera gives 0.25 for _MinPos.x. The bounds are those of
// this moment, so a sprite or camera that moves for good needs another call.
void ErasingLogic::SetErasingMat(engine::SpriteRenderer& r) {
    r.SetMaterial(materialForErasing);
    const engine::Camera& cam = *_mainCam.Required();
    const Bounds b = r.Bounds();
    const Vector3 lo = cam.WorldToScreenPoint(b.min());
    const Vector3 hi = cam.WorldToScreenPoint(b.max());
    const float X = static_cast<float>(cam.PixelWidth()), Y = static_cast<float>(cam.PixelHeight());
    r.Material()->SetVector(MinPos(), {lo.x / X, lo.y / Y, 0, 0});
    r.Material()->SetVector(MaxPos(), {hi.x / X, hi.y / Y, 0, 0});
}

void ErasingLogic::CreateMasks(Grid& grid, const std::vector<Color32>& pixels,
                               const engine::Sprite& sprite, int index) {
    CreateMasksFrom(
        grid, pixels.size(), [&pixels](size_t i) { return pixels[i].a; }, sprite, index);
}

void ErasingLogic::CreateMasks(Grid& grid, const std::vector<uint8_t>& alpha,
                               const engine::Sprite& sprite, int index) {
    CreateMasksFrom(
        grid, alpha.size(), [&alpha](size_t i) { return alpha[i]; }, sprite, index);
}

// Samples the art once per grid cell, marking solid places blue (still to be rubbed) and the rest
// white. The two CreateMasks overloads differ just in where they get the alpha from. With a count
// of 0 every cell turns out empty.
template <class AlphaAt>
void ErasingLogic::CreateMasksFrom(Grid& grid, size_t count, AlphaAt alphaAt,
                                   const engine::Sprite& sprite, int index) {
    const engine::Rect rect = sprite.rect();
    const float xMax = rect.x + rect.width, yMax = rect.y + rect.height;
    const int row = static_cast<int>(xMax);
    int& empty = _clearPixelsNumArray.at(static_cast<size_t>(index));
    for (int y = 0; y < kMaskWidth; ++y) {
        for (int x = 0; x < kMaskWidth; ++x) {
            const progress_grid::Sample sample = progress_grid::SampleOf(xMax, yMax, x, y);
            // Pixels lie row after row, and the rect's right edge serves as the row length: with a
            // right edge of 200, row 3 and column 10 give pixel 610.
            const int pixel = sample.row * row + sample.column;
            // A negative index turns into a huge size_t, so the single comparison with count keeps
            // out samples on both sides of the array.
            const size_t at = static_cast<size_t>(pixel);
            const bool opaque = at < count && progress_grid::Solid(alphaAt(at));
            grid[static_cast<size_t>(y) * kMaskWidth + x] = opaque ? _blue32 : _white32;
            // Empty cells count as cleared from the start, because the win test in Update compares
            // with the whole grid. If 40 of 100 cells were empty and the fraction 0.9, 50 of the
            // 60 solid ones would have to be rubbed.
            if (!opaque) ++empty;
        }
    }
}

// ---- the stroke ---------------------------------------------------------------------------------

void ErasingLogic::Update() {
    if (!initialised_ || !dataManager->GameSegment()) return;
    const LevelData& data = dataManager->levelData;
    engine::ParticleSystem& emitter = *particleForErasing.Required();
    engine::Transform& emitterTransform = *particleForErasingTransform.Required();

    if (interactableArea->inInteractableArea && engine::Input::PointerHeld()) {
        const Vector2 screen = engine::Input::PointerPosition();
        // The first held frame of a press goes to the else branch, which moves the emitter to the
        // pointer without painting. Strokes start one frame later, so the smoothing begins at the
        // press and not where the last stroke ended.
        if (_wasInPlayableZone) {
            emitter.Clear();
            if (_isHintActive) _isHintOnPause = true;
            // Tried again on each held frame until something is chosen, so a press that begins
            // beside an object can slide onto it. Once made, the choice holds until the release.
            if (!_objectToEraseChose) ChooseObjectToErase();
            // With a hint active neither decoys nor blocked areas can spoil the attempt.
            if (!_isHintActive) CheckBounds();
            emitter.main.startColor = {1, 0, 0, 1};
            const Vector2 pointer = Tools::PointerPos({screen.x, screen.y, 0}, *_mainCam.Required(),
                                                      engine::Input::PointerIsMouse());
            // The emitter's old place and the smoothed new one are both kept, because
            // UpdateDrawingSound works out the rubbing speed from them and so has to come after
            // this.
            _oldPosForLerp = emitterTransform.Position().XY();
            _lerpPos = Tools::LerpPointerPos(_oldPosForLerp, pointer);
            emitterTransform.SetPosition({_lerpPos.x, _lerpPos.y, 0});
            // The brush goes on painting the mask in any case; cells are counted only for a chosen
            // object in an attempt that isn't spoilt.
            if (!_blockProgress && _objectToEraseChose) Erase(_lerpPos);
            UpdateDrawingSound(!_blockProgress && _objectToEraseChose);
        } else {
            emitter.main.startColor = {0, 0, 0, 0};
            const Vector2 pointer = Tools::PointerPos({screen.x, screen.y, 0}, *_mainCam.Required(),
                                                      engine::Input::PointerIsMouse());
            emitterTransform.SetPosition({pointer.x, pointer.y, 0});
            _previousDragPosition = {0, 0};
            emitter.Clear();
            _wasInPlayableZone = true;
        }
    }

    // Stands outside the held test above, so a release is also handled when the pointer has left
    // the interactable area.
    if (engine::Input::PointerUp()) {
        UpdateDrawingSound(false);
        if (_isHintActive) _isHintOnPause = false;
        emitter.Clear();
        emitter.main.startColor = {0, 0, 0, 0};
        _previousDragPosition = {0, 0};
        // The win fraction of the chosen object (none chosen: nothing is won, whatever it says).
        float f = _objectToEraseChose
                      ? StageEntry(data.CustomErasingPercent, "CustomErasingPercent",
                                   static_cast<size_t>(_currentIndex))
                      : 0.0f;
        // Zero, a negative number and NaN all fall back to 1, which asks for the whole grid to be
        // clear.
        if (!(f > 0)) f = 1;
        if (_currentMaskPixelsArray && _objectToEraseChose &&
            f * static_cast<float>(kMaskCells) <= static_cast<float>(_currentClearPixelsNum) &&
            !_blockProgress) {
            OnStageWon();
        } else {
            // Recorded before CancelAttempt, which resets the very fields read here, and before
            // the event, whose listeners read it through LastCanceled.
            _lastCanceled.spoilt = _blockProgress;
            _lastCanceled.touched = _blockProgress        ? _spoiler
                                    : _objectToEraseChose ? _erasingSpriteRenderer
                                                          : engine::Ref<engine::SpriteRenderer>{};
            CancelAttempt();
            // A press that never got into the playable zone is reset without an event, so nothing
            // reacts to it.
            if (_wasInPlayableZone) eventManager->erasingEvents->OnAttemptCanceled.Raise();
        }
        _wasInPlayableZone = false;
    }

    // While the player rubs, the hint is held at full alpha; otherwise it follows the animation
    // curve.
    if (_isHintActive) HintAnim(_isHintOnPause ? 1 : 0);
}

// The zone in which a press counts as touching the object: the sprite's bounds, moved by the
// stage's offset and grown in x and y. The entry itself must be set, which ChooseObjectToErase and
// CheckBounds test before they call.
Bounds ErasingLogic::ErasableZone(int index) const {
    const LevelData& data = dataManager->levelData;
    const size_t i = static_cast<size_t>(index);
    Bounds b = StageEntry(data.ArrayOfErasingSpriteRenderers, "ArrayOfErasingSpriteRenderers", i)
                   ->Bounds();
    b.center = b.center + StageEntry(data.OffsetPosArray, "OffsetPosArray", i);
    const Vector2 grow = StageEntry(data.ExtendedZonesArray, "ExtendedZonesArray", i);
    b.Expand({grow.x, grow.y, 0});
    return b;
}

// The same reckoning for a decoy, with the lists meant for decoys. CheckBounds skips empty entries
// before it calls this.
Bounds ErasingLogic::NonPlayableZone(int index) const {
    const LevelData& data = dataManager->levelData;
    const size_t j = static_cast<size_t>(index);
    Bounds b = StageEntry(data.NonPlayableErasingObjects, "NonPlayableErasingObjects", j)->Bounds();
    b.center = b.center + StageEntry(data.NonPlayOffsetPosArray, "NonPlayOffsetPosArray", j);
    const Vector2 grow = StageEntry(data.NonPlayExtendedZonesArray, "NonPlayExtendedZonesArray", j);
    b.Expand({grow.x, grow.y, 0});
    return b;
}

// Picks the visible object whose zone meets the pointer's bounds and lies nearest to the pointer's
// position. If nothing qualifies, no choice is made and Update asks again on the next held frame.
void ErasingLogic::ChooseObjectToErase() {
    const LevelData& data = dataManager->levelData;
    const Bounds pointer = pointerSpriteRenderer->Bounds();
    const Vector3 at = pointerTransform->Position();
    // The limit is a squared distance, like the values compared with it. As the test is strict,
    // the earlier object wins a tie: squared distances of 0.04, 0.01 and 0.01, all under the
    // limit, pick index 1.
    float best = kChoiceThreshold;
    int picked = -1;
    for (size_t i = 0; i < data.ArrayOfErasingSpriteRenderers.size(); ++i) {
        engine::SpriteRenderer* r = data.ArrayOfErasingSpriteRenderers[i].Get();
        if (!r) continue;
        const Bounds zone = ErasableZone(static_cast<int>(i));
        if (!pointer.Intersects(zone) || !r->IsVisible()) continue;
        const float d = zone.SqrDistance(at);
        if (d < best) {
            best = d;
            picked = static_cast<int>(i);
        }
    }
    if (picked >= 0)
        AssignErasingVariablesAfterChoose(
            *data.ArrayOfErasingSpriteRenderers[static_cast<size_t>(picked)], picked);
}

// Copies what the stroke needs to know of the chosen object. Position and scale are taken once,
// and GridPosition relies on them for the whole press, so the object has to stay put while it is
// rubbed.
void ErasingLogic::AssignErasingVariablesAfterChoose(engine::SpriteRenderer& r, int index) {
    const LevelData& data = dataManager->levelData;
    _objectToEraseChose = true;
    _erasingSpriteRenderer = &r;
    _erasingObjectTransform = r.transform();
    _erasingSpritePos = r.transform()->Position().XY();
    _erasingSpriteScale = r.transform()->LossyScale().XY();
    const engine::Rect rect = r.sprite ? r.sprite->rect() : engine::Rect{};
    _erasingSpriteCenterInPixels = rect.Center();

    const engine::SpriteRenderer& p = *pointerSpriteRenderer.Required();
    const engine::Rect pr = p.sprite ? p.sprite->rect() : engine::Rect{};
    const Vector3 ps = pointerTransform->LossyScale();
    const Vector3 os = r.transform()->LossyScale();
    // Half the pointer's size, measured in grid cells of the object. A 50 pixel pointer on a 200
    // pixel object, both at scale 1, gives 0.25 * 0.5, an eighth of the grid to each side. The
    // result is at least 1 cell; a zero object size gives infinity, cut to 1000, or NaN if the
    // pointer's is zero too, taken as 1.
    auto half = [](float pointerPx, float pointerScale, float objectPx, float objectScale) {
        const float v = (pointerPx * pointerScale) / (objectPx * objectScale) *
                        static_cast<float>(kMaskWidth) * 0.5f;
        return std::isnan(v) ? 1.0f : std::clamp(v, 1.0f, 1000.0f);
    };
    _logicPixelScale = {half(pr.width, ps.x, rect.width, os.x),
                        half(pr.height, ps.y, rect.height, os.y)};

    const size_t i = static_cast<size_t>(index);
    _currentMaskPixelsArray = &_arrayOfMaskPixels.at(i);
    // Begins with the cells that were empty from the start, the same number that CancelAttempt
    // goes back to.
    _currentClearPixelsNum = _clearPixelsNumArray.at(i);
    _disableWhenErased = data.DisableWhenErased;
    _enableWhenErased = StageEntry(data.EnableWhenErasedArray, "EnableWhenErasedArray", i);
    _currentIndex = index;
}

// Decides whether the press is spoilt. On the chosen object's zone only the block bounds matter,
// so a decoy lying under it does no harm; off that zone, touching a decoy spoils it. The flag
// isn't taken back when the pointer moves away: it stays until CancelAttempt or ResetData.
void ErasingLogic::CheckBounds() {
    const LevelData& data = dataManager->levelData;
    const Bounds pointer = pointerSpriteRenderer->Bounds();
    const bool onChosen =
        static_cast<size_t>(_currentIndex) < data.ArrayOfErasingSpriteRenderers.size() &&
        data.ArrayOfErasingSpriteRenderers[static_cast<size_t>(_currentIndex)] &&
        pointer.Intersects(ErasableZone(_currentIndex));
    if (onChosen) {
        if (!data.HasBlockBounds) return;
        for (const auto& block : data.BlockBounds)
            if (block && pointer.Intersects(block->Bounds())) {
                // Keeps the first block that was touched, since that is what the canceled attempt
                // reports as touched.
                if (!_blockProgress) _spoiler = block;
                _blockProgress = true;
            }
        return;
    }
    if (_blockProgress || !data.HasNonPlayableErasingObjects) return;
    for (size_t j = 0; j < data.NonPlayableErasingObjects.size(); ++j) {
        if (!data.NonPlayableErasingObjects[j]) continue;
        if (pointer.Intersects(NonPlayableZone(static_cast<int>(j)))) {
            _spoiler = data.NonPlayableErasingObjects[j];
            _blockProgress = true;
            return;
        }
    }
}

// Turns a world position into grid cells by way of the sprite's local units and pixels. One world
// unit right of the centre, at scale 2, 100 pixels per unit and a centre at pixel 100, gives 1 / 2
// / 100 * 100 = 0.5, thus three quarters across the grid. The result may lie outside the grid,
// which PixelFinder allows for.
Vector2 ErasingLogic::GridPosition(Vector2 world) const {
    // The sprite's centre is the grid's; its half-width (in pixels, from the pivot) is half the
    // grid.
    constexpr float half = static_cast<float>(kMaskWidth) * 0.5f;
    const float gx = half + ((world.x - _erasingSpritePos.x) / _erasingSpriteScale.x /
                             _erasingSpriteCenterInPixels.x * static_cast<float>(_pixelsPerUnit)) *
                                half;
    const float gy = half + ((world.y - _erasingSpritePos.y) / _erasingSpriteScale.y /
                             _erasingSpriteCenterInPixels.y * static_cast<float>(_pixelsPerUnit)) *
                                half;
    return {gx, gy};
}

void ErasingLogic::Erase(Vector2 world) {
    const Vector2 g = GridPosition(world);
    const Vector2 prev = _previousDragPosition;
    // A previous position of zero means that the stroke has none yet, so there is no line to fill
    // and a single stamp is made.
    if (prev.x * prev.x + prev.y * prev.y < 1e-10f) {
        _previousDragPosition = g;
        PixelFinder(g);
        return;
    }
    _previousDragPosition = g;
    const float d = (g - prev).Magnitude();
    // About one stamp per cell of distance, from the new position back to the old one, so that a
    // fast stroke leaves no gaps. For 4 cells the step is 0.25 and t takes 0, 0.25, 0.5, 0.75 and
    // 1. With d at 0 the step is infinite, and the loop ends after the stamp at t = 0.
    const float step = 1.0f / d;
    // The samples fall where the sums of steps do, which decides the cells a stroke clears:
    // counting whole steps instead would move them.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): see above
    for (float t = 0; t <= 1.0f; t += step) PixelFinder(g + (prev - g) * std::min(t, 1.0f));
}

namespace {

// The first whole cell index a brush row or column starting at `from` visits, among 0..kMaskWidth
// (kMaskWidth: none).
int FirstCell(float from) {
    constexpr int last = ErasingLogic::kMaskWidth - 1;
    if (!(from > 0)) return 0;  // also NaN: nothing below 0 is a cell
    // Tested before the cast, because converting a float too large for an int is undefined.
    if (from > static_cast<float>(last)) return ErasingLogic::kMaskWidth;
    return static_cast<int>(from);
}

}  // namespace

// Stamps a rectangle of cells around g as cleared. With g.x at 10.5 and a half-width of 2, x runs
// from 8 to 12: 8.5 is cut to 8, and 13 is no longer below 12.5.
void ErasingLogic::PixelFinder(Vector2 g) {
    if (!_currentMaskPixelsArray) return;
    Grid& grid = *_currentMaskPixelsArray;
    const Vector2 s = _logicPixelScale;
    // Same cells as counting up from trunc(g - s) while below g + s, restricted to the grid.
    for (int y = FirstCell(g.y - s.y); y < kMaskWidth && static_cast<float>(y) < g.y + s.y; ++y) {
        for (int x = FirstCell(g.x - s.x); x < kMaskWidth && static_cast<float>(x) < g.x + s.x;
             ++x) {
            Color32& cell = grid[static_cast<size_t>(y) * kMaskWidth + x];
            // Only a cell whose blue is still 128 counts, so going over the same place twice adds
            // nothing. For this to hold, the blue of kCleared must differ from 128.
            if (cell.b != 128) continue;
            ++_currentClearPixelsNum;
            cell = kCleared;
        }
    }
}

// ---- outcomes -----------------------------------------------------------------------------------

void ErasingLogic::OnStageWon() {
    // Counted before the comparison: with 3 objects, the first and second wins show a step result
    // and the third wins the stage.
    ++_currentQuantityObjForWin;
    if (_currentQuantityObjForWin < _totalObjForWin) {
        ShowIntermediateResult();
    } else {
        // Raising this also shuts the game segment, through CloseGameSegment, so Update takes no
        // more presses until a stage is started again.
        eventManager->erasingEvents->OnLevelWon.Raise();
        ShowResult();
    }
    ReleaseRenderTextures();
}

void ErasingLogic::ShowIntermediateResult() {
    const LevelData& data = dataManager->levelData;
    if (_enableWhenErased) _enableWhenErased->SetActive(true);
    _erasingSpriteRenderer->SetEnabled(false);
    // Switched off before the move, so a badge still showing from the step before is turned on
    // anew at its new place.
    stepCheckmark->SetActive(false);
    stepCheckmark->transform()->SetPosition(StepBadgePosition(_erasingSpriteRenderer->Bounds()));
    stepCheckmark->SetActive(true);
    if (_erasingObjectTransform->ChildCount() > 2)
        HideWonChildren(data, static_cast<size_t>(_currentIndex));
    // Follows the lines that use the won object, and comes before the event so that listeners find
    // the attempt already closed and the next object free to be chosen.
    CancelAttempt();
    eventManager->erasingEvents->OnStepWon.Raise();
}

Vector3 ErasingLogic::StepBadgePosition(const Bounds& won) const {
    // Beside the won object's top right corner (its top left when the screen ends there), not
    // over it; kept on the screen.
    const engine::Camera& cam = *_mainCam.Required();
    const float halfH = cam.orthographicSize, halfW = halfH * cam.Aspect();
    const Vector3 c = cam.transform()->Position();
    const Vector3 corner = won.max();
    const float right = c.x + halfW - kStepBadgeGap, left = c.x - halfW + kStepBadgeGap;
    float x = corner.x + kStepBadgeGap;
    // The badge changes sides once the corner is less than two gaps from the right edge of the
    // screen: one gap lies between object and badge, the other between badge and edge.
    if (x > right) x = won.min().x - kStepBadgeGap;
    // std::clamp needs its lower limit not to exceed the upper one, so the view has to be at least
    // two gaps wide, and for y two gaps high.
    x = std::clamp(x, left, right);
    const float y = std::clamp(corner.y, c.y - halfH + kStepBadgeGap, c.y + halfH - kStepBadgeGap);
    return {x, y, 0};
}

void ErasingLogic::ShowResult() {
    const LevelData& data = dataManager->levelData;
    // Turned off here so that HintAnim, at the end of the same Update, no longer runs.
    _isHintActive = false;
    if (_disableWhenErased) _disableWhenErased->SetActive(false);
    if (_enableWhenErased) _enableWhenErased->SetActive(true);
    for (const auto& r : data.ArrayOfErasingSpriteRenderers)
        if (r) r->SetEnabled(false);
    if (data.HasNonPlayableErasingObjects)
        for (const auto& r : data.NonPlayableErasingObjects)
            if (r) r->SetEnabled(false);
    if (_erasingObjectTransform && _erasingObjectTransform->ChildCount() > 2)
        HideWonChildren(data, static_cast<size_t>(_currentIndex));
    if (data.EnableOnFinish) data.EnableOnFinish->SetActive(true);
    if (_erasingSpriteRenderer) _erasingSpriteRenderer->SetEnabled(false);
    winParticles->Play();
    checkmark->SetActive(true);
    CancelAttempt();
}

// Ends an attempt, won or not, and undoes its rubbing, so that nothing carries over to the next
// press. If 40 cells were empty and 20 were rubbed, the count goes from 60 back to 40 and those 20
// cells turn blue again, while the white ones stay. Count and grid must be reset together or they
// would disagree.
void ErasingLogic::CancelAttempt() {
    ReleaseRenderTextures();
    _blockProgress = false;
    _spoiler = nullptr;
    _objectToEraseChose = false;
    const size_t i = static_cast<size_t>(_currentIndex);
    // The index is checked because the counts are empty until a stage has been set up.
    _currentClearPixelsNum = i < _clearPixelsNumArray.size() ? _clearPixelsNumArray[i] : 0;
    if (_currentMaskPixelsArray)
        for (Color32& cell : *_currentMaskPixelsArray)
            if (cell == kCleared) cell = _blue32;
}

// ---- hints and the game segment -----------------------------------------------------------------

void ErasingLogic::OnHintClicked() {
    // The video may end after this object is gone, so the callback holds a Ref and tests it before
    // the call.
    engine::Ref<ErasingLogic> self(this);
    showRewardVideo(kRewardedVideo, [self](bool result) {
        if (self) self->OnRewarded(result);
    });
}

void ErasingLogic::OnRewarded(bool result) {
    const LevelData& data = dataManager->levelData;
    if (!result) {
        eventManager->adEvents->OnRewardedReturnedFalse.Raise();
        return;
    }
    // The hint flag goes to every erasable sprite's material, while decoys get the default
    // material and no longer react to the mask. The hint then lasts until ShowResult or ResetData
    // ends it.
    for (const auto& r : data.ArrayOfErasingSpriteRenderers)
        if (r) r->Material()->SetInt(IsHint(), 1);
    _isHintActive = true;
    if (data.HasNonPlayableErasingObjects)
        for (const auto& r : data.NonPlayableErasingObjects)
            if (r) r->SetSharedMaterial(defaultSpriteMaterial);
    eventManager->adEvents->OnRewardedReturnedTrue.Raise();
    if (onHintGranted) onHintGranted();
}

void ErasingLogic::HintAnim(int alp) {
    const LevelData& data = dataManager->levelData;
    if (data.ArrayOfErasingSpriteRenderers.empty()) return;
    const float v =
        alp != 0 ? 1.0f : animationCurve.Evaluate(static_cast<float>(engine::Time::GameTime()));
    for (size_t i = 0; i < data.ArrayOfErasingSpriteRenderers.size(); ++i) {
        engine::SpriteRenderer* r = data.ArrayOfErasingSpriteRenderers[i].Get();
        if (!r) break;
        // Animates the objects up to the number already won and holds the later ones at 1: after
        // one win, indices 0 and 1 follow the curve and index 2 stays at 1.
        r->Material()->SetFloat(HintAlphaAnimation(),
                                static_cast<int>(i) <= _currentQuantityObjForWin ? v : 1.0f);
    }
}

// Raises the start and stop events only when the state changes, however often it is called, but
// sends the volume on each call while rubbing goes on.
void ErasingLogic::UpdateDrawingSound(bool erasing) {
    ErasingEvents& events = *eventManager->erasingEvents;
    if (!erasing) {
        if (_drawingSoundOn) events.OnDrawingStopped.Raise();
        _drawingSoundOn = false;
        return;
    }
    if (!_drawingSoundOn) events.OnDrawingStarted.Raise();
    _drawingSoundOn = true;
    const float dt = engine::Time::DeltaTime();
    // A frame without elapsed time counts as standing still, which avoids dividing by zero.
    const float speed = dt > 0 ? (_lerpPos - _oldPosForLerp).Magnitude() / dt : 0.0f;
    events.drawingVolume = DrawingVolumeForSpeed(speed);
    events.OnDrawingVolumeChanged.Raise();
}

float ErasingLogic::DrawingVolumeForSpeed(float speed) {
    if (!(speed > kDrawingRestSpeed)) return 0;  // also NaN
    const float share = (speed - kDrawingRestSpeed) / (kDrawingBriskSpeed - kDrawingRestSpeed);
    // The square root lifts slow strokes: a quarter of the way from rest to brisk speed already
    // gives half the volume. From the brisk speed on, it stays at 1.
    return std::sqrt(std::min(share, 1.0f));
}

void ErasingLogic::OpenGameSegment() {
    dataManager->SetGameSegment(true);
}
void ErasingLogic::CloseGameSegment() {
    dataManager->SetGameSegment(false);
}

// Without a hook, as when Init found no advert controller, the stage simply starts without the
// request.
void ErasingLogic::RequestInterstitial() {
    if (showInterstitial) showInterstitial(kAfterLevelInterstitial);
}

}  // namespace game
