#include "channel/analytics_sdk.h"

#include "engine/sdk/stand_ins.h"

namespace game {

void AnalyticsSdk::Initialize() {
    engine::sdk::StandIns::Current().GetAnalytics().Initialize();
}

void AnalyticsSdk::DesignEvent(const std::string& name) {
    engine::sdk::StandIns::Current().GetAnalytics().DesignEvent(name);
}

}  // namespace game
