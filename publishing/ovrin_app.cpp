/*
 * Builds the publishing SDK's configuration from settings and starts the SDK with it. TextLanguage
 * resolves the language setting, either by asking the device or by matching a tag, and doubles as
 * the setting's validator, so an unknown tag is rejected by the same code that reads it.
 */
#include "publishing/ovrin_app.h"

#include <fmt/format.h>

#include "engine/core/settings.h"
#include "engine/platform/os.h"

namespace game {
namespace {

constexpr const char* kTextLanguage = "app.text_language";
constexpr const char* kFollowDevice = "device";

// Tags are matched in this order, and the error text lists them in it as well; a language missing
// here cannot be chosen by tag.
constexpr OvrinLanguage kLanguages[] = {
    OvrinLanguage::English,
    OvrinLanguage::ChineseSimplified,
    OvrinLanguage::ChineseTraditional,
    OvrinLanguage::Japanese,
    OvrinLanguage::Korean,
    OvrinLanguage::Russian,
    OvrinLanguage::German,
    OvrinLanguage::French,
    OvrinLanguage::Spanish,
};

}  // namespace

void OvrinApp::DeclareSettings() {
    engine::Settings::Declare(kTextLanguage, kFollowDevice,
                              "language of the publishing SDK's texts: device, en, zh-Hans, ...",
                              [] { (void)TextLanguage(); });
}

OvrinLanguage OvrinApp::TextLanguage() {
    DeclareSettings();
    const std::string& tag = engine::Settings::Get(kTextLanguage);
    if (tag == kFollowDevice) {
        switch (engine::Os::Language()) {
            case engine::SystemLanguage::Chinese:
            case engine::SystemLanguage::ChineseSimplified:
            case engine::SystemLanguage::ChineseTraditional:
                // A device set to Traditional Chinese lands here too; Traditional texts need their
                // explicit tag in the setting.
                return OvrinLanguage::ChineseSimplified;
            default:
                return OvrinLanguage::English;
        }
    }
    std::string tags = kFollowDevice;
    for (OvrinLanguage language : kLanguages) {
        if (tag == OvrinLanguageTag(language)) return language;
        tags += ", " + std::string(OvrinLanguageTag(language));
    }
    throw engine::SettingsError(
        fmt::format("setting '{}' must be one of {}, got '{}'", kTextLanguage, tags, tag));
}

void OvrinApp::init() {
    OvrinConfig config;
    config.appKey = OvrinSdk::ApplicationKey();
    config.overrideSystemLanguage = TextLanguage();
    OvrinSdk::Initialize(std::move(config));
}

}  // namespace game
