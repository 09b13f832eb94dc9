// The game's only door to the publishing SDK: its configuration records and one static call per
// operation (initialisation, remote configuration, premium flag, inert adverts, level tracking,
// localised texts, consent). A thin layer over the stand-in in engine/sdk; the game includes this
// header, never engine/sdk. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace game {

// The SDK's languages.
enum class OvrinLanguage {
    English,
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    Korean,
    Russian,
    German,
    French,
    Spanish,
};

// The language tag the SDK's texts are filed under ("en", "zh-Hans", ...).
const char* OvrinLanguageTag(OvrinLanguage language);

// The configuration record handed to the SDK at start-up.
struct OvrinConfig {
    OvrinConfig();  // the defaults below; tenjinApiKey from the setting "app.attribution_key"

    std::string appKey;
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string tenjinApiKey;  // attribution service key, 32 upper-case letters and digits
    bool attributionConfigUpdate = false;
    std::function<void()> remoteConfigUpdated;  // runs once the remote configuration arrived
    OvrinLanguage overrideSystemLanguage = OvrinLanguage::ChineseSimplified;
    int overrideAnalyticSegment = -1;
    bool customNotificationRequest = false;
};

// The game section ("game_settings") of the SDK's remote configuration; a missing key is 0 / "".
struct OvrinGameConfig {
    int gameplay_zephPromo = 0;
    std::string gameplay_sequence1;
};

// Every call needs the stand-in SDKs of the run (the runner makes them; tests make their own);
// without them a call throws MissingReferenceError.
class OvrinSdk {
  public:
    // Declares "app.key" (default "vorlane") and "app.attribution_key"; safe to repeat.
    static void DeclareSettings();
    // Checks the keys after `--set`: throws SettingsError naming "app.attribution_key" when it is
    // not 32 upper-case letters and digits, or "app.key" when it is empty.
    static void ValidateSettings();
    // The application key the game initialises with (setting "app.key").
    static std::string ApplicationKey();

    // ---- initialisation
    // Keeps `config` (see Config()) and starts initialisation in the background, in the language
    // of `overrideSystemLanguage`.
    static void Initialize(OvrinConfig config);
    static bool IsInitialized();
    static float InitializationProgress();  // 0..1
    // The record kept by Initialize (a default one before it); valid for the whole run.
    static OvrinConfig& Config();

    // ---- remote configuration and flags
    static OvrinGameConfig GameConfig();
    static bool IsPremium();  // ad-free

    // ---- adverts: inert in this edition (available, and closed at once inside the show call)
    static bool IsRewardedAvailable(const std::string& placement);
    static void ShowRewarded(const std::string& placement,
                             const std::function<void(bool success)>& onClose);
    static bool IsInterstitialAvailable(const std::string& placement);
    static void ShowInterstitial(const std::string& placement,
                                 const std::function<void()>& onClose);
    static void ShowRatePrompt();
    static void HideBanner();

    // ---- level tracking (level number; score in whole seconds) and consent
    static void TrackLevelStarted(int level);
    static void TrackLevelCompleted(int level, int seconds);
    static void TrackLevelFailed(int level, int seconds);
    static void RevokeConsent();

    // ---- localised texts of the current language
    static std::string LevelDescription(int position);  // 1-based position in the sequence
    static bool HasLocalizedMessage(const std::string& key);
    // The text for `key` ("{0}".."{4}" replaced by the arguments given); the key when unknown.
    static std::string LocalizedText(const std::string& key, const std::string* arg0 = nullptr,
                                     const std::string* arg1 = nullptr,
                                     const std::string* arg2 = nullptr,
                                     const std::string* arg3 = nullptr,
                                     const std::string* arg4 = nullptr);
    // Later lookups use `language`; the kept record's overrideSystemLanguage is left as it is.
    static void ChangeLanguage(OvrinLanguage language);
};

}  // namespace game
