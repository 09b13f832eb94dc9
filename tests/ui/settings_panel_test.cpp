// The settings panel in a small world of its own: switches that start on, flip their stored
// setting and sprite and notify (music twice), the click of a press heard only when sound
// effects are on after it, the debug switch alternating show and hide requests, the view opening
// with the channel's native advert and closing with a click sound, and the consent withdrawal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"
#include "engine/platform/preferences.h"
#include "engine/render/texture.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "levels/level_sequence.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/channel_singletons.h"
#include "tests/support/game_rig.h"
#include "ui/button_controller.h"
#include "ui/settings_panel.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector2;

class SettingsPanelTest : public engine::uitest::UiTest, public testsupport::GameRig {
  protected:
    SettingsPanelTest() : GameRig("settings") {}
    void SetUp() override {
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        LumoManager::DeclareSettings();
        UiTest::SetUp();
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        sdk->Attach(*world);
        traceId = engine::Trace::AddListener([this](const engine::Trace::Record& r) {
            if (r.value("kind", "") == "sdk")
                sdkCalls.push_back(r.value("call", "") + ":" + r["args"].value("position", ""));
        });
        // Stands for the sound manager: it reads the stored switch each time it plays the click.
        events.OnUiClickedSound.Add(nullptr, &heard, [this] { heard += data.IsSoundOn(); });
        events.OnUiClickedSound.Add(nullptr, &clicks, [this] { ++clicks; });
        MakeChannelManager();
        sdkCalls.clear();  // the manager's own start-up calls
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        UiTest::TearDown();
        sdk.reset();
    }

    // The channel manager with the native advert slot the view opens.
    void MakeChannelManager() {
        GameObject* root = GameObject::Create("LumoManager");
        root->SetActive(false);
        auto* m = root->AddComponent<LumoManager>();
        m->m_eventManager = &events;
        m->load_msg = Element("NativeAd", nullptr, {0, -400}, {860, 520});
        root->SetActive(true);
    }
    static std::shared_ptr<engine::Sprite> MakeSprite() {
        return engine::Sprite::Create(std::make_shared<engine::Texture>(8, 8));
    }
    ButtonController* Controller(const std::string& name, Vector2 at, GameObject* parent) {
        engine::Button* b = MakeButton(name, at, parent->transform());
        b->transition = engine::Button::Transition::None;
        b->targetGraphic = b->GetComponent<engine::Image>();
        auto* c = b->gameObject()->AddComponent<ButtonController>();
        c->m_eventManager = &events;
        c->m_button = b;
        c->onStateSprite = MakeSprite();
        c->offStateSprite = MakeSprite();
        return c;
    }
    // The panel as the game scene wires it: created asleep, its fields set, then woken.
    SettingsPanel* MakePanel() {
        GameObject* root = Element("Settings", nullptr, {}, {1080, 1920})->gameObject();
        root->SetActive(false);
        GameObject* view =
            Element("SettingView", root->transform(), {}, {1080, 1920})->gameObject();
        auto* p = root->AddComponent<SettingsPanel>();
        p->m_eventManager = &events;
        p->m_dataManager = &data;
        p->m_settingsButton = Controller("SettingsButton", {400, 850}, root);
        p->m_soundButton = Controller("Sound", {-300, 300}, view);
        p->m_musicButton = Controller("Music", {0, 300}, view);
        p->m_vibroButton = Controller("Vibro", {300, 300}, view);
        p->m_debugButton = Controller("Debug", {0, 100}, view);
        p->closeSettingBtn = MakeButton("Close", {400, 600}, view->transform());
        p->revokeGdprButton = MakeButton("Revoke", {0, -100}, view->transform());
        p->settingView = view;
        root->SetActive(true);
        return p;
    }
    static const engine::Sprite* SpriteOf(const ButtonController* c) {
        return c->m_button->GetComponent<engine::Image>()->sprite.get();
    }
    static bool ShowsOn(const ButtonController* c) { return SpriteOf(c) == c->onStateSprite.get(); }
    static bool ShowsOff(const ButtonController* c) {
        return SpriteOf(c) == c->offStateSprite.get();
    }
    void Open(SettingsPanel* p) { Tap(CenterOf(p->m_settingsButton.Get())); }

    testsupport::FreshChannelSingletons singletons;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    int traceId = 0;
    std::vector<std::string> sdkCalls;  // "call:position"
    int heard = 0, clicks = 0;
};

TEST_F(SettingsPanelTest, TheViewStartsClosedAndEachSwitchShowsItsStoredSetting) {
    struct Case {
        bool sound, music, vibro;
        bool stored;  // false: a first start, nothing stored yet
    };
    const Case cases[] = {{true, true, true, false},
                          {false, true, true, true},
                          {true, false, false, true},
                          {false, false, false, true}};
    for (const Case& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        if (c.stored) {
            engine::PlayerPrefs::SetInt(DataManager::kSound, c.sound);
            engine::PlayerPrefs::SetInt(DataManager::kMusic, c.music);
            engine::PlayerPrefs::SetInt(DataManager::kVibration, c.vibro);
        }
        SettingsPanel* p = MakePanel();
        SCOPED_TRACE(testing::Message()
                     << "sound " << c.sound << " music " << c.music << " vibro " << c.vibro);
        EXPECT_FALSE(p->settingView->ActiveSelf());
        EXPECT_TRUE(c.sound ? ShowsOn(p->m_soundButton.Get()) : ShowsOff(p->m_soundButton.Get()));
        EXPECT_TRUE(c.music ? ShowsOn(p->m_musicButton.Get()) : ShowsOff(p->m_musicButton.Get()));
        EXPECT_TRUE(c.vibro ? ShowsOn(p->m_vibroButton.Get()) : ShowsOff(p->m_vibroButton.Get()));
        EXPECT_FALSE(p->DebugState());
        world->Destroy(p->gameObject());
        world->Step();
    }
}

