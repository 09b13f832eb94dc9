// The rate-us pop-up as shipped (prefabs/rate_us_popup): made hidden and localised, presented by
// ShowRateUs (1 s, then a fade-in; the close button unusable for the first 3 s), the rate button
// usable once a star is chosen; four stars or more open the store page, every submit closes and
// destroys the pop-up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/reflection.h"
#include "engine/core/settings.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"
#include "ui/button_controller.h"
#include "ui/rate_us_popup.h"
#include "ui/stars_bar.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class RateUsPopupTest : public engine::uitest::UiTest {
  protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        DeclareGameSettings();
        engine::Os::SetHeadless(true);  // links are only recorded
        engine::Os::ClearOpenedLinks();
        UiTest::SetUp();
        sdk = std::make_unique<engine::sdk::StandIns>(
            engine::sdk::LoadTextTables(fs::path(RUBOUT_DEFAULT_ASSET_DIR) / "texts"), fs::path{});
        sdk->Attach(*world);
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR,
                                                     RUBOUT_GENERATED_ASSET_DIR);
        events = db->Get<EventManager>("EventManager");
        events->Init();
        popupTemplate = db->LoadTemplate("prefabs/rate_us_popup");
        root = popupTemplate->Instantiate();
        popup = root->GetComponent<RateUsPopup>();
        world->Step();  // the pop-up runs for the first time
    }
    void TearDown() override {
        events->ShowRateUs.Clear();
        UiTest::TearDown();
        popupTemplate.reset();
        db.reset();
        sdk.reset();
        engine::Os::ClearOpenedLinks();
    }
    engine::CanvasGroup& Group() { return *popup->_canvasGroup; }
    ButtonController& Close() { return *popup->m_closeButton; }
    ButtonController& Rate() { return *popup->m_rateButton; }
    StarItem& Star(int index) { return *popup->m_stars->m_stars[index]; }
    void Seconds(double s) { world->Run(static_cast<int>(std::lround(s * 60))); }
    // Presents the pop-up and waits until its close button is usable.
    void PresentFully() {
        events->ShowRateUs.Raise();
        Seconds(1.0 + 3.0 + 0.5);
    }

    engine::testsupport::LogCapture log{engine::testsupport::LogCapture::Echo::Keep};
    engine::testsupport::ScratchDir dir{"rateus"};
    engine::testsupport::ScratchPrefs store{dir};
    std::unique_ptr<engine::sdk::StandIns> sdk;
    std::unique_ptr<engine::AssetDatabase> db;
    std::shared_ptr<const engine::ObjectTemplate> popupTemplate;
    EventManager* events = nullptr;
    engine::Ref<engine::GameObject> root;  // empty once the pop-up is destroyed
    RateUsPopup* popup = nullptr;
};

TEST_F(RateUsPopupTest, TheShippedPopUpIsMadeHiddenLocalisedAndListeningToShowRateUs) {
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Group().alpha, 0);
    EXPECT_FALSE(Group().blocksRaycasts) << "a waiting pop-up must not swallow the level's presses";
    EXPECT_EQ(popup->headerText->text, "Enjoying Rub Out?");
    EXPECT_NE(popup->rateUsText->text.find("star"), std::string::npos) << popup->rateUsText->text;
    EXPECT_NE(std::find(log.Labelled().begin(), log.Labelled().end(), "log: Enjoying Rub Out?"),
              log.Labelled().end())
        << "the header is written to the log";
    EXPECT_EQ(events->ShowRateUs.Count(), 1u);
    EXPECT_EQ(popup->m_stars->m_stars.size(), 5u);
    EXPECT_EQ(RateUsPopup::GooglePlayLink(), "https://play.google.com/store/apps/details?id=" +
                                                 engine::Os::ApplicationIdentifier());
}

TEST_F(RateUsPopupTest,
       ThePresentationWaitsASecondFadesInAndKeepsTheCloseButtonAwayForThreeSeconds) {
    events->ShowRateUs.Raise();
    EXPECT_TRUE(Group().interactable && Group().blocksRaycasts) << "blocks the game at once";
    Seconds(0.9);
    EXPECT_EQ(Group().alpha, 0) << "nothing shows during the first second";
    Seconds(0.2);
    EXPECT_GT(Group().alpha, 0);
    Seconds(0.4);
    EXPECT_EQ(Group().alpha, 1) << "0.05 a frame: opaque after about twenty frames";
    EXPECT_FALSE(Close()._image->raycastTarget);
    EXPECT_EQ(Close()._image->color.a, 0);

    Tap(CenterOf(&Close()));
    Seconds(0.5);
    EXPECT_EQ(Group().alpha, 1) << "the close button cannot be used yet";
    Seconds(2.5);  // 3 s after the fade began, and its own fade-in
    EXPECT_TRUE(Close()._image->raycastTarget);
    Tap(CenterOf(&Close()));
    Seconds(0.5);
    EXPECT_EQ(root.Get(), nullptr) << "hidden, then destroyed";
    EXPECT_TRUE(engine::Os::OpenedLinks().empty());
}

TEST_F(RateUsPopupTest, TheRateButtonIsUsableOnceAStarIsChosenAndFourOrMoreOpenTheStorePage) {
    struct Case {
        int stars;  // 0: none chosen
        bool opensStore;
        bool closes;
    };
    for (Case c : {Case{0, false, false}, Case{1, false, true}, Case{3, false, true},
                   Case{4, true, true}, Case{5, true, true}}) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars");
        engine::Os::ClearOpenedLinks();
        if (!root.Get()) {
            root = popupTemplate->Instantiate();
            popup = root->GetComponent<RateUsPopup>();
            world->Step();
        }
        PresentFully();
        EXPECT_FALSE(Rate()._image->raycastTarget) << "the template's rate button starts unusable";
        if (c.stars > 0) {
            Tap(CenterOf(&Star(c.stars - 1)));
            EXPECT_EQ(popup->m_stars->Rating(), c.stars);
            EXPECT_TRUE(Rate()._image->raycastTarget);
            EXPECT_EQ(Rate().m_button->targetGraphic.Get(), Rate()._image.Get());
            EXPECT_EQ(Rate()._image->sprite, Rate().onStateSprite);
        }
        Tap(CenterOf(&Rate()));
        Seconds(0.5);
        const bool destroyed = root.Get() == nullptr;
        EXPECT_EQ(destroyed, c.closes);
        if (c.opensStore) {
            EXPECT_EQ(engine::Os::OpenedLinks(),
                      std::vector<std::string>{RateUsPopup::GooglePlayLink()});
        } else {
            EXPECT_TRUE(engine::Os::OpenedLinks().empty());
        }
    }
}

}  // namespace
}  // namespace game
