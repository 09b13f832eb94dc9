// The no-connection and bad-connection pop-ups as shipped: made hidden with their circle still,
// Show fades them in (0.05 a frame) and starts the circle, OK fades them out (0.1 a frame) and
// stops it; the pop-up stays for the next time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/reflection.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "publishing/connection_pop_up.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"
#include "ui/button_controller.h"
#include "ui/small_animation.h"

namespace game {
namespace {

class ConnectionPopUpTest : public engine::uitest::UiTest,
                            public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        UiTest::SetUp();
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR,
                                                     RUBOUT_GENERATED_ASSET_DIR);
        db->Get<EventManager>("EventManager")->Init();
        root = db->LoadTemplate(GetParam())->Instantiate();
        popup = root->GetComponent<ConnectionPopUp>();
        world->Step();
    }
    void TearDown() override {
        UiTest::TearDown();
        db.reset();
    }

    engine::testsupport::ScratchDir dir{"connpopup"};
    engine::testsupport::ScratchPrefs store{dir};
    std::unique_ptr<engine::AssetDatabase> db;
    engine::GameObject* root = nullptr;
    ConnectionPopUp* popup = nullptr;
};

TEST_P(ConnectionPopUpTest, ShowFadesInWithTheCircleAndOkHidesItAndStopsTheCircle) {
    ASSERT_NE(popup, nullptr);
    engine::CanvasGroup& group = *popup->_canvasGroup;
    SmallAnimation& circle = *popup->animCircle;
    EXPECT_EQ(group.alpha, 0);
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_FALSE(circle.Enabled()) << "still while hidden";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        popup->Show();
        EXPECT_TRUE(group.blocksRaycasts) << "blocks at once";
        EXPECT_FALSE(group.interactable) << "interactable once opaque";
        EXPECT_TRUE(circle.Enabled());
        world->Run(25);
        EXPECT_EQ(group.alpha, 1);
        EXPECT_TRUE(group.interactable);

        Tap(CenterOf(popup->okButton.Get()));
        EXPECT_FALSE(group.interactable);
        EXPECT_FALSE(group.blocksRaycasts);
        EXPECT_FALSE(circle.Enabled()) << "OK stops the circle";
        world->Run(12);
        EXPECT_EQ(group.alpha, 0);
        EXPECT_TRUE(engine::Ref<engine::GameObject>(root).Get()) << "kept for the next time";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ConnectionPopUpTest,
                         ::testing::Values("prefabs/no_connection_popup",
                                           "prefabs/bad_connection_popup"),
                         [](const auto& info) {
                             return std::string(info.param).find("no_") != std::string::npos
                                        ? "NoConnection"
                                        : "BadConnection";
                         });

}  // namespace
}  // namespace game
