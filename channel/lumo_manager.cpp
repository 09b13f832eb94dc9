/*
 * Turns game events into calls on the channel SDK and keeps the state those calls need. Awake
 * wires the buttons, the advert listener and the log listener; OnDestroy takes the two listeners
 * off again. Review mode (isPingCe) is tested here for rewarded adverts and the push item, so
 * callers need no test of their own. When the last blocker leaves, the push item is not shown
 * directly: LumoGameEvent::checkPush is raised and a listening screen shows it. TrackGameStart
 * must run before TrackGameEnd, because the end measures from the time the start stored.
 */
#include "channel/lumo_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "app/event_manager.h"
#include "channel/analytics_sdk.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_names.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "publishing/ovrin_sdk.h"
#include "ui/float_text.h"

namespace game {
namespace {

constexpr const char* kEditorSetting = "app.editor";

// Null is skipped, so Awake can pass references that the scene left unset.
void Hide(engine::GameObject* object) {
    if (object) object->SetActive(false);
}

// The slot's rectangle in canvas units (back-buffer pixels outside a canvas).
engine::Rect SlotRect(const engine::RectTransform& slot) {
    engine::Rect r = slot.ScreenRect();
    if (const engine::Canvas* canvas = slot.RootCanvas()) {
        // Dividing by the canvas scale turns pixels into canvas units: at scale 2, a slot at x 200
        // with width 600 becomes x 100 with width 300. A scale of zero or less leaves the pixels
        // unchanged instead of dividing by it.
        const float s = canvas->ScaleFactor();
        if (s > 0) r = {r.x / s, r.y / s, r.width / s, r.height / s};
    }
    return r;
}

// A whole decimal number, optionally signed and surrounded by spaces.
bool ParseDecimal(const std::string& text, int& out) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    // Empty or blank text fails here, before the positions are used to build pointers.
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
    if (*begin == '+') ++begin;
    auto [ptr, error] = std::from_chars(begin, end, out);
    // The whole trimmed text must be consumed: " 45 " gives 45, while "45s" stops at the s and
    // fails. By then 45 is already in `out`, so the caller must test the result before using the
    // number. A value too large for int fails through the error code and leaves `out` untouched.
    return error == std::errc() && ptr == end;
}

// One callback object serves every interstitial-style advert.
const LumoAds::ResultCallback& InterstitialCallback() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid for as long as the SDK may want it.
    static const LumoAds::ResultCallback callback = [](int, const std::string&) {
        engine::Log::Info("插屏回调");
    };
    return callback;
}

}  // namespace

// ---- settings ----------------------------------------------------------------------------------

void LumoManager::DeclareSettings() {
    engine::Settings::Declare(kEditorSetting, "false",
                              "run as inside the editor (banner placeholder, advert timer 1000)",
                              [] { (void)engine::Settings::GetBool(kEditorSetting); });
}

