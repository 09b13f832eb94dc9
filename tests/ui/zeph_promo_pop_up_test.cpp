// The sister-title promotion as shipped (prefabs/zeph_promo_popup through UiManager): on the last
// entry of the sequence with the promotion on, one pop-up with our art and a localised line; the
// store button opens the sister title's page, either button destroys the pop-up, and a second
// check while it is up makes no second one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "app/ui_manager.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/reflection.h"
#include "engine/core/settings.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"
#include "ui/button_controller.h"
#include "ui/zeph_promo_pop_up.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class ZephPromoTest : public engine::uitest::UiTest {
  protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        DeclareGameSettings();
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        engine::Settings::Set("publishing.game_settings.gameplay_zephPromo", "1");
        engine::Os::SetHeadless(true);  // links are only recorded
        engine::Os::ClearOpenedLinks();
        UiTest::SetUp();
        sdk = std::make_unique<engine::sdk::StandIns>(
            engine::sdk::LoadTextTables(fs::path(RUBOUT_DEFAULT_ASSET_DIR) / "texts"), fs::path{});
        sdk->Attach(*world);
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR,
                                                     RUBOUT_GENERATED_ASSET_DIR);
        db->Get<EventManager>("EventManager")->Init();
        ui = db->Get<UiManager>("UiManager");
        ui->Init();
        ui->dataManager->SetLevelIndex(ui->_totalLevels - 1);
    }
    void TearDown() override {
        UiTest::TearDown();
        db.reset();
        sdk.reset();
        engine::Settings::ResetToDefaults();
        engine::Os::ClearOpenedLinks();
    }
    // The check as a level load runs it, then a frame so the pop-up starts.
    ZephPromoPopUp* Check() {
        engine::GameObject* made = ui->CheckZephOne();
        world->Step();
        return made ? made->GetComponent<ZephPromoPopUp>() : nullptr;
    }
    static std::string Text(ZephPromoPopUp* p, const char* path) {
        return p->transform()->Find(path)->gameObject()->GetComponent<engine::TextLabel>()->text;
    }

    engine::testsupport::ScratchDir dir{"promo"};
    engine::testsupport::ScratchPrefs store{dir};
    std::unique_ptr<engine::sdk::StandIns> sdk;
    std::unique_ptr<engine::AssetDatabase> db;
    UiManager* ui = nullptr;
};

TEST_F(ZephPromoTest, OnePopUpWithArtAndTextWhoseButtonsOpenTheStoreAndClose) {
    ZephPromoPopUp* popup = Check();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Text(popup, "Panel/Header"), "New from us!");
    EXPECT_NE(Text(popup, "Panel/Text").find("Zeph"), std::string::npos)
        << Text(popup, "Panel/Text");
    EXPECT_FALSE(Text(popup, "Panel/PlayButton/Label").empty());
    EXPECT_TRUE(
        popup->transform()->Find("Panel/Art")->gameObject()->GetComponent<engine::Image>()->sprite)
        << "the art is there";
    EXPECT_EQ(Check(), popup) << "a second load of the last level keeps the one pop-up";

    engine::Ref<engine::GameObject> shown(popup->gameObject());
    Tap(CenterOf(popup->m_playButton.Get()));
    world->Step();
    EXPECT_EQ(
        engine::Os::OpenedLinks(),
        std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.vorlane.zeph"});
    EXPECT_EQ(shown.Get(), nullptr) << "destroyed once the store page is opened";

    ZephPromoPopUp* again = Check();
    ASSERT_NE(again, nullptr) << "the next visit to the last level shows it again";
    shown = again->gameObject();
    Tap(CenterOf(again->m_closeButton.Get()));
    world->Step();
    EXPECT_EQ(shown.Get(), nullptr) << "closing destroys it";
    EXPECT_EQ(engine::Os::OpenedLinks().size(), 1u) << "closing opens nothing";
}

}  // namespace
}  // namespace game
