// The channel edition's screens and small scene components around the game: the loading scene
// that counts a percentage up while the boot scene loads, the start screen over the game screen,
// the store buttons (oppo's more games, vivo's feedback, privacy policy, user agreement), the two
// advert-slot markers (push-item blocker, native slot) and the loading scene's music player.
// Each talks to LumoManager through its Singleton instance; references are set in the scene.
// Not for: the channel manager's own dialogs and slots (lumo_manager.h).
#pragma once

#include <memory>
#include <string>

#include "app/data_manager.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class LumoManager;

// ---- loading scene ------------------------------------------------------------------------------

// Counts "加载中...N%" up by one a frame while the scene at build position 1 loads with its
// activation held back; lets it replace this scene 0.5 s (real time) after 100 is shown.
class LumoLoadingScene : public engine::Behaviour {
  public:
    static constexpr const char* kPrefix = "加载中...";
    static constexpr double kWaitSeconds = 0.5;  // real time, before the load and after 100
    static constexpr int kNextScene = 1;         // build position of the scene to load

    // ---- editor references --------------------------------------------------------------------
    engine::Ref<engine::TextLabel> txt;  // "加载中...N%"
    engine::Ref<engine::Image> fillImg;  // the bar: fill amount N / 100
    // ---- run-time state -------------------------------------------------------------------------
    int currentProgress = 0;  // percentage shown, 0..100; never goes down
    int targetProgress = 0;   // percentage to count up to

    // The pending load of the next scene; empty until the first wait is over.
    std::shared_ptr<engine::SceneLoadOperation> loading;

    // The label text for a percentage ("加载中...42%").
    static std::string TextFor(int percent);

  protected:
    void Awake() override;

  private:
    engine::Coroutine LoadRoutine();
    engine::Coroutine CountUp();
};

// ---- start screen -------------------------------------------------------------------------------

// The start screen over the game screen: opens the banner, reports the home screen once per run,
// keeps the push item requested while enabled and hides itself when its start button is pressed.
class LumoStartUI : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> startBtn;  // the big start button (required)

    // Hides the start screen and plays the click sound.
    void OnStartClick();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void ShowPush();
    // The manager asked for when enabled: a disable during teardown never makes a new one.
    engine::Ref<LumoManager> _manager;
};

// ---- store buttons ------------------------------------------------------------------------------

// Oppo's more-games button: shown only on the oppo channel, labelled with the server's "serve".
class LumoOppoMoreGameBtn : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> btnCom;      // required
    engine::Ref<engine::TextLabel> oppoTxt;  // optional label

    void OnClick();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

// Vivo's feedback button: shown only on the vivo channel; opens the channel manager's panel.
class LumoVivoFeedbackBtn : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> btnCom;  // required

    void OnClick();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

// Opens the store's privacy policy page.
class PrivacyPolicyButton : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> ppBtn;  // required

    void OnClick();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

// Opens the store's user agreement page.
class UserAgreementButton : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> uaBtn;  // required

    void OnClick();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

// ---- advert slot markers ------------------------------------------------------------------------

// On a panel that must not show the push item: holds it back while enabled.
class LumoPushItemLimit : public engine::Behaviour {
  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Ref<LumoManager> _manager;  // the manager asked for when enabled
};

// On a panel that carries the native advert slot: shows the slot while enabled.
class LumoShowNative : public engine::Behaviour {
  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Ref<LumoManager> _manager;  // the manager asked for when enabled
};

// ---- background music ---------------------------------------------------------------------------

// Loops the built-in clip "Audio/bgm" unless the preference "LumoMusic" (default 1) is 0.
class LumoAudioManager : public engine::Behaviour {
  public:
    static constexpr const char* kMusicKey = DataManager::kLoadingMusic;  // the switch's copy
    static constexpr const char* kClipPath = "Audio/bgm";

    // The first player created; reads empty once it is destroyed.
    static inline engine::Ref<LumoAudioManager> instance;

    engine::Ref<engine::AudioSource> audioSource;  // the player (required)
    bool isPlayingMusic = false;
    bool openSound = false;                   // music switched on
    std::shared_ptr<engine::AudioClip> clip;  // loaded on first use

    // Switches the music on (starts it unless playing) or off (stops it).
    void SetSound(bool open);
    // Starts the loop when switched on and not yet playing.
    void PlayMusic();

  protected:
    void Awake() override;
};

}  // namespace game
