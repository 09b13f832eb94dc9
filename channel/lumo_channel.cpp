#include "channel/lumo_channel.h"

#include "channel/lumo_sdk.h"

namespace game {

Channel LumoChannel::channel() {
    if (!setChannel) CheckChannel();
    return _channel;
}

Channel LumoChannel::ChannelOfName(std::string_view name) {
    if (name == "oppo" || name == "oppo2" || name == "oppoml") return Channel::oppo;
    if (name == "vivo") return Channel::vivo;
    if (name == "huawei") return Channel::huawei;
    if (name == "common") return Channel::common;
    if (name == "sucai") return Channel::sucai;
    if (name == "opposd") return Channel::opposd;
    return Channel::normal;
}

void LumoChannel::CheckChannel() {
    _channel = ChannelOfName(LumoCore::Channel());
    setChannel = true;
}

}  // namespace game