TEST_F(SettingsPanelTest, ASwitchFlipsItsStoredSettingAndSpriteAndNotifiesMusicTwice) {
    struct Case {
        const char* key;
        engine::Ref<ButtonController> SettingsPanel::*button;
        engine::CallbackList SettingsEvents::*notification;
        int raisesPerPress;
    };
    const Case cases[] = {
        {DataManager::kSound, &SettingsPanel::m_soundButton, &SettingsEvents::SoundStateChanged, 1},
        {DataManager::kMusic, &SettingsPanel::m_musicButton, &SettingsEvents::MusicStateChanged, 2},
        {DataManager::kVibration, &SettingsPanel::m_vibroButton, &SettingsEvents::VibroStateChanged,
         1},
    };
    SettingsPanel* p = MakePanel();
    Open(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // What each notification's handler finds stored, as the managers read it.
        std::vector<int> seen;
        engine::CallbackList& list = (*events.settingsEvents).*c.notification;
        list.Add(nullptr, &seen, [&] { seen.push_back(engine::PlayerPrefs::GetInt(c.key, -1)); });
        ButtonController* button = (p->*c.button).Get();
        Tap(CenterOf(button));
        EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, -1), 0) << "stored as 0";
        EXPECT_TRUE(ShowsOff(button));
        Tap(CenterOf(button));
        EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, -1), 1) << "stored as 1";
        EXPECT_TRUE(ShowsOn(button));
        std::vector<int> expected(c.raisesPerPress, 0);
        expected.resize(2 * static_cast<size_t>(c.raisesPerPress), 1);
        EXPECT_EQ(seen, expected) << "every notification comes after the store";
        list.Remove(nullptr, &seen);
    }
    EXPECT_TRUE(p->settingView->ActiveSelf()) << "the switches leave the view open";
}

TEST_F(SettingsPanelTest, TheSoundSwitchSilencesItsOwnPressAndLaterClicksUntilTurnedBackOn) {
    SettingsPanel* p = MakePanel();
    Open(p);
    EXPECT_EQ(heard, 1) << "the settings button's click is heard";
    struct Step {
        const char* what;
        engine::Ref<ButtonController> SettingsPanel::*button;
        int heard;  // total clicks heard after the step
    };
    const Step steps[] = {{"sound off", &SettingsPanel::m_soundButton, 1},
                          {"music while sound is off", &SettingsPanel::m_musicButton, 1},
                          {"debug while sound is off", &SettingsPanel::m_debugButton, 1},
                          {"sound on", &SettingsPanel::m_soundButton, 2},
                          {"vibration", &SettingsPanel::m_vibroButton, 3}};
    for (const Step& s : steps) {
        Tap(CenterOf((p->*s.button).Get()));
        EXPECT_EQ(heard, s.heard) << s.what;
    }
    EXPECT_EQ(clicks, 6) << "every press still raises the click";
}

TEST_F(SettingsPanelTest, TheDebugSwitchAlternatesShowAndHideRequestsStartingWithShow) {
    SettingsPanel* p = MakePanel();
    std::vector<std::string> requests;
    events.OnDebugShowRequest.Add(nullptr, &requests, [&] { requests.push_back("show"); });
    events.OnDebugHideRequest.Add(nullptr, &requests, [&] { requests.push_back("hide"); });
    Open(p);
    for (int i = 0; i < 3; ++i) Tap(CenterOf(p->m_debugButton.Get()));
    EXPECT_EQ(requests, (std::vector<std::string>{"show", "hide", "show"}));
    EXPECT_TRUE(p->DebugState());
    events.OnDebugShowRequest.Clear();
    events.OnDebugHideRequest.Clear();
}

TEST_F(SettingsPanelTest, TheViewOpensWithTheNativeAdvertAndClosesWithAClickAndWithoutIt) {
    SettingsPanel* p = MakePanel();
    GameObject* slot = LumoManager::Instance()->load_msg->gameObject();
    Open(p);
    EXPECT_TRUE(p->settingView->ActiveSelf());
    EXPECT_TRUE(slot->ActiveSelf());
    EXPECT_EQ(clicks, 1) << "the settings button widget plays its click";
    Tap(CenterOf(p->closeSettingBtn.Get()));
    EXPECT_FALSE(p->settingView->ActiveSelf());
    EXPECT_FALSE(slot->ActiveSelf());
    EXPECT_EQ(clicks, 2) << "the plain close button's click is played by the panel";
    EXPECT_EQ(sdkCalls,
              (std::vector<std::string>{"ads.open_native_in_rect:load_msg", "ads.close:load_msg"}));
    // Closing a closed view repeats the advert request of the channel layer.
    p->CloseSettingView();
    EXPECT_EQ(sdkCalls.back(), "ads.close:load_msg");
    EXPECT_EQ(sdkCalls.size(), 3u);
}

TEST_F(SettingsPanelTest, TheWithdrawConsentButtonAsksThePublishingSdkToRevoke) {
    SettingsPanel* p = MakePanel();
    Open(p);
    sdkCalls.clear();
    Tap(CenterOf(p->revokeGdprButton.Get()));
    EXPECT_EQ(sdkCalls, (std::vector<std::string>{"revoke_consent:"}));
    EXPECT_TRUE(p->settingView->ActiveSelf());
}

}  // namespace
}  // namespace game
