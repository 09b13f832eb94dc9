// LumoChannel: which store the game runs in, read once from the channel SDK's channel name, and
// two switches set where it is placed in a scene: the test object and review mode (no adverts,
// rewarded videos succeed at once, no push item). Reached through Singleton.
#pragma once

#include <string_view>

#include "channel/singleton.h"

namespace game {

// The store channels.
enum class Channel {
    normal = 0,
    huawei = 1,
    oppo = 2,
    vivo = 3,
    common = 4,
    sucai = 5,
    opposd = 6
};

class LumoChannel : public Singleton<LumoChannel> {
  public:
    // ---- editor fields (false when made on demand) -----------------------------------------
    bool isTest = false;    // the game screen shows its test object
    bool isPingCe = false;  // review mode

    // ---- run-time state --------------------------------------------------------------------
    bool setChannel = false;  // _channel has been resolved
    Channel _channel = Channel::normal;

    // The store channel, resolved from the SDK on first use and kept.
    Channel channel();

    // The channel of an SDK channel name: exact and case-sensitive; unknown names are normal.
    static Channel ChannelOfName(std::string_view name);

  private:
    void CheckChannel();
};

}  // namespace game
