#include "publishing/ovrin_app.h"

#include "publishing/ovrin_sdk.h"

namespace game {

void OvrinApp::init() {
    OvrinConfig config;
    config.appKey = OvrinSdk::ApplicationKey();
    OvrinSdk::Initialize(std::move(config));
}

}  // namespace game
