// The stand-in SDK configs: file values become `<sdk>.<key>` settings, defaults fill the rest,
// and a wrong type, an unknown key or a bad `--set` value is refused naming the file and key,
// with nothing applied.
#include <gtest/gtest.h>

#include "engine/assets/json.h"
#include "engine/sdk/channel.h"
#include "publishing/ovrin_sdk.h"
#include "tests/engine/sdk/sdk_test_support.h"

namespace engine::sdktest {
namespace {

using SdkConfigTest = SdkTest;

TEST_F(SdkConfigTest, WithoutFilesEveryKeyHasItsDefault) {
    LoadSdkConfigs(Assets());
    EXPECT_EQ(Settings::Get("channel.name"), "vivo");
    EXPECT_EQ(Settings::GetDouble("publishing.init_seconds"), 0.3);
    EXPECT_EQ(Settings::Get("channel.ads.dj_mfzs.result"), "success");
    EXPECT_EQ(Settings::Get("channel.config.jg"), "90");
}

TEST_F(SdkConfigTest, NestedFileValuesBecomeDottedSettings) {
    Write(
        "assets/config/channel.json",
        R"({"name": "oppo", "ad_seconds": 1.5, "ads": {"dj_mfzs": {"result": "failed", "from_level": 3}}})");
    Write("assets/config/publishing.json",
          R"({"premium": true, "game_settings": {"gameplay_zephPromo": 2}})");
    LoadSdkConfigs(Assets());
    EXPECT_EQ(Settings::Get("channel.name"), "oppo");
    EXPECT_EQ(Settings::GetDouble("channel.ad_seconds"), 1.5);
    EXPECT_EQ(Settings::Get("channel.ads.dj_mfzs.result"), "failed");
    EXPECT_EQ(Settings::GetInt("channel.ads.dj_mfzs.from_level"), 3);
    EXPECT_EQ(Settings::Get("channel.ads.banner.result"), "success") << "keys the file leaves out";
    EXPECT_TRUE(Settings::GetBool("publishing.premium"));
    EXPECT_EQ(Settings::GetInt("publishing.game_settings.gameplay_zephPromo"), 2);
}

TEST_F(SdkConfigTest, TheShippedConfigsAndTextsLoad) {
    const fs::path shipped = RUBOUT_DEFAULT_ASSET_DIR;
    EXPECT_NO_THROW(LoadSdkConfigs(shipped));
    TextTables texts = LoadTextTables(shipped / "texts");
    ASSERT_TRUE(texts.contains("en"));
    ASSERT_TRUE(texts.contains("zh-Hans"));
    for (const auto& [key, text] : texts["en"].texts)
        EXPECT_TRUE(texts["zh-Hans"].texts.contains(key)) << "no Chinese text for " << key;
}

TEST_F(SdkConfigTest, ABadFileIsRefusedNamingTheFileAndKeyAndNothingIsApplied) {
    struct Case {
        const char* file;
        const char* text;
        const char* path;
        const char* words;
    };
    for (const Case& c : {
             Case{"publishing.json", R"({"premium": "yes"})", "/premium", "expected true or false"},
             Case{"publishing.json", R"({"init_seconds": -1})", "/init_seconds", "a number >= 0"},
             Case{"publishing.json", R"({"game_settings": {"gameplay_zephPromo": 99999999999}})",
                  "/game_settings/gameplay_zephPromo", "out of range"},
             Case{"publishing.json", R"({"game_settings": {"gameplay_extra": 1}})",
                  "/game_settings/gameplay_extra", "unknown key 'game_settings.gameplay_extra'"},
             Case{"channel.json", R"({"nme": "oppo"})", "/nme", "unknown key 'nme'"},
             Case{"channel.json", R"({"ads": {"dj_mfzs": {"reslt": "failed"}}})",
                  "/ads/dj_mfzs/reslt", "unknown key"},
             Case{"channel.json", R"({"ads": {"dj_mfzs": {"result": "maybe"}}})",
                  "/ads/dj_mfzs/result", "one of success, failed, not_ready"},
             Case{"channel.json", R"({"ads": {"dj_mfzs": {"from_level": 1.5}}})",
                  "/ads/dj_mfzs/from_level", "a whole number"},
             Case{"channel.json", R"({"ads": {"nowhere": {"ready": true}}})", "/ads/nowhere",
                  "unknown key"},
             Case{"channel.json", R"({"ads": 3})", "/ads", "expected an object"},
             Case{"channel.json", R"({"config": {"jg": 90}})", "/config/jg", "expected a string"},
             Case{"channel.json", R"({"ads.dj_mfzs.ready": true})", "/ads.dj_mfzs.ready", "'.'"},
             Case{"analytics.json", R"([])", "", "expected an object"},
             Case{"analytics.json", R"({"build": )", "", "analytics.json"},
         }) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        fs::remove_all(Assets() / "config");
        Write("assets/config/publishing.json", R"({"premium": true})");  // good, must not apply
        Write(std::string("assets/config/") + c.file, c.text);
        Settings::ResetToDefaults();
        DeclareSdkSettings();
        try {
            LoadSdkConfigs(Assets());
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_TRUE(e.File().ends_with(c.file)) << e.what();
            if (*c.path) {
                EXPECT_EQ(e.JsonPath(), c.path) << e.what();
            }
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
        EXPECT_FALSE(Settings::GetBool("publishing.premium")) << "half-configured";
    }
}

TEST_F(SdkConfigTest, ABadSetValueNamesTheKeyAndTheExpectedType) {
    struct Case {
        const char* key;
        const char* value;
        const char* words;
    };
    for (const Case& c :
         {Case{"channel.ad_seconds", "abc", "must be a number"},
          Case{"publishing.init_seconds", "-2", "a number >= 0"},
          Case{"channel.ads.banner.ready", "maybe", "true or false"},
          Case{"channel.ads.level_win.from_level", "x", "whole number"},
          Case{"channel.ads.dj_mfzs.result", "great", "one of success, failed"},
          Case{"publishing.game_settings.gameplay_zephPromo", "1.5", "whole number"},
          Case{"app.attribution_key", "SHORT", "32 upper-case"},
          Case{"app.attribution_key", "v7qk2m9xr4tb8nwc3hjd6plf5zga1sey", "32 upper-case"},
          Case{"app.key", "", "must not be empty"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Settings::ResetToDefaults();
        LoadSdkConfigs(Assets());
        game::OvrinSdk::DeclareSettings();
        Settings::Set(c.key, c.value);
        try {
            ValidateSdkSettings();
            game::OvrinSdk::ValidateSettings();
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
    Settings::ResetToDefaults();
    EXPECT_NO_THROW(ValidateSdkSettings());
    EXPECT_NO_THROW(game::OvrinSdk::ValidateSettings()) << "the default keys are valid";
}

TEST_F(SdkConfigTest, ABadTextsFileIsRefusedNamingThePath) {
    struct Case {
        const char* text;
        const char* path;
    };
    for (const Case& c : {Case{R"({"texts": {"loading": 1}})", "/texts/loading"},
                          Case{R"({"texts": []})", "/texts"},
                          Case{R"({"level_descriptions": ["a", 2]})", "/level_descriptions/1"},
                          Case{R"({"txt": {}})", "/txt"}, Case{R"("loading")", ""}}) {
        SCOPED_TRACE(c.text);
        try {
            ParseTextTable(nlohmann::json::parse(c.text), "en.json");
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.File(), "en.json");
            EXPECT_EQ(e.JsonPath(), c.path) << e.what();
        }
    }
}

TEST_F(SdkConfigTest, EveryAdvertPositionHasItsKeys) {
    for (const char* p : {"banner", "mini_video", "load_msg", "level_win", "exit_game",
                          "level_up_oppo", "dj_mfzs"}) {
        EXPECT_NE(AdvertKindOf(p), AdvertKind::Unknown) << p;
        for (const char* field : {"ready", "result", "enabled", "from_level"})
            EXPECT_NE(ChannelSchema().Find(std::string("ads.") + p + "." + field), nullptr)
                << p << field;
    }
}

}  // namespace
}  // namespace engine::sdktest
