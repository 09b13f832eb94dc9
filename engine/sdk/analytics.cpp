#include "engine/sdk/analytics.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/sdk/recorder.h"

namespace engine::sdk {

void Analytics::Initialize() {
    Recorder::Call("analytics", "initialize", {{"build", Settings::Get("analytics.build")}},
                   Settings::GetBool("analytics.enabled"));
    initialized_ = true;
}

void Analytics::DesignEvent(std::string_view name) {
    // Often called from a log listener: a warning logged here is echoed, not dispatched again.
    if (!initialized_)
        Log::Warning(fmt::format("analytics: design event '{}' before initialise", name));
    Recorder::Call("analytics", "design_event", {{"name", name}},
                   Settings::GetBool("analytics.enabled"));
}

}  // namespace engine::sdk
