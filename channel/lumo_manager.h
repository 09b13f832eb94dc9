// LumoManager: the game's use of the channel SDK of the Chinese Android stores, one long-lived
// scene component reached through Singleton: the banner, native advert slots, interstitial-style
// adverts, the hint's rewarded video, the quit dialog on the back key, the push item and its
// blockers, level statistics, forwarding of logged errors and exceptions to the analytics SDK,
// the server configuration, and the store's pages and the vivo feedback panel. Its scene objects
// (slots, dialog, panel, banner placeholder, toasts) are set in the scene where it is placed.
// Main thread only; SDK callbacks arrive on it on later frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "channel/lumo_sdk.h"
#include "channel/singleton.h"
#include "engine/assets/config_asset.h"
#include "engine/core/log.h"

namespace engine {
class RectTransform;
class TextLabel;
class Button;
class Sprite;
}  // namespace engine

namespace game {

class EventManager;
class UIFloatText;

class LumoManager : public Singleton<LumoManager> {
  public:
    // A push-item blocker: any component that holds the push item back while it is listed.
    using PushLimit = engine::Ref<engine::Component>;

    // ---- editor references (scene objects of the same scene) -------------------------------
    engine::Ref<engine::RectTransform> pushItem;  // slot of the "mini_video" native advert
    engine::Ref<engine::RectTransform> load_msg;  // slot of the "load_msg" native advert
    engine::Ref<engine::GameObject> quitObj;      // the quit dialog
    engine::Ref<engine::GameObject> vivoFkObj;    // the vivo feedback panel
    engine::Ref<engine::TextLabel> vivoEmail;     // the panel's e-mail text
    engine::Ref<UIFloatText> floatText;           // toasts
    engine::Ref<engine::GameObject> Banner;  // banner placeholder: in the editor and windowed runs
    engine::AssetPtr<EventManager> m_eventManager;
    // The dialog's and panel's buttons: bound to CloseQuit, QuitGame and HideVivoFk when created.
    engine::Ref<engine::Button> quitCloseButton;
    engine::Ref<engine::Button> quitGameButton;
    engine::Ref<engine::Button> vivoFkCloseButton;

    // ---- run-time state --------------------------------------------------------------------
    int gameTime = 0;           // whole game-clock seconds at the last level start
    bool useTips = false;       // a hint was rewarded in the current level
    bool reportInMain = false;  // the home screen was reported; the back key works from then on
    bool showBanner = false;
    bool showQuitGame = false;
    int adTimer = 90;  // the server's "jg"; no flow reads it
    bool IsGameParamInfoGot = false;
    float lastTimeScale1 = 1;             // time scale when the quit dialog opened
    std::string lastAdName;               // position of the last interstitial-style advert opened
    std::vector<PushLimit> pushLimitArr;  // active push-item blockers (duplicates allowed)

    static constexpr int kDefaultAdTimer = 90;
    static constexpr int kEditorAdTimer = 1000;
    static constexpr int kMaxReportedSeconds = 200;

    // Declares the development setting "app.editor" (running inside the editor; off by default).
    static void DeclareSettings();
    // The setting "app.editor".
    static bool RunningInEditor();

    // ---- adverts ----------------------------------------------------------------------------
    // Review mode: true at once. Ready: opens it; true on success, else false and a toast.
    // Not ready: a toast and false at once. `onComplete` may be empty.
    void ShowRewardVideo(const std::string& adName, std::function<void(bool success)> onComplete);
    // True in review mode, else the SDK's readiness; `videoAd` is not read.
    bool IsADReady(const std::string& adName, bool videoAd = true);
    // Closes the last interstitial-style position, then opens `adName`.
    void ShowAD(const std::string& adName);
    void ShowNativeAd();
    void HideNativeAd();
    void ShowBanner();
    void HideBanner();

    // ---- push item ----------------------------------------------------------------------------
    void SetPushItem(bool show);
    void AddPushLimit(PushLimit item);
    // Removes one occurrence of `item`, then lets the push item back when no blocker is left.
    void LessAndCheckPush(PushLimit item);
    void CheckAndShowPush();

    // ---- quit dialog, feedback panel, store pages --------------------------------------------
    void ShowQuit();
    void CloseQuit();
    void QuitGame();
    void ShowVivoFk();
    void HideVivoFk();
    // The store's page opens over the game; a toast says which one was asked for, so a press is
    // never silent (the stand-in store opens nothing).
    void OpenPrivacyPolicy();
    void OpenUserAgree();
    // "The <page> page would open here" for the page named by the text key `pageKey`.
    void ShowStorePageToast(const std::string& pageKey);
    static constexpr const char* kStorePageToastKey = "store_page_opens";
    void OpenMoreGame();
    std::string GetOppoConfig();
    std::string GetVivoConfig();
    void PlayClickSound();

    // ---- statistics and server configuration ------------------------------------------------
    void TrackEvent(const std::string& id, const std::string& key, const std::string& val);
    void TrackGameStart(int lv);
    void TrackGameEnd(bool success, int lv);
    void GetServerConfig();
    // The server configuration's answer (public for tests).
    void OnGameParamInfo(bool result);
    // Forwards an exception or an error to the analytics SDK as a design event.
    void TrackLogMsg(const std::string& message, const std::string& stackTrace,
                     engine::LogLevel type);

    // A toast through floatText.
    void ShowFloatText(const std::string& txt,
                       const std::shared_ptr<engine::Sprite>& img = nullptr);

  protected:
    void Awake() override;
    void Update() override;
    // Stops its routines and its log subscription; leaves applicationIsQuitting as it is.
    void OnDestroy() override;

  private:
    // False while a blocker is listed; otherwise raises checkPush and answers true.
    bool CheckCanShowPush();
    engine::Log::ListenerId _logListener = 0;
};

}  // namespace game
