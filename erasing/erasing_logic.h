// ErasingLogic: the erasing gameplay. What the player sees is drawn on the GPU: an emitter that
// follows the finger paints marks into a screen-sized R8 target, which is merged (the box the
// brush touched, on the frames it touched one) into a second target that keeps every mark; the
// erasable sprites' material hides them where marked. While no particle of the brush paints,
// the erasing camera and the merge do nothing at all.
// What decides the win is measured on the CPU: each erasable object has a progress grid of
// kMaskWidth x kMaskWidth cells made from its sprite's alpha at stage start; the brush clears
// cells; an object is won when the share of clear cells reaches its win fraction. Also the outcomes
// (step, level, cancel), the rewarded hint and the game-segment switch.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/animation_curve.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "erasing/progress_grid.h"

namespace engine {
class Camera;
class ParticleSystem;
class SpriteRenderer;
class Sprite;
}  // namespace engine

namespace game {

class EventManager;
class DataManager;
class InteractableArea;
class OvrinController;
struct LevelData;

namespace testsupport {
struct ErasingLogicTestAccess;  // the tests' and benchmarks' window on the run-time state
}

class ErasingLogic : public engine::Behaviour {
  public:
    using Color32 = engine::Color32;
    // The progress grid of one object: kMaskWidth x kMaskWidth cells, row by row from the bottom.
    static constexpr int kMaskWidth = progress_grid::kWidth;
    static constexpr int kMaskCells = kMaskWidth * kMaskWidth;
    using Grid = std::array<Color32, kMaskCells>;
    // What the last cancelled press did: whether a decoy or a forbidden area spoilt it, and what
    // it touched (the spoiler, else the object it was rubbing, else nothing).
    struct CanceledAttempt {
        bool spoilt = false;
        engine::Ref<engine::SpriteRenderer> touched;
    };

    // ---- editor references ----------------------------------------------------------------------
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;
    engine::Ref<engine::Camera> camForErasing;
    std::shared_ptr<engine::Material> materialForErasing;
    std::shared_ptr<engine::Material> defaultSpriteMaterial;
    std::shared_ptr<engine::Material> defaultParticlesMaterial;
    std::shared_ptr<engine::Material> blackMaterial;
    engine::Ref<engine::Transform> particleForErasingTransform;
    engine::Ref<engine::ParticleSystem> particleForErasing;
    engine::Ref<engine::ParticleSystem> winParticles;
    engine::Ref<engine::GameObject> checkmark;
    engine::Ref<engine::GameObject> stepCheckmark;
    engine::Ref<engine::Transform> pointerTransform;
    engine::Ref<engine::SpriteRenderer> pointerSpriteRenderer;
    engine::Ref<InteractableArea> interactableArea;
    engine::AnimationCurve animationCurve;
    // The advert controller the after-level interstitial is asked of (at each level start).
    engine::AssetPtr<OvrinController> ovrinController;

    // ---- fixed values -------------------------------------------------------------------------
    static constexpr int _pixelsPerUnit = 100;
    static constexpr float kChoiceThreshold = 10.0f;  // squared world distance
    static constexpr Color32 _blue32{0, 0, 128, 255};
    static constexpr Color32 _white32{255, 255, 255, 255};
    static constexpr Color32 kCleared{0, 0, 0, 0};
    static constexpr const char* kRewardedVideo = "dj_mfzs";
    static constexpr const char* kAfterLevelInterstitial = "ad_interstitial_afterLevel";
    static constexpr float kStepBadgeGap = 0.3f;  // world units
    // Stroke speeds (world units a second) of the scratch's loudness; see DrawingVolumeForSpeed.
    static constexpr float kDrawingRestSpeed = 0.3f;   // at or below: silent (finger resting)
    static constexpr float kDrawingBriskSpeed = 8.0f;  // at or above: full volume

    // Shader property ids, looked up once.
    static int MinPos();
    static int MaxPos();
    static int IsHint();
    static int HintAlphaAnimation();

    // The rewarded video and the interstitial go through the channel manager and the advert
    // controller; these hooks reach them (tests put their own in).
    std::function<void(const char* adName, std::function<void(bool)> onComplete)> showRewardVideo;
    std::function<void(const char* placement)> showInterstitial;
    std::function<void()> onHintGranted;  // the channel's "a hint was used" mark

    // Makes the render targets, hooks the end-of-frame merge and subscribes to the erasing events.
    void Init();

    // The touch zone of erasable object `index`, and of non-playable object `index`.
    engine::Bounds ErasableZone(int index) const;
    engine::Bounds NonPlayableZone(int index) const;
    // Where the step checkmark goes for an object won with bounds `won`.
    engine::Vector3 StepBadgePosition(const engine::Bounds& won) const;
    // 0 at rest (<= kDrawingRestSpeed), rising as the square root of the speed's share of the
    // range up to 1 at a brisk stroke (>= kDrawingBriskSpeed), so slow rubbing is still heard.
    static float DrawingVolumeForSpeed(float speed);

