#include "publishing/ovrin_sdk.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "engine/core/settings.h"
#include "engine/sdk/stand_ins.h"

namespace game {
namespace {

engine::sdk::Publishing& Sdk() {
    return engine::sdk::StandIns::Current().GetPublishing();
}

// Built on first use and not at program start, because the OvrinConfig constructor reads a
// setting. The object then lives until exit, so references to it may be kept.
OvrinConfig& KeptConfig() {
    static OvrinConfig config;
    return config;
}

// A function can't be written as a plain value, so the callback appears only as true or false for
// being set; the language goes in as its tag.
engine::sdk::Recorder::Record ToRecord(const OvrinConfig& c) {
    return {{"appKey", c.appKey},
            {"bannerAdUnitId", c.bannerAdUnitId},
            {"interstitialAdUnitId", c.interstitialAdUnitId},
            {"rewardedAdUnitId", c.rewardedAdUnitId},
            {"tenjinApiKey", c.tenjinApiKey},
            {"attributionConfigUpdate", c.attributionConfigUpdate},
            {"remoteConfigUpdated", static_cast<bool>(c.remoteConfigUpdated)},
            {"overrideSystemLanguage", OvrinLanguageTag(c.overrideSystemLanguage)},
            {"overrideAnalyticSegment", c.overrideAnalyticSegment},
            {"customNotificationRequest", c.customNotificationRequest}};
}

}  // namespace

// The tags are string literals, so the returned pointer stays valid for the whole run.
const char* OvrinLanguageTag(OvrinLanguage language) {
    switch (language) {
        case OvrinLanguage::English:
            return "en";
        case OvrinLanguage::ChineseSimplified:
            return "zh-Hans";
        case OvrinLanguage::ChineseTraditional:
            return "zh-Hant";
        case OvrinLanguage::Japanese:
            return "ja";
        case OvrinLanguage::Korean:
            return "ko";
        case OvrinLanguage::Russian:
            return "ru";
        case OvrinLanguage::German:
            return "de";
        case OvrinLanguage::French:
            return "fr";
        case OvrinLanguage::Spanish:
            return "es";
    }
    // Reached only with a value outside the enumerators, such as a cast integer. The switch has no
    // default case, which lets compilers warn when a new language is left out.
    return "en";
}

OvrinConfig::OvrinConfig() {
    // A record may be built before anything else has declared the settings, so the constructor
    // declares them before it reads one. The key is copied, and a later change of the setting
    // doesn't alter an existing record.
    OvrinSdk::DeclareSettings();
    tenjinApiKey = engine::Settings::Get("app.attribution_key");
}

// ---- settings -----------------------------------------------------------------------------------

void OvrinSdk::DeclareSettings() {
    engine::Settings::Declare("app.key", "vorlane", "application key given to the publishing SDK");
    // The default has to meet the rule in ValidateSettings, or a run without an override would
    // fail the check.
    engine::Settings::Declare("app.attribution_key", "V7QK2M9XR4TB8NWC3HJD6PLF5ZGA1SEY",
                              "attribution service key: 32 upper-case letters and digits");
}

void OvrinSdk::ValidateSettings() {
    DeclareSettings();
    // Checked first, so when both keys are bad the error names only 'app.key'.
    if (engine::Settings::Get("app.key").empty())
        throw engine::SettingsError("setting 'app.key' must not be empty");
    const std::string& key = engine::Settings::Get("app.attribution_key");
    // The character test runs only at the right length. The lambda takes unsigned char because
    // isupper and isdigit are undefined for negative char values.
    bool ok = key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
                  return std::isupper(c) || std::isdigit(c);
              });
    if (!ok) {
        throw engine::SettingsError(fmt::format(
            "setting 'app.attribution_key' must be 32 upper-case letters and digits, got '{}'",
            key));
    }
}

std::string OvrinSdk::ApplicationKey() {
    DeclareSettings();
    return engine::Settings::Get("app.key");
}

// ---- initialisation -----------------------------------------------------------------------------

