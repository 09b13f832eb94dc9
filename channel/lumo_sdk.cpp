#include "channel/lumo_sdk.h"

#include "engine/sdk/stand_ins.h"

namespace game {
namespace {

engine::sdk::Channel& Sdk() { return engine::sdk::StandIns::Current().GetChannel(); }

}  // namespace

// ---- adverts ------------------------------------------------------------------------------------

void LumoAds::Open(const std::string& position, ResultCallback onResult) {
    Sdk().Open(position, std::move(onResult));
}
void LumoAds::Close(const std::string& position) { Sdk().Close(position); }
bool LumoAds::IsReady(const std::string& position) { return Sdk().IsReady(position); }
void LumoAds::OpenNativeInRect(engine::Rect rect, const std::string& position) {
    Sdk().OpenNativeInRect(rect, position);
}
void LumoAds::OpenNativeInRectWhenReady(engine::Rect rect, const std::string& position) {
    Sdk().OpenNativeInRectWhenReady(rect, position);
}
bool LumoAds::IsEnabledAtLevel(const std::string& position, int levelIndex) {
    return Sdk().IsEnabledAtLevel(position, levelIndex);
}

// ---- core ---------------------------------------------------------------------------------------

std::string LumoCore::Channel() { return Sdk().ChannelName(); }
void LumoCore::SetGameConfigCallback(std::function<void(bool success)> callback) {
    Sdk().SetGameConfigCallback(std::move(callback));
}
void LumoCore::RequestGameConfig(int version) { Sdk().RequestGameConfig(version); }
std::string LumoCore::ConfigValue(const std::string& key) { return Sdk().ConfigValue(key); }
std::string LumoCore::GameConfigXmlValue(const std::string& key) { return Sdk().GameConfigXmlValue(key); }
void LumoCore::OpenPrivacyPolicy() { Sdk().OpenPrivacyPolicy(); }
void LumoCore::OpenUserAgreement() { Sdk().OpenUserAgreement(); }

// ---- statistics ---------------------------------------------------------------------------------

void LumoStatistics::CustomEvent(const std::string& id, const std::string& label) {
    Sdk().CustomEvent(id, label);
}
void LumoStatistics::CustomEvent(const std::string& id,
                                 const std::map<std::string, std::string>& attributes) {
    Sdk().CustomEvent(id, attributes);
}
void LumoStatistics::LevelStarted(const std::string& level) { Sdk().LevelStarted(level); }
void LumoStatistics::LevelFinished(const std::string& level, const std::string& score) {
    Sdk().LevelFinished(level, score);
}
void LumoStatistics::LevelFailed(const std::string& level, const std::string& score) {
    Sdk().LevelFailed(level, score);
}

// ---- store --------------------------------------------------------------------------------------

bool LumoStore::SupportsExitDialog() { return Sdk().SupportsExitDialog(); }
void LumoStore::OpenExitDialog() { Sdk().OpenExitDialog(); }
void LumoStore::OpenMoreGames() { Sdk().OpenMoreGames(); }

}  // namespace game
