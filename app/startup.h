// The start-up components of the two scenes: LoadingScene (boot scene: starts decoding the game
// scene's art and sounds once the boot screen is drawn, warms up the game screen's draw states
// meanwhile, and loads "Game" once the publishing SDK is ready), Loader (game scene: runs
// AppManager.Init, then wakes the erasing module) and ErasingModule (holds the gameplay and the
// game screen, asleep until then).
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine {
class ShaderWarmUp;
}
namespace game {

class AppManager;
class ErasingLogic;
class ErasingUi;

class LoadingScene : public engine::Behaviour {
  public:
    LoadingScene();
    ~LoadingScene() override;

    // The pending load of the game scene; empty until it starts.
    std::shared_ptr<engine::SceneLoadOperation> loading;

    // Starts loading "Game" in single mode (it replaces the boot scene).
    void GotoGame();

  protected:
    void Update() override;

  private:
    int updates_ = 0;
    std::unique_ptr<engine::ShaderWarmUp> warmUp_;
};

class ErasingModule : public engine::Behaviour {
  public:
    engine::Ref<ErasingLogic> erasingLogic;
    engine::Ref<ErasingUi> erasingUi;  // the game screen

    // Starts the gameplay, then the game screen.
    void Init();
};

class Loader : public engine::Behaviour {
  public:
    engine::AssetPtr<AppManager> appManager;
    engine::Ref<ErasingModule> _erasingModule;

  protected:
    void Start() override;
};

}  // namespace game
