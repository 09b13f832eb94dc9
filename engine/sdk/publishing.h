// Stand-in for the publishing SDK: background initialisation with progress, the remote game
// configuration, localised texts per language, level descriptions, the premium flag, inert
// adverts (both checks true; the close callbacks run synchronously, inside the show call, as the
// real SDK does when it has no advert network) and recorded tracking and consent calls. Driven
// by the "publishing.*" settings (assets/config/publishing.json). The game reaches it only through
// publishing/ovrin_sdk.h. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdk/recorder.h"
#include "engine/sdk/texts.h"

namespace engine::sdk {

class Publishing {
  public:
    // `texts` is every language's table (see texts.h); kept for the run.
    explicit Publishing(TextTables texts);

    // ---- initialisation
    // Starts initialisation with the caller's configuration record (recorded as the arguments)
    // and language tag ("en", "zh-Hans"). It finishes after "publishing.init_seconds" of real
    // time, on a later frame, never inside this call; then `onReady` runs once. A second call
    // is recorded and ignored (with a warning).
    void Initialize(Recorder::Record config, std::string languageTag,
                    std::function<void()> onReady);
    bool IsInitialized();
    float InitializationProgress();  // 0..1; 0 before Initialize and while "init_never"

    // ---- remote configuration and flags
    struct GameSettings {
        int gameplay_zephPromo = 0;
        std::string gameplay_sequence1;
    };
    GameSettings GameConfig();  // from "publishing.game_settings.*"; never absent
    bool IsPremium();           // "publishing.premium"

    // ---- inert adverts
    bool IsRewardedAvailable(std::string_view placement);  // always true
    void ShowRewarded(std::string_view placement, const std::function<void(bool success)>& onClose);
    bool IsInterstitialAvailable(std::string_view placement);  // always true
    void ShowInterstitial(std::string_view placement, const std::function<void()>& onClose);
    void ShowRatePrompt();
    void HideBanner();

    // ---- tracking and consent (recorded)
    void TrackLevelStarted(int level);
    void TrackLevelCompleted(int level, int seconds);
    void TrackLevelFailed(int level, int seconds);
    void RevokeConsent();

    // ---- localised texts of the current language (English before Initialize; a language
    // without a texts file falls back to English)
    std::string LevelDescription(int position);  // 1-based; "" (and a warning) out of range
    bool HasLocalizedMessage(std::string_view key);
    // The text for `key` with "{0}".."{4}" replaced by `args`; the key itself when unknown.
    std::string LocalizedText(std::string_view key, const std::vector<std::string>& args = {});
    void ChangeLanguage(std::string languageTag);
    const std::string& Language() const { return language_; }

    // Advances initialisation; run once a frame by the owner with the world's clock.
    void Tick(long long frame, double realTime);

  private:
    const TextTable& Table() const;
    void SetLanguage(std::string languageTag);

    TextTables texts_;
    std::string language_ = "en";
    bool started_ = false, ready_ = false;
    long long startFrame_ = 0;
    double startTime_ = 0, now_ = 0;
    std::function<void()> onReady_;
};

}  // namespace engine::sdk
