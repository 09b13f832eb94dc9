// The channel edition's names as the channel SDK receives them: advert positions (LumoVideoStr)
// and statistics events (LumoEvent), and the two static callback lists of the channel layer
// (LumoGameEvent).
#pragma once

#include "engine/core/callback_list.h"

namespace game {

// Advert positions of the channel SDK.
struct LumoVideoStr {
    static constexpr const char* banner = "banner";
    static constexpr const char* mini_video = "mini_video";        // the push item's native advert
    static constexpr const char* load_msg = "load_msg";            // the native advert slot
    static constexpr const char* level_win = "level_win";          // next button of a won level
    static constexpr const char* exit_game = "exit_game";          // opened with the quit dialog
    static constexpr const char* level_up_oppo = "level_up_oppo";  // oppo: next button shown
    static constexpr const char* dj_mfzs = "dj_mfzs";              // the hint's rewarded video
};

// Statistics event names.
struct LumoEvent {
    static constexpr const char* app_loading_show = "app_loading_show";
    static constexpr const char* app_home_show = "app_home_show";
    static constexpr const char* self_ingame = "self_ingame";
};

// Static callback lists of the channel layer; they live for the whole run.
struct LumoGameEvent {
    // Raised when the last push-item blocker goes away.
    static inline engine::CallbackList checkPush{"checkPush"};
    // Raised by the channel data when a marker may have changed.
    static inline engine::CallbackList CheckInsRed{"CheckInsRed"};
};

}  // namespace game
