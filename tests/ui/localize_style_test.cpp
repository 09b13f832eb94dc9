// The localised text style: the device language picks the style (English entry 0, any Chinese
// entry 1, anything else leaves the active one and reads nothing), LocalizeStyle styles its label
// first and then fills in the SDK's text for a real key, and the shipped styles load with a Latin
// and a Simplified Chinese face and outlined, shadowed materials.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "publishing/ovrin_sdk.h"
#include "ui/localization_style_config.h"
#include "ui/localize_style.h"

namespace game {
namespace {

// Two styles told apart by their fonts and materials, and a default one.
class TextStyleTest : public ::testing::Test {
  protected:
    // Settings are shared by the whole process, so they are reset here and again in TearDown; a
    // device language set by one test cannot leak into the next. Log echo is likewise switched off
    // and put back.
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Settings::ResetToDefaults();
        engine::Os::DeclareSettings();
        english.fontAsset = Font("English");
        english.headerMat = &englishHeader;
        english.descMat = &englishDesc;
        chinese.fontAsset = Font("Chinese");
        chinese.headerMat = &chineseHeader;
        chinese.descMat = &chineseDesc;
        // Only the font is set on the default style, so tests that end up with it can compare the
        // style or its font, but not materials.
        fallback.fontAsset = Font("Default");
        data.defaultLcalizationStyleConfig = &fallback;
        config.dataManager = &data;
        // The position carries the meaning: entry 0 is the English style and entry 1 the Chinese
        // one.
        config.localizationStyleConfig = {&english, &chinese};
    }
    void TearDown() override {
        engine::Settings::ResetToDefaults();
        engine::Log::SetEcho(true);
    }
    // The path is a dummy, because these fonts only need to be told apart by pointer. Each call
    // makes a new object, even for the same name.
    static std::shared_ptr<engine::Font> Font(const std::string& name) {
        return std::make_shared<engine::Font>(name, "/nowhere/" + name + ".ttf", 0, "");
    }
    // Takes the raw language string, so tests can feed in every spelling that has to be
    // recognised.
    void DeviceLanguage(const std::string& value) {
        engine::Settings::Set("system.language", value);
    }

    // Left at their default values: the tests compare only the addresses of these materials.
    engine::FontMaterial englishHeader, englishDesc, chineseHeader, chineseDesc;
    LocalizationStyleConfig english, chinese, fallback;
    DataManager data;
    ConfigManager config;
};

TEST_F(TextStyleTest, TheDeviceLanguageChoosesTheStyle) {
    struct Case {
        const char* language;
        const LocalizationStyleConfig* expected;
    };
    // Locale strings and plain names both count. Traditional and Simplified Chinese share one
    // style, and so does a bare "zh". French and Japanese choose nothing, which leaves the default
    // style visible.
    const Case cases[] = {
        {"en_US.UTF-8", &english}, {"English", &english}, {"zh_TW", &chinese},
        {"zh-Hant-HK", &chinese},  {"zh_CN", &chinese},   {"zh", &chinese},
        {"fr_FR", &fallback},      {"ja", &fallback},
    };
    for (const Case& c : cases) {
        // Clears the last case's choice. Without this, "fr_FR" would still show the Chinese style
        // from the case before it. With nothing chosen, LocalizationConfig() returns the default
        // style, which is what the last two cases expect.
        data.SetLocalizationConfig(nullptr);
        DeviceLanguage(c.language);
        config.SetLocalizationStyle();
        EXPECT_EQ(data.LocalizationConfig(), c.expected) << "device language " << c.language;
    }
}

// The language is asked for afresh on each call, so the second setting shows at once. Traditional
// Chinese is reported as its own language here, although it shares a style with Simplified.
TEST_F(TextStyleTest, CurrentLangIsThePlatformsLanguage) {
    DeviceLanguage("zh-Hant");
    EXPECT_EQ(config.CurrentLang(), engine::SystemLanguage::ChineseTraditional);
    DeviceLanguage("fr");
    EXPECT_EQ(config.CurrentLang(), engine::SystemLanguage::French);
}

TEST_F(TextStyleTest, AnotherLanguageNeitherReadsTheArrayNorUndoesAnEarlierChoice) {
    DeviceLanguage("en");
    config.SetLocalizationStyle();
    config.localizationStyleConfig.clear();  // reading it now would throw
    DeviceLanguage("fr");
    EXPECT_NO_THROW(config.SetLocalizationStyle());
    // The French call finds English already active and leaves it so, rather than falling back to
    // the default style.
    EXPECT_EQ(data.LocalizationConfig(), &english) << "the style chosen earlier in the run stays";
}

TEST_F(TextStyleTest, AMissingStyleEntryIsNamedAndChangesNothing) {
    // With one entry in the array, English would still work, but a Chinese device asks for index
    // 1, which is past the end.
    config.localizationStyleConfig = {&english};
    DeviceLanguage("zh-Hans");
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must name
    // the array and the entry. FAIL is reached only if nothing was thrown.
    try {
        config.SetLocalizationStyle();
        FAIL() << "a Chinese device needs entry 1";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("localizationStyleConfig has no style at entry 1"),
                  std::string::npos)
            << e.what();
    }
    // Nothing was chosen earlier in this test, so the default style must still be the active one
    // after the error.
    EXPECT_EQ(data.LocalizationConfig(), &fallback);
}