void OvrinSdk::Initialize(OvrinConfig config) {
    // Stored before the SDK starts, because the closure below looks at the kept record and not at
    // the parameter. A second call replaces the earlier record.
    KeptConfig() = std::move(config);
    const OvrinConfig& kept = KeptConfig();
    // With an untouched default record the language handed over here is "zh-Hans".
    Sdk().Initialize(ToRecord(kept), OvrinLanguageTag(kept.overrideSystemLanguage), [] {
        // Read at the time: the game may replace the callback on the kept record.
        if (KeptConfig().remoteConfigUpdated) KeptConfig().remoteConfigUpdated();
    });
}

bool OvrinSdk::IsInitialized() {
    return Sdk().IsInitialized();
}
float OvrinSdk::InitializationProgress() {
    return Sdk().InitializationProgress();
}
OvrinConfig& OvrinSdk::Config() {
    return KeptConfig();
}

// ---- remote configuration and flags -------------------------------------------------------------

OvrinGameConfig OvrinSdk::GameConfig() {
    engine::sdk::Publishing::GameSettings g = Sdk().GameConfig();
    // Initialised by position, so the order here must match the fields of OvrinGameConfig. The
    // string can be moved because g is a local copy.
    return {g.gameplay_zephPromo, std::move(g.gameplay_sequence1)};
}

bool OvrinSdk::IsPremium() {
    return Sdk().IsPremium();
}

// ---- adverts ------------------------------------------------------------------------------------

bool OvrinSdk::IsRewardedAvailable(const std::string& placement) {
    return Sdk().IsRewardedAvailable(placement);
}
void OvrinSdk::ShowRewarded(const std::string& placement,
                            const std::function<void(bool success)>& onClose) {
    Sdk().ShowRewarded(placement, onClose);
}
bool OvrinSdk::IsInterstitialAvailable(const std::string& placement) {
    return Sdk().IsInterstitialAvailable(placement);
}
void OvrinSdk::ShowInterstitial(const std::string& placement,
                                const std::function<void()>& onClose) {
    Sdk().ShowInterstitial(placement, onClose);
}
void OvrinSdk::ShowRatePrompt() {
    Sdk().ShowRatePrompt();
}
void OvrinSdk::HideBanner() {
    Sdk().HideBanner();
}

// ---- tracking and consent -----------------------------------------------------------------------

void OvrinSdk::TrackLevelStarted(int level) {
    Sdk().TrackLevelStarted(level);
}
void OvrinSdk::TrackLevelCompleted(int level, int seconds) {
    Sdk().TrackLevelCompleted(level, seconds);
}
void OvrinSdk::TrackLevelFailed(int level, int seconds) {
    Sdk().TrackLevelFailed(level, seconds);
}
void OvrinSdk::RevokeConsent() {
    Sdk().RevokeConsent();
}

// ---- localised texts ----------------------------------------------------------------------------

std::string OvrinSdk::LevelDescription(int position) {
    return Sdk().LevelDescription(position);
}
bool OvrinSdk::HasLocalizedMessage(const std::string& key) {
    return Sdk().HasLocalizedMessage(key);
}

std::string OvrinSdk::LocalizedText(const std::string& key, const std::string* arg0,
                                    const std::string* arg1, const std::string* arg2,
                                    const std::string* arg3, const std::string* arg4) {
    std::vector<std::string> args;
    const std::string* given[] = {arg0, arg1, arg2, arg3, arg4};
    size_t count = 0;
    // Ends one past the last argument given, so a gap keeps its place: with only arg0 and arg2,
    // count is 3 and args becomes {*arg0, "", *arg2}, which leaves arg2 at index 2 for "{2}".
    for (size_t i = 0; i < 5; ++i)
        if (given[i]) count = i + 1;
    // Nulls after the last given argument are left off; with none given the vector stays empty.
    for (size_t i = 0; i < count; ++i) args.push_back(given[i] ? *given[i] : std::string());
    return Sdk().LocalizedText(key, args);
}

void OvrinSdk::ChangeLanguage(OvrinLanguage language) {
    Sdk().ChangeLanguage(OvrinLanguageTag(language));
}

}  // namespace game
