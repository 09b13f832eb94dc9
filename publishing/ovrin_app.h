// OvrinApp: the application's side of the publishing SDK's start-up: once, when the application
// starts and before the first scene loads, the SDK is initialised with the per-application
// configuration record.
#pragma once

#include <string>

#include "publishing/ovrin_sdk.h"

namespace game {

class OvrinApp {
  public:
    // The application key given to the SDK (the default of the setting "app.key").
    static constexpr const char* APP_KEY_ANDROID = "vorlane";

    // Declares "app.text_language", the language of the SDK's texts: "device" (the default) or one
    // of the SDK's tags ("en", "zh-Hans", ...). Safe to repeat.
    static void DeclareSettings();
    // The language the setting names. "device" follows the device: Simplified Chinese on any
    // Chinese device, English on every other, so that the texts are always in a script the
    // device language's text style can draw (the record's own default, Simplified Chinese, would
    // give a Latin-only font Chinese texts on an English device). Throws engine::SettingsError
    // naming the setting, the value and the accepted values when it is none of them.
    static OvrinLanguage TextLanguage();

    // Creates the configuration record with its defaults, sets the application key (the setting
    // "app.key", "vorlane" by default) and overrideSystemLanguage to TextLanguage(), and
    // initialises the SDK with it.
    static void init();
};

}  // namespace game