// LocalizeStyle on a label, with the SDK's English and Chinese texts.
class LocalizeStyleTest : public TextStyleTest {
  protected:
    void SetUp() override {
        TextStyleTest::SetUp();
        world = std::make_unique<engine::World>();
        engine::sdk::TextTables texts;
        texts["en"].texts = {{"loading", "Loading…"}};
        texts["zh-Hans"].texts = {{"loading", "加载中"}};
        sdk = std::make_unique<engine::sdk::StandIns>(std::move(texts), "");
        sdk->Attach(*world);
        // The SDK's language is separate from the device language. It decides which text a label
        // gets, while the style comes from data, so a test can set the two independently.
        OvrinSdk::ChangeLanguage(OvrinLanguage::ChineseSimplified);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the world and its labels go before the SDK
        // that supplies their texts.
        world.reset();
        sdk.reset();
        TextStyleTest::TearDown();
    }
    // A label with authored text and a plain material, and its LocalizeStyle (not yet run).
    LocalizeStyle* Label(TextType type, const std::string& key) {
        engine::GameObject* go = engine::GameObject::Create("Label");
        // The member points at the newest label only; a test that needs an earlier one must copy
        // the pointer before calling this again.
        label = go->AddComponent<engine::TextLabel>();
        label->text = "authored";
        label->fontMaterial = &authoredMaterial;
        LocalizeStyle* style = go->AddComponent<LocalizeStyle>();
        style->dataManager = &data;
        style->textType = type;
        style->localizationId = key;
        return style;
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    engine::FontMaterial authoredMaterial;
    engine::TextLabel* label = nullptr;
};

TEST_F(LocalizeStyleTest, EachLabelGetsTheActiveFontThenItsTextTypesMaterialThenItsText) {
    struct Case {
        const char* name;
        TextType type;
        std::string key;
        const engine::FontMaterial* material;
        std::string text;
    };
    // A blank key, whether empty or only spaces, keeps the authored text, but a key the SDK does
    // not know replaces it with the key itself. Type 7 matches neither material, so the label
    // keeps its authored one and still gets the font and the text.
    const Case cases[] = {
        {"description with a known key", TextType::Description, "loading", &chineseDesc, "加载中"},
        {"header with a known key", TextType::Header, "loading", &chineseHeader, "加载中"},
        {"key of three spaces", TextType::Description, "   ", &chineseDesc, "authored"},
        {"empty key", TextType::Header, "", &chineseHeader, "authored"},
        {"key the SDK lacks", TextType::Header, "no_such_key", &chineseHeader, "no_such_key"},
        {"unknown text type", static_cast<TextType>(7), "loading", &authoredMaterial, "加载中"},
    };
    data.SetLocalizationConfig(&chinese);
    for (const Case& c : cases) {
        LocalizeStyle* style = Label(c.type, c.key);
        // Runs the label made in this round. Labels from earlier rounds stay in the world, but the
        // checks follow only the newest.
        world->Step();
        // The test never assigns this field, so the component must have found the label on its own
        // object.
        EXPECT_EQ(style->_textMeshPro.Get(), label) << c.name;
        EXPECT_EQ(label->font, chinese.fontAsset) << c.name;
        EXPECT_EQ(label->fontMaterial, c.material) << c.name;
        EXPECT_EQ(label->text, c.text) << c.name;
    }
}

// No style is set in data, so the label has to get its font through the default one.
TEST_F(LocalizeStyleTest, WithNoStyleChosenTheDefaultStyleApplies) {
    Label(TextType::Header, "loading");
    world->Step();
    EXPECT_EQ(label->font, fallback.fontAsset);
}

TEST_F(LocalizeStyleTest, ALabelRunsOnceSoALaterLanguageChangeReachesOnlyNewLabels) {
    data.SetLocalizationConfig(&chinese);
    Label(TextType::Header, "loading");
    world->Step();
    // Kept because the second Label call below overwrites the member.
    engine::TextLabel* first = label;
    OvrinSdk::ChangeLanguage(OvrinLanguage::English);
    Label(TextType::Header, "loading");
    // Two frames, so the old label would have time to run again if it did so every frame. It keeps
    // its Chinese text while the new one, made after the switch, reads English.
    world->Run(2);
    EXPECT_EQ(first->text, "加载中");
    EXPECT_EQ(label->text, "Loading…");
}

TEST_F(LocalizeStyleTest, WithoutALabelTheErrorNamesTheMissingLabel) {
    engine::GameObject* go = engine::GameObject::Create("Bare");
    LocalizeStyle* style = go->AddComponent<LocalizeStyle>();
    style->dataManager = &data;
    // Called directly instead of through a world step, so the exception arrives here and its type
    // can be checked.
    EXPECT_THROW(style->SetStyle(), engine::MissingReferenceError);
}

TEST(TextTypeField, ReadsTheTwoNamesAndRefusesAnythingElse) {
    // The file and path say where the value was read; the file name is expected back in the error
    // text.
    engine::ReadContext ctx;
    ctx.file = "stage.json";
    ctx.path = "/components/1/textType";
    // Starts as the opposite of the first value read, so each of the two reads has to change it; a
    // read that did nothing would fail.
    TextType type = TextType::Header;
    engine::FieldCodec<TextType>::Read("Description", type, ctx);
    EXPECT_EQ(type, TextType::Description);
    engine::FieldCodec<TextType>::Read("Header", type, ctx);
    EXPECT_EQ(type, TextType::Header);
    try {
        // A number is refused even though the enum has numeric values underneath; only the two
        // names count, and the error must list both.
        engine::FieldCodec<TextType>::Read(1, type, ctx);
        FAIL() << "a number is not a text type";
    } catch (const engine::LoadError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("stage.json"), std::string::npos) << what;
        EXPECT_NE(what.find("\"Header\" or \"Description\""), std::string::npos) << what;
    }
}

