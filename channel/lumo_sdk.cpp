#include "channel/lumo_sdk.h"

#include <memory>

#include "engine/sdk/stand_ins.h"

namespace game {
namespace {

engine::sdk::Channel& Sdk() {
    return engine::sdk::StandIns::Current().GetChannel();
}

// Who is told about full-screen adverts, and how many of those opened since it was set are not yet
// answered (each one opened ends with exactly one result). A new listener starts a new count, so
// adverts of an earlier run never touch it.
struct FullScreenWatch {
    std::function<void(bool)> listener;
    int open = 0;
};
std::shared_ptr<FullScreenWatch> fullScreenWatch = std::make_shared<FullScreenWatch>();

}  // namespace

// ---- adverts ------------------------------------------------------------------------------------

void LumoAds::Open(const std::string& position, ResultCallback onResult) {
    engine::sdk::Channel& sdk = Sdk();
    auto watch =
        std::make_shared<std::shared_ptr<FullScreenWatch>>();  // set if it takes the screen
    sdk.Open(position,
             [watch, onResult = std::move(onResult)](int code, const std::string& details) {
                 // One advert opened over another ends the first; the screen is free after the
                 // last.
                 if (FullScreenWatch* w = watch->get(); w && --w->open == 0 && w->listener)
                     w->listener(false);
                 if (onResult) onResult(code, details);
             });
    if (sdk.OpenAdvert() != position) return;
    *watch = fullScreenWatch;
    if (fullScreenWatch->open++ == 0 && fullScreenWatch->listener) fullScreenWatch->listener(true);
}
void LumoAds::Close(const std::string& position) {
    Sdk().Close(position);
}
bool LumoAds::IsReady(const std::string& position) {
    return Sdk().IsReady(position);
}
void LumoAds::OpenNativeInRect(engine::Rect rect, const std::string& position) {
    Sdk().OpenNativeInRect(rect, position);
}
void LumoAds::OpenNativeInRectWhenReady(engine::Rect rect, const std::string& position) {
    Sdk().OpenNativeInRectWhenReady(rect, position);
}
bool LumoAds::IsEnabledAtLevel(const std::string& position, int levelIndex) {
    return Sdk().IsEnabledAtLevel(position, levelIndex);
}
std::string LumoAds::OpenFullScreen() {
    return Sdk().OpenAdvert();
}
void LumoAds::SetFullScreenListener(std::function<void(bool covered)> listener) {
    fullScreenWatch = std::make_shared<FullScreenWatch>(FullScreenWatch{std::move(listener), 0});
}

// ---- core ---------------------------------------------------------------------------------------

std::string LumoCore::Channel() {
    return Sdk().ChannelName();
}
void LumoCore::SetGameConfigCallback(std::function<void(bool success)> callback) {
    Sdk().SetGameConfigCallback(std::move(callback));
}
void LumoCore::RequestGameConfig(int version) {
    Sdk().RequestGameConfig(version);
}
std::string LumoCore::ConfigValue(const std::string& key) {
    return Sdk().ConfigValue(key);
}
std::string LumoCore::GameConfigXmlValue(const std::string& key) {
    return Sdk().GameConfigXmlValue(key);
}
void LumoCore::OpenPrivacyPolicy() {
    Sdk().OpenPrivacyPolicy();
}
void LumoCore::OpenUserAgreement() {
    Sdk().OpenUserAgreement();
}

// ---- statistics ---------------------------------------------------------------------------------

void LumoStatistics::CustomEvent(const std::string& id, const std::string& label) {
    Sdk().CustomEvent(id, label);
}
void LumoStatistics::CustomEvent(const std::string& id,
                                 const std::map<std::string, std::string>& attributes) {
    Sdk().CustomEvent(id, attributes);
}
void LumoStatistics::LevelStarted(const std::string& level) {
    Sdk().LevelStarted(level);
}
void LumoStatistics::LevelFinished(const std::string& level, const std::string& score) {
    Sdk().LevelFinished(level, score);
}
void LumoStatistics::LevelFailed(const std::string& level, const std::string& score) {
    Sdk().LevelFailed(level, score);
}

// ---- store --------------------------------------------------------------------------------------

bool LumoStore::SupportsExitDialog() {
    return Sdk().SupportsExitDialog();
}
void LumoStore::OpenExitDialog() {
    Sdk().OpenExitDialog();
}
void LumoStore::OpenMoreGames() {
    Sdk().OpenMoreGames();
}

}  // namespace game
