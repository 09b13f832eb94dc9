// Stand-in for the analytics SDK: initialise and design events by name, recorded (and queued in
// the outbox while "analytics.enabled"). The game reaches it only through channel/analytics_sdk.h.
// Main thread only.
#pragma once

#include <string_view>

namespace engine::sdk {

class Analytics {
  public:
    void Initialize();                        // records the build name ("analytics.build")
    void DesignEvent(std::string_view name);  // before Initialize: recorded, with a warning
    bool Initialized() const { return initialized_; }

  private:
    bool initialized_ = false;
};

}  // namespace engine::sdk