// The shipped styles: fontconfig finds both faces, and every material outlines and shadows.
TEST(ShippedTextStyles, EnglishIsLatinAndChineseIsTheSimplifiedFaceOfTheCjkCollection) {
    // Both sets of types are registered before the database is opened, so engine and game assets
    // can be built by type.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::AssetDatabase db(RUBOUT_DEFAULT_ASSET_DIR);
    auto* config = db.Get<ConfigManager>("ConfigManager");
    // ASSERT and not EXPECT, because the next lines index entries 0 and 1.
    ASSERT_EQ(config->localizationStyleConfig.size(), 2u);
    LocalizationStyleConfig* english = config->localizationStyleConfig[0];
    LocalizationStyleConfig* chinese = config->localizationStyleConfig[1];
    // Compares pointers: the array entry and the asset fetched by name must be the same object,
    // and the default style on the next line must be that object too.
    EXPECT_EQ(english, db.Get<LocalizationStyleConfig>("LocalizationStyleEnglish"));
    EXPECT_EQ(db.Get<DataManager>("DataManager")->defaultLcalizationStyleConfig.Get(), english);
    ASSERT_TRUE(english->fontAsset && chinese->fontAsset);
    EXPECT_EQ(english->fontAsset->Family(), "Noto Sans");
    EXPECT_EQ(chinese->fontAsset->Family(), "Noto Sans CJK SC");
    // The language is checked as well as the family, so the font is tied to Simplified Chinese by
    // both.
    EXPECT_EQ(chinese->fontAsset->Language(), "zh-cn");
    for (LocalizationStyleConfig* style : {english, chinese}) {
        for (engine::FontMaterial* m : {style->headerMat, style->descMat}) {
            // Stops the test on a missing material, since the checks below read through the
            // pointer.
            ASSERT_NE(m, nullptr) << style->Name();
            EXPECT_GT(m->outlineWidth, 0) << style->Name();
            EXPECT_GT(m->shadowColor.a, 0) << style->Name();
        }
        // Compared within each style, so the widths can be changed freely as long as the header's
        // outline stays the wider one.
        EXPECT_GT(style->headerMat->outlineWidth, style->descMat->outlineWidth)
            << style->Name() << ": headers stand out more than descriptions";
    }
}

}  // namespace
}  // namespace game
