// OvrinApp: the application's side of the publishing SDK's start-up: once, when the application
// starts and before the first scene loads, the SDK is initialised with the per-application
// configuration record.
#pragma once

namespace game {

class OvrinApp {
public:
    // Creates the configuration record with its defaults, sets the application key (the setting
    // "app.key", "vorlane" by default) and initialises the SDK with it.
    static void init();
};

}  // namespace game
