// The game's only door to the channel SDK of the Chinese Android stores: four static services
// (adverts, core, statistics, store) over the stand-in in engine/sdk. Every callback arrives on
// the main thread on a later frame, never inside the call that asks for it. Main thread only;
// without the run's stand-in SDKs a call throws MissingReferenceError.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/math.h"

namespace game {

// Advert positions, results and native slots.
class LumoAds {
  public:
    static constexpr int kSuccess = 0, kFailed = 1, kNotReady = -1;
    // result: kSuccess, kFailed or kNotReady; the details text is for diagnostics only.
    using ResultCallback = std::function<void(int result, const std::string& details)>;

    // Opens the advert at `position` (a LumoVideoStr name); `onResult` runs once, later.
    static void Open(const std::string& position, ResultCallback onResult);
    static void Close(const std::string& position);
    static bool IsReady(const std::string& position);
    // The native advert at `position` fills `rect` (layout units of the canvas).
    static void OpenNativeInRect(engine::Rect rect, const std::string& position);
    // As OpenNativeInRect, shown as soon as one is loaded.
    static void OpenNativeInRectWhenReady(engine::Rect rect, const std::string& position);
    static bool IsEnabledAtLevel(const std::string& position, int levelIndex);  // 0-based index

    // The position of the full-screen advert open now; "" when none.
    static std::string OpenFullScreen();
    // Told when the screen is first taken by a full-screen advert (true) and when the last one
    // open has given it back (false), whichever caller opened it. One listener; empty: none.
    static void SetFullScreenListener(std::function<void(bool covered)> listener);
};

// Channel name, server configuration and web pages.
class LumoCore {
  public:
    static std::string Channel();  // the store channel name, e.g. "vivo"
    // The callback RequestGameConfig ends with; kept until replaced.
    static void SetGameConfigCallback(std::function<void(bool success)> callback);
    static void RequestGameConfig(int version);
    static std::string ConfigValue(const std::string& key);         // "" when unknown
    static std::string GameConfigXmlValue(const std::string& key);  // "" when unknown
    static void OpenPrivacyPolicy();
    static void OpenUserAgreement();
};

// Statistics events.
class LumoStatistics {
  public:
    static void CustomEvent(const std::string& id, const std::string& label);
    static void CustomEvent(const std::string& id,
                            const std::map<std::string, std::string>& attributes);
    static void LevelStarted(const std::string& level);  // level as decimal text
    static void LevelFinished(const std::string& level, const std::string& score = "");
    static void LevelFailed(const std::string& level, const std::string& score = "");
};

// The store's own pages.
class LumoStore {
  public:
    static bool SupportsExitDialog();
    static void OpenExitDialog();
    static void OpenMoreGames();
};

}  // namespace game
