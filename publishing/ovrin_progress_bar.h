// OvrinProgressBar: the boot screen. Created in the boot scene, it survives the switch into the
// game scene, starts the addressable loader's initialisation, chooses the text style of the
// device language, fills its bar from the loader's and the publishing SDK's progress (never past
// 0.8) and, at the first level start after the game has loaded, fades out and destroys itself.
// If the game never loads, the screen stays up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/addressables.h"
#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"

namespace game {

class ConfigManager;
class DataManager;
class EventManager;

class OvrinProgressBar : public engine::Behaviour {
  public:
    // The share of the bar the boot sources fill (the rest is never shown during boot).
    static constexpr float kBootShare = 0.8f;
    // Opacity taken off the screen each frame of the fade.
    static constexpr float kFadeStep = 0.1f;

    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<DataManager> dataManager;      // for its active text style (required)
    engine::AssetPtr<ConfigManager> configManager;  // chooses the style (required)
    engine::AssetPtr<EventManager> eventManager;    // OnGameLoaded, OnLevelStarted (required)
    engine::Ref<engine::CanvasGroup> _canvasGroup;  // fades the whole screen (required)
    engine::Ref<engine::Image> m_progressBar;       // a filled image: the bar (required)
    engine::Ref<engine::TextLabel> m_label;         // the loading text (required)
    std::string localId;                            // localisation key of m_label

    // ---- runtime state ------------------------------------------------------------------------
    // Progress sources, each a fraction 0..1 (values outside are clamped); the bar shows their
    // average times kBootShare. Awake adds the loader's and the SDK's initialisation.
    std::vector<std::function<float()>> loaders;
    // The addressable loader's initialisation, started by Awake.
    engine::LoadHandle _initialization;

    // Sets the bar's fill amount (0..1) directly; the next frame's update overrides it.
    void SetProgress(float value);
    // The fill the sources give now: their clamped average times kBootShare (0 with none).
    float SourcesProgress() const;

    // OnGameLoaded handler: from now on the next level start hides the screen.
    void OnGameLoaded();
    // OnLevelStarted handler: unsubscribes itself (so it runs once), lets touches through to the
    // level and starts the fade.
    void HideLogoUi();
    // Whether the fade has started.
    bool Fading() const { return static_cast<bool>(_fade); }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // Lowers the group's opacity by kFadeStep a frame, then destroys the screen.
    engine::Coroutine Fade();

    engine::CoroutineHandle _fade;
};

}  // namespace game
