// The game's only door to the analytics SDK: initialise, and design events by name. A thin
// layer over the stand-in in engine/sdk. Main thread only; without the run's stand-in SDKs a
// call throws MissingReferenceError.
#pragma once

#include <string>

namespace game {

class AnalyticsSdk {
  public:
    static void Initialize();
    // A design event named `name` (e.g. "Error", "Exception"); nothing else is passed on.
    static void DesignEvent(const std::string& name);
};

}  // namespace game
