#include "publishing/ovrin_progress_bar.h"

#include <algorithm>

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/art_residency.h"
#include "publishing/ovrin_sdk.h"
#include "ui/localization_style_config.h"

namespace game {

// ---- lifecycle ----------------------------------------------------------------------------------

void OvrinProgressBar::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    _initialization = engine::Addressables::Current().InitializeAsync();
    engine::LoadHandle initialization = _initialization;
    loaders.push_back(
        [initialization] { return initialization->IsDone() ? 1.0f : initialization->Progress(); });
    loaders.push_back([] { return OvrinSdk::InitializationProgress(); });
    configManager->SetLocalizationStyle();
    eventManager->OnGameLoaded.Add(this, &OvrinProgressBar::OnGameLoaded);
}

void OvrinProgressBar::Start() {
    engine::TextLabel* label = m_label.Required();
    if (OvrinSdk::HasLocalizedMessage(localId)) label->text = OvrinSdk::LocalizedText(localId);
    LocalizationStyleConfig* style = dataManager->LocalizationConfig();
    if (!style) throw engine::MissingReferenceError("LocalizationStyleConfig");
    label->font = style->fontAsset;
    label->fontMaterial = style->headerMat;
}

void OvrinProgressBar::OnDestroy() {
    // The boot screen does not come back: its art goes with it, not when the first stage ends
    // (the asset database holds it until then). Its objects are not drawn again from here on.
    engine::ReleaseArtBeneath(*gameObject());
}

void OvrinProgressBar::Update() {
    m_progressBar->fillAmount = SourcesProgress();
}

// ---- progress -----------------------------------------------------------------------------------

void OvrinProgressBar::SetProgress(float value) {
    m_progressBar->fillAmount = value;
}

float OvrinProgressBar::SourcesProgress() const {
    if (loaders.empty()) return 0;
    float sum = 0;
    for (const auto& source : loaders) sum += std::clamp(source(), 0.0f, 1.0f);
    return sum / static_cast<float>(loaders.size()) * kBootShare;
}

// ---- hiding -------------------------------------------------------------------------------------

void OvrinProgressBar::OnGameLoaded() {
    // A second OnGameLoaded (the game scene entered again) must not add a second handler.
    CallbackList& started = eventManager->erasingEvents->OnLevelStarted;
    started.Remove(this, &OvrinProgressBar::HideLogoUi);
    started.Add(this, &OvrinProgressBar::HideLogoUi);
}

void OvrinProgressBar::HideLogoUi() {
    eventManager->erasingEvents->OnLevelStarted.Remove(this, &OvrinProgressBar::HideLogoUi);
    // The level is playable from its first frame: touches go through the fading screen.
    _canvasGroup->blocksRaycasts = false;
    _fade = StartCoroutine(Fade());
}

engine::Coroutine OvrinProgressBar::Fade() {
    engine::CanvasGroup* group = _canvasGroup.Required();
    while (group->alpha > 0) {
        group->alpha -= kFadeStep;
        co_await engine::NextFrame();
        group = _canvasGroup.Required();
    }
    engine::Destroy(gameObject());
}

}  // namespace game
