// OvrinApp's text language: "device" follows the device (Chinese of any script -> Simplified
// Chinese, anything else -> English), a tag names the language, anything else is refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/settings.h"
#include "engine/platform/os.h"
#include "publishing/ovrin_app.h"

namespace game {
namespace {

TEST(OvrinAppTextLanguage, FollowsTheDeviceOrTheSetting) {
    engine::Settings::ResetToDefaults();
    engine::Os::DeclareSettings();
    OvrinApp::DeclareSettings();
    struct Case {
        const char* device;
        const char* setting;
        OvrinLanguage expected;
    };
    const Case cases[] = {
        {"en_US", "device", OvrinLanguage::English},
        {"zh_CN", "device", OvrinLanguage::ChineseSimplified},
        {"zh-Hant-TW", "device", OvrinLanguage::ChineseSimplified},  // the texts we ship
        {"de", "device", OvrinLanguage::English},
        {"en", "zh-Hans", OvrinLanguage::ChineseSimplified},
        {"zh", "en", OvrinLanguage::English},
        {"en", "ja", OvrinLanguage::Japanese},
    };
    for (const Case& c : cases) {
        engine::Settings::Set("system.language", c.device);
        engine::Settings::Set("app.text_language", c.setting);
        EXPECT_EQ(OvrinApp::TextLanguage(), c.expected) << c.device << " / " << c.setting;
    }
    engine::Settings::Set("app.text_language", "zh_CN");
    try {
        (void)OvrinApp::TextLanguage();
        FAIL() << "a locale code is not one of the SDK's tags";
    } catch (const engine::SettingsError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("'app.text_language'"), std::string::npos) << what;
        EXPECT_NE(what.find("device, en, zh-Hans"), std::string::npos) << what;
    }
    engine::Settings::ResetToDefaults();
}

}  // namespace
}  // namespace game