    const CanceledAttempt& LastCanceled() const { return _lastCanceled; }
    // The progress grid of object `index` of the stage on screen.
    const Grid& MaskOf(int index) const {
        return _arrayOfMaskPixels.at(static_cast<size_t>(index));
    }

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    friend struct testsupport::ErasingLogicTestAccess;

    // ---- start-up and stage start
    // ----------------------------------------------------------------
    void SetBasicLevelData();
    void ResetData();
    void GetStageData();
    void SetDefaultMat();
    void SetErasingMat(engine::SpriteRenderer& renderer);
    // Cell (x, y) samples one pixel of `pixels` (the sprite's texture at the art's size, rows from
    // the bottom): an alpha over a tenth makes it part of the object, anything else an empty cell.
    void CreateMasks(Grid& grid, const std::vector<Color32>& pixels, const engine::Sprite& sprite,
                     int index);
    // The same from the alpha alone (one byte a pixel), as art uploaded ahead keeps it.
    void CreateMasks(Grid& grid, const std::vector<uint8_t>& alpha, const engine::Sprite& sprite,
                     int index);
    // Both: `alphaAt(i)` is pixel i's alpha for i < `count`.
    template <class AlphaAt>
    void CreateMasksFrom(Grid& grid, size_t count, AlphaAt alphaAt, const engine::Sprite& sprite,
                         int index);
    void ReleaseRenderTextures();
    // Before the cameras: lets the brush be drawn this frame only if it paints.
    void EnableBrushIfItPaints();
    static bool BrushPaints(const engine::ParticleSystem& brush);

    // ---- the stage's per-object lists ----------------------------------------------------------
    // The stage's name for messages (its root object's), or "the stage on screen".
    std::string StageName() const;
    // What is wrong with the lengths of the stage's parallel lists (empty: nothing): every
    // per-object list has an entry per erasable object, every non-playable list one per
    // non-playable object.
    std::string StageListsProblem(const LevelData& data) const;
    // Entry `i` of the stage list `name`; a list without it throws, naming the stage and the list.
    template <class T>
    const T& StageEntry(const std::vector<T>& list, const char* name, size_t i) const;
    // Hides what a won object `i` with more than two children takes along (its third and fourth).
    void HideWonChildren(const LevelData& data, size_t i);

    // ---- the stroke -----------------------------------------------------------------------------
    void ChooseObjectToErase();
    void AssignErasingVariablesAfterChoose(engine::SpriteRenderer& renderer, int index);
    void CheckBounds();
    engine::Vector2 GridPosition(engine::Vector2 world) const;
    void Erase(engine::Vector2 world);
    void PixelFinder(engine::Vector2 g);

    // ---- outcomes and hints ---------------------------------------------------------------------
    void OnStageWon();
    void ShowIntermediateResult();
    void ShowResult();
    void CancelAttempt();
    void OnHintClicked();
    void OnRewarded(bool result);
    void HintAnim(int alp);
    void OpenGameSegment();
    void CloseGameSegment();
    void RequestInterstitial();
    // Starts, follows (volume from the stroke's speed) or stops the drawing sound, through the
    // erasing events.
    void UpdateDrawingSound(bool erasing);

    // ---- run-time state -----------------------------------------------------------------------
    std::shared_ptr<engine::RenderTexture>
        _marksRenderTexture;  // the kept marks: the camera target
    engine::Ref<engine::Camera> _mainCam;
    std::vector<Grid> _arrayOfMaskPixels;
    Grid* _currentMaskPixelsArray = nullptr;
    std::vector<int> _clearPixelsNumArray;
    int _currentClearPixelsNum = 0;
    engine::Vector2 _previousDragPosition{}, _oldPosForLerp{}, _lerpPos{};
    engine::Vector2 _logicPixelScale{}, _erasingSpriteScale{}, _erasingSpritePos{},
        _erasingSpriteCenterInPixels{};
    engine::Ref<engine::Transform> _erasingObjectTransform;
    engine::Ref<engine::SpriteRenderer> _erasingSpriteRenderer;
    engine::Ref<engine::GameObject> _enableWhenErased, _disableWhenErased;
    bool _objectToEraseChose = false, _blockProgress = false, _wasInPlayableZone = false;
    int _currentIndex = 0;
    int _totalObjForWin = 0;
    int _currentQuantityObjForWin = 0;
    bool _isHintActive = false, _isHintOnPause = false;
    bool _drawingSoundOn = false;
    engine::Ref<engine::SpriteRenderer> _spoiler;  // what blocked the press in progress
    CanceledAttempt _lastCanceled;
    int brushHook_ = 0;
    bool initialised_ = false;
};

}  // namespace game
