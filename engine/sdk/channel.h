// Stand-in for the channel SDK of the Chinese Android stores: four services (adverts, core,
// statistics, store) with the behaviour of a real SDK, driven by the "channel.*" settings
// (assets/config/channel.json). Every result callback arrives on a later frame, never inside the
// call that asks for it. A full-screen advert stays open for "channel.ad_seconds" of real time
// ("channel.ad_seconds_headless" in headless runs); while it is open, OpenAdvert() names its
// position so that an overlay can draw the placeholder (this class draws nothing). The game
// reaches it only through channel/lumo_sdk.h. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/sdk/recorder.h"

namespace engine::sdk {

class Channel {
  public:
    // Advert results.
    static constexpr int kSuccess = 0, kFailed = 1, kNotReady = -1;
    using ResultCallback = std::function<void(int result, const std::string& details)>;

    // ---- adverts
    // Opens the advert at `position`; `onResult` runs once on a later frame: a full-screen
    // advert when it closes itself, a banner or native advert at once on the next frame; -1 when
    // the position is not ready, 1 when it fails or is unknown, or when it is closed early.
    void Open(const std::string& position, ResultCallback onResult);
    void Close(const std::string& position);  // hides it; an open full-screen advert ends
    bool IsReady(const std::string& position);
    void OpenNativeInRect(Rect rect, const std::string& position);           // if ready
    void OpenNativeInRectWhenReady(Rect rect, const std::string& position);  // as soon as ready
    // From the config: "enabled" and levelIndex (0-based) >= "from_level".
    bool IsEnabledAtLevel(const std::string& position, int levelIndex);

    // What is on screen, for the overlay that draws the placeholders.
    const std::string& OpenAdvert() const { return fullScreen_.position; }  // "" when none
    bool BannerShown() const { return bannerShown_; }
    // Native adverts shown now: position -> layout rectangle (empty for one opened with Open).
    const std::map<std::string, Rect, std::less<>>& ShownNatives() const { return natives_; }

    // ---- core
    std::string ChannelName();  // "channel.name"
    // The callback of the game-configuration request; kept until replaced.
    void SetGameConfigCallback(std::function<void(bool success)> callback);
    // Runs the stored callback on a later frame with "channel.game_config_succeeds".
    void RequestGameConfig(int version);
    std::string ConfigValue(std::string_view key);         // "channel.config.<key>"; "" unknown
    std::string GameConfigXmlValue(std::string_view key);  // the same values
    void OpenPrivacyPolicy();
    void OpenUserAgreement();

    // ---- statistics (recorded)
    void CustomEvent(std::string_view id, std::string_view label);
    void CustomEvent(std::string_view id, const std::map<std::string, std::string>& attributes);
    void LevelStarted(std::string_view level);
    void LevelFinished(std::string_view level, std::string_view score);
    void LevelFailed(std::string_view level, std::string_view score);

    // ---- store
    bool SupportsExitDialog();  // "channel.supports_exit_dialog"
    void OpenExitDialog();
    void OpenMoreGames();

    // Delivers due results and shows natives that became ready; run once a frame by the owner.
    void Tick(long long frame, double realTime);

  private:
    struct Pending {
        long long afterFrame = 0;  // delivered on a frame after this one
        std::string position;
        int result = kSuccess;
        std::string details;
        ResultCallback callback;
    };
    struct FullScreen {
        std::string position;
        long long openFrame = 0;
        double openedAt = 0;
        ResultCallback callback;
    };
    struct WaitingNative {
        std::string position;
        Rect rect;
    };

    long long Frame() const;
    double Now() const;
    void Queue(const std::string& position, int result, std::string details, ResultCallback cb);
    void EndFullScreen(int result, std::string details);
    void DeliverDue(long long frame);

    std::vector<Pending> pending_, due_;
    FullScreen fullScreen_;
    bool bannerShown_ = false;
    std::map<std::string, Rect, std::less<>> natives_;
    std::vector<WaitingNative> waitingNatives_;
    std::function<void(bool)> gameConfigCallback_;
    std::vector<std::pair<long long, std::function<void(bool)>>> configRequests_;
};

// The kind of an advert position of the channel SDK; Unknown for names it does not have.
enum class AdvertKind { Unknown, Banner, Native, FullScreen };
AdvertKind AdvertKindOf(std::string_view position);

}  // namespace engine::sdk