// Declares before each read, so the answer does not depend on start-up code having called
// DeclareSettings first.
bool LumoManager::RunningInEditor() {
    DeclareSettings();
    return engine::Settings::GetBool(kEditorSetting);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void LumoManager::Awake() {
    // Climbs to the topmost ancestor so that the whole hierarchy survives scene loads, not just
    // this object.
    engine::Transform* root = transform();
    while (root->Parent()) root = root->Parent();
    engine::World::Current().DontDestroyOnLoad(root->gameObject());
    // The slots, dialog, panel and banner start hidden whatever state the scene saved them in;
    // their show methods turn them on later.
    if (pushItem) Hide(pushItem->gameObject());
    if (load_msg) Hide(load_msg->gameObject());
    Hide(quitObj.Get());
    Hide(vivoFkObj.Get());
    Hide(Banner.Get());
    if (quitCloseButton) quitCloseButton->onClick.Add(this, &LumoManager::CloseQuit);
    if (quitGameButton) quitGameButton->onClick.Add(this, &LumoManager::QuitGame);
    if (vivoFkCloseButton) vivoFkCloseButton->onClick.Add(this, &LumoManager::HideVivoFk);
    LumoStatistics::CustomEvent(LumoEvent::app_loading_show, "1");
    engine::Log::Info("GA>>>初始化");
    AnalyticsSdk::Initialize();
    // Both callbacks below can be called long after Awake has returned, so they hold a Ref and
    // look the manager up each time. Once it has been destroyed, Get gives null and they do
    // nothing.
    engine::Ref<LumoManager> self(this);
    // Passes full-screen adverts on to the game: covered raises OnChannelAdvertOpened, uncovered
    // raises OnChannelAdvertClosed.
    LumoAds::SetFullScreenListener([self](bool covered) {
        LumoManager* m = self.Get();
        if (!m || !m->m_eventManager || !m->m_eventManager->adEvents) return;
        AdEvents& ads = *m->m_eventManager->adEvents;
        (covered ? ads.OnChannelAdvertOpened : ads.OnChannelAdvertClosed).Raise();
    });
    // The id is kept because OnDestroy needs it to remove this listener. The stack trace is passed
    // empty, as the log hands over only a level and a message.
    _logListener =
        engine::Log::AddListener([self](engine::LogLevel level, std::string_view message) {
            if (LumoManager* m = self.Get()) m->TrackLogMsg(std::string(message), {}, level);
        });
}

// Zero stands for no log listener; clearing the id keeps it from being removed twice.
void LumoManager::OnDestroy() {
    StopAllCoroutines();
    LumoAds::SetFullScreenListener({});
    if (_logListener) engine::Log::RemoveListener(_logListener);
    _logListener = 0;
}

// The back key is ignored until LumoStartUI has set reportInMain, so it does nothing during
// loading. A store with its own exit dialog gets that one; otherwise the game's dialog opens and
// stops time.
void LumoManager::Update() {
    if (!engine::Input::BackReleased() || !reportInMain) return;
    if (LumoStore::SupportsExitDialog()) {
        LumoStore::OpenExitDialog();
    } else {
        ShowQuit();
    }
}

// Only the kind of entry is sent, never its text; other log levels are dropped.
void LumoManager::TrackLogMsg(const std::string&, const std::string&, engine::LogLevel type) {
    if (type == engine::LogLevel::Exception) {
        AnalyticsSdk::DesignEvent("Exception");
    } else if (type == engine::LogLevel::Error) {
        AnalyticsSdk::DesignEvent("Error");
    }
}

// ---- quit dialog -------------------------------------------------------------------------------

void LumoManager::ShowQuit() {
    // A second call while the dialog is open would save the stopped time scale 0 as
    // lastTimeScale1, and CloseQuit would then restore 0 and leave the game frozen.
    if (showQuitGame) return;
    SetPushItem(false);
    ShowNativeAd();
    showQuitGame = true;
    lastTimeScale1 = engine::Time::TimeScale();
    engine::Time::SetTimeScale(0);
    quitObj->SetActive(true);
    ShowAD(LumoVideoStr::exit_game);
}

void LumoManager::CloseQuit() {
    quitObj->SetActive(false);
    showQuitGame = false;
    HideNativeAd();
    // Restores the saved scale rather than 1, so a game that was already paused or slowed when the
    // dialog opened stays that way.
    engine::Time::SetTimeScale(lastTimeScale1);
    PlayClickSound();
}

void LumoManager::QuitGame() {
    // ShowQuit set the scale to 0; time runs normally again before the exit is requested.
    engine::Time::SetTimeScale(1);
    engine::Os::Quit();
}

void LumoManager::PlayClickSound() {
    // Raised only when something listens for the click sound.
    if (!m_eventManager->OnUiClickedSound.Empty()) m_eventManager->OnUiClickedSound.Raise();
}

// ---- banner and adverts ------------------------------------------------------------------------

void LumoManager::ShowBanner() {
    // The flag pairs one Open with one Close, so several screens may ask for the banner without
    // opening it again.
    if (showBanner) return;
    // Testers at a window see where the store's banner goes; a headless run draws none.
    Banner->SetActive(RunningInEditor() || !engine::Os::Headless());
    LumoAds::Open(LumoVideoStr::banner, nullptr);
    showBanner = true;
}

void LumoManager::HideBanner() {
    if (!showBanner) return;
    Banner->SetActive(false);
    LumoAds::Close(LumoVideoStr::banner);
    showBanner = false;
}

// The name is not cleared when an advert ends, so the previous position is closed only by the next
// call. The exit_game advert, for example, is closed here and not in CloseQuit.
void LumoManager::ShowAD(const std::string& adName) {
    if (!lastAdName.empty()) LumoAds::Close(lastAdName);
    lastAdName = adName;
    LumoAds::Open(adName, InterstitialCallback());
}

bool LumoManager::IsADReady(const std::string& adName, bool /*videoAd*/) {
    // Agrees with ShowRewardVideo, which grants the reward without an advert in review mode.
    if (LumoChannel::Instance()->isPingCe) return true;
    return LumoAds::IsReady(adName);
}

void LumoManager::ShowRewardVideo(const std::string& adName,
                                  std::function<void(bool success)> onComplete) {
    if (LumoChannel::Instance()->isPingCe) {
        if (onComplete) onComplete(true);
        return;
    }
    if (LumoAds::IsReady(adName)) {
        engine::Ref<LumoManager> self(this);
        // onComplete is moved into the SDK callback, so it outlives this call and runs when the
        // advert's result arrives. Any result other than kSuccess counts as not rewarded.
        LumoAds::Open(adName,
                      [self, onComplete = std::move(onComplete)](int result, const std::string&) {
                          if (result == LumoAds::kSuccess) {
                              if (onComplete) onComplete(true);
                              return;
                          }
                          if (onComplete) onComplete(false);
                          self->ShowFloatText("视频播放失败!");
                      });
        return;
    }
    ShowFloatText("暂无视频广告，请稍后重试!");
    if (onComplete) onComplete(false);
}

void LumoManager::ShowNativeAd() {
    load_msg->gameObject()->SetActive(true);
    LumoAds::OpenNativeInRect(SlotRect(*load_msg), LumoVideoStr::load_msg);
}

void LumoManager::HideNativeAd() {
    load_msg->gameObject()->SetActive(false);
    LumoAds::Close(LumoVideoStr::load_msg);
}

// ---- push item ---------------------------------------------------------------------------------

void LumoManager::SetPushItem(bool show) {
    // In review mode a request to show takes the hiding branch, which also closes any mini_video
    // advert already open.
    const bool visible = show && !LumoChannel::Instance()->isPingCe;
    pushItem->gameObject()->SetActive(visible);
    if (visible) {
        LumoAds::OpenNativeInRectWhenReady(SlotRect(*pushItem), LumoVideoStr::mini_video);
    } else {
        LumoAds::Close(LumoVideoStr::mini_video);
    }
}

// Only lists the blocker; hiding an item already on screen is the caller's job, as
// LumoPushItemLimit does just before.
void LumoManager::AddPushLimit(PushLimit item) {
    pushLimitArr.push_back(item);
}

void LumoManager::LessAndCheckPush(PushLimit item) {
    auto it = std::find(pushLimitArr.begin(), pushLimitArr.end(), item);
    // One entry goes per call, so a blocker added twice must be removed twice: A, B, A becomes B,
    // A and still blocks. An unlisted item removes nothing, yet the check below still runs.
    if (it != pushLimitArr.end()) pushLimitArr.erase(it);
    CheckCanShowPush();
}

bool LumoManager::CheckCanShowPush() {
    if (!pushLimitArr.empty()) return false;
    // LumoStartUI listens while it is enabled and shows the item again; with no listener nothing
    // appears.
    if (!LumoGameEvent::checkPush.Empty()) LumoGameEvent::checkPush.Raise();
    return true;
}

// Shows the item directly, without raising checkPush, so it works even when no screen listens.
void LumoManager::CheckAndShowPush() {
    if (pushLimitArr.empty()) SetPushItem(true);
}

// ---- toasts, pages, feedback panel -------------------------------------------------------------

void LumoManager::ShowFloatText(const std::string& txt,
                                const std::shared_ptr<engine::Sprite>& img) {
    floatText->ShowFloatTxt(txt, img);
}

void LumoManager::ShowStorePageToast(const std::string& pageKey) {
    if (!floatText) return;  // a manager without its toast layer
    // Two lookups: the page's own name is translated first, then inserted into the translated
    // toast sentence.
    const std::string page = OvrinSdk::LocalizedText(pageKey);
    ShowFloatText(OvrinSdk::LocalizedText(kStorePageToastKey, &page));
}

void LumoManager::OpenPrivacyPolicy() {
    LumoCore::OpenPrivacyPolicy();
    ShowStorePageToast("lumo_privacy_policy");
}
void LumoManager::OpenUserAgree() {
    LumoCore::OpenUserAgreement();
    ShowStorePageToast("lumo_user_agreement");
}
void LumoManager::OpenMoreGame() {
    LumoStore::OpenMoreGames();
}
std::string LumoManager::GetOppoConfig() {
    return LumoCore::GameConfigXmlValue("serve");
}
std::string LumoManager::GetVivoConfig() {
    return LumoCore::GameConfigXmlValue("serve");
}

void LumoManager::ShowVivoFk() {
    // The text is read again at each opening, before the panel becomes visible.
    vivoEmail->text = GetVivoConfig();
    vivoFkObj->SetActive(true);
}

void LumoManager::HideVivoFk() {
    vivoFkObj->SetActive(false);
    PlayClickSound();
}

// ---- statistics --------------------------------------------------------------------------------

void LumoManager::TrackEvent(const std::string& id, const std::string& key,
                             const std::string& val) {
    LumoStatistics::CustomEvent(id, std::map<std::string, std::string>{{key, val}});
}

// Resets the hint flag, so the "tip" reported at the end covers this level alone.
void LumoManager::TrackGameStart(int lv) {
    useTips = false;
    gameTime = static_cast<int>(std::floor(engine::Time::GameTime()));
    LumoStatistics::LevelStarted(std::to_string(lv));
}

void LumoManager::TrackGameEnd(bool success, int lv) {
    // With a start at 12.8 gameTime holds 12; an end at 75.5 gives 63.5 and reports 63. The upper
    // limit turns 340 seconds into 200.
    const int t = static_cast<int>(std::floor(engine::Time::GameTime() - gameTime));
    // "level", "time", "tip": the map's key order is also the order they were put in.
    const std::map<std::string, std::string> attributes{
        {"level", std::to_string(lv)},
        {"time", std::to_string(std::min(t, kMaxReportedSeconds))},
        {"tip", useTips ? "1" : "0"}};
    LumoStatistics::CustomEvent(LumoEvent::self_ingame, attributes);
    if (success) {
        LumoStatistics::LevelFinished(std::to_string(lv), "");
    } else {
        LumoStatistics::LevelFailed(std::to_string(lv), "");
    }
}

// ---- server configuration ----------------------------------------------------------------------

void LumoManager::GetServerConfig() {
    // The flag is set only by a successful answer, so after a failure a later call asks again.
    if (IsGameParamInfoGot) return;
    engine::Ref<LumoManager> self(this);
    // The callback is installed before the request, so the answer has somewhere to go.
    LumoCore::SetGameConfigCallback([self](bool result) {
        if (LumoManager* m = self.Get()) m->OnGameParamInfo(result);
    });
    LumoCore::RequestGameConfig(1);
}

void LumoManager::OnGameParamInfo(bool result) {
    const std::string jg = LumoCore::ConfigValue("jg");
    engine::Log::Info(std::string("GetGameParamInfo,result: ") + (result ? "True" : "False") +
                      ",jg:" + jg);
    if (!result) return;
    // Set before the value is parsed: a malformed "jg" counts as received, falls back to the
    // default of 90 and is not requested again.
    IsGameParamInfoGot = true;
    int value = 0;
    if (!ParseDecimal(jg, value)) {
        adTimer = kDefaultAdTimer;
        engine::Log::Error("后台数据配置有问题，解析出现错误!");
        return;
    }
    adTimer = RunningInEditor() ? kEditorAdTimer : value;
}

}  // namespace game
