/*
 * Settles each advert request from settings but holds its result back until a later Tick. Open
 * stamps most outcomes with the current frame and puts them in pending_; a full-screen advert
 * occupies fullScreen_ instead, and its result follows when its time is up, when Close ends it or
 * when another full-screen advert replaces it. Tick ends an expired advert, shows waiting natives,
 * delivers due results and then answers configuration requests, in that order. Its frame numbers
 * must come from the world clock that Frame reads, as the stamps are compared with them. Callbacks
 * run inside Tick and may call this class again, so lists are moved out before they are walked.
 */
#include "engine/sdk/channel.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/os.h"
#include "engine/sdk/sdk_config.h"

namespace engine::sdk {
namespace {

constexpr const char* kSdk = "channel";
using Record = Recorder::Record;

struct PositionKind {
    std::string_view name;
    AdvertKind kind;
};
// A position missing from this table is Unknown, and Open and the native calls refuse it with a
// warning, so a new position needs a row here as well as its settings. Names are compared whole,
// so the order of the rows does not matter.
constexpr PositionKind kPositionKinds[] = {
    {"banner", AdvertKind::Banner},        {"mini_video", AdvertKind::Native},
    {"load_msg", AdvertKind::Native},      {"level_win", AdvertKind::FullScreen},
    {"exit_game", AdvertKind::FullScreen}, {"level_up_oppo", AdvertKind::FullScreen},
    {"dj_mfzs", AdvertKind::FullScreen}};

std::string Key(std::string_view position, std::string_view field) {
    return fmt::format("channel.ads.{}.{}", position, field);
}

Record RectRecord(Rect r) {
    return Record::array({r.x, r.y, r.width, r.height});
}

// Keeps an exception from a game callback inside this call: it is logged with the name of the
// callback, and the loops in Tick and DeliverDue go on to the next entry.
template <class F>
void Guard(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        Log::Exception(std::current_exception());
        Log::Warning(fmt::format("channel: the {} callback failed", what));
    }
}

}  // namespace

AdvertKind AdvertKindOf(std::string_view position) {
    for (const PositionKind& p : kPositionKinds)
        if (p.name == position) return p.kind;
    return AdvertKind::Unknown;
}

// Without a world the frame counts as 0, so a result queued then is due at the first Tick with a
// frame of 1 or more.
long long Channel::Frame() const {
    const World* w = World::CurrentOrNull();
    return w ? w->Clock().frame : 0;
}

double Channel::Now() const {
    const World* w = World::CurrentOrNull();
    return w ? w->Clock().realTime : 0.0;
}

// ---- adverts ------------------------------------------------------------------------------------

void Channel::Queue(const std::string& position, int result, std::string details,
                    ResultCallback cb) {
    // A result queued in frame 10 is kept by Tick(10), as 10 < 10 is false, and delivered by
    // Tick(11).
    pending_.push_back({Frame(), position, result, std::move(details), std::move(cb)});
}

void Channel::EndFullScreen(int result, std::string details) {
    if (fullScreen_.position.empty()) return;
    FullScreen ended = std::move(fullScreen_);
    // A moved-from string has no guaranteed value, so this reset is what makes the position empty,
    // the sign that no full-screen advert is open.
    fullScreen_ = {};
    Queue(ended.position, result, std::move(details), std::move(ended.callback));
}

void Channel::Open(const std::string& position, ResultCallback onResult) {
    Recorder::Call(kSdk, "ads.open", {{"position", position}});
    AdvertKind kind = AdvertKindOf(position);
    if (kind == AdvertKind::Unknown) {
        Log::Warning(fmt::format("channel: no advert position '{}'", position));
        Queue(position, kFailed, "unknown position", std::move(onResult));
        return;
    }
    // A position that is not ready gives "not_ready" whatever its "result" setting says. Otherwise
    // that setting decides, and a value other than the two tested below counts as success here.
    std::string result = Settings::GetBool(Key(position, "ready"))
                             ? ChoiceSetting(Key(position, "result"))
                             : "not_ready";
    if (result == "not_ready") return Queue(position, kNotReady, "not ready", std::move(onResult));
    if (result == "failed") return Queue(position, kFailed, "no fill", std::move(onResult));
    switch (kind) {
        case AdvertKind::Banner:
            bannerShown_ = true;
            Queue(position, kSuccess, "", std::move(onResult));
            break;
        case AdvertKind::Native:
            // try_emplace leaves a rectangle set earlier by OpenNativeInRect as it is; a position
            // not shown yet gets an empty one.
            natives_.try_emplace(position, Rect{});
            Queue(position, kSuccess, "", std::move(onResult));
            break;
        case AdvertKind::FullScreen:
            // Must come before the assignment below, which would overwrite the callback of an
            // advert still open. That callback gets kFailed on a later frame, while the new one
            // waits in fullScreen_ until its own advert ends.
            EndFullScreen(kFailed, "closed by the next advert");
            fullScreen_ = {position, Frame(), Now(), std::move(onResult)};
            break;
        case AdvertKind::Unknown:
            break;
    }
}

// Results already in pending_ are still delivered after a close; closing adds a result of its own
// only for the full-screen advert that is open.
void Channel::Close(const std::string& position) {
    Recorder::Call(kSdk, "ads.close", {{"position", position}});
    if (fullScreen_.position == position) EndFullScreen(kFailed, "closed before its end");
    if (AdvertKindOf(position) == AdvertKind::Banner) bannerShown_ = false;
    natives_.erase(position);
    std::erase_if(waitingNatives_, [&](const WaitingNative& w) { return w.position == position; });
}

bool Channel::IsReady(const std::string& position) {
    bool ready =
        AdvertKindOf(position) != AdvertKind::Unknown && Settings::GetBool(Key(position, "ready"));
    Recorder::Query(
        kSdk, "ads.is_ready", position,
        [&] {
            return Record{{"position", position}};
        },
        Record(ready));
    return ready;
}

void Channel::OpenNativeInRect(Rect rect, const std::string& position) {
    Recorder::Call(kSdk, "ads.open_native_in_rect",
                   {{"position", position}, {"rect", RectRecord(rect)}});
    if (AdvertKindOf(position) == AdvertKind::Unknown) {
        Log::Warning(fmt::format("channel: no advert position '{}'", position));
        return;
    }
    // A native that is not ready is dropped with no callback or warning; OpenNativeInRectWhenReady
    // is the call that waits. Unlike Open, this replaces the rectangle of a native already shown.
    if (Settings::GetBool(Key(position, "ready")) &&
        ChoiceSetting(Key(position, "result")) == "success")
        natives_[position] = rect;
}

void Channel::OpenNativeInRectWhenReady(Rect rect, const std::string& position) {
    Recorder::Call(kSdk, "ads.open_native_in_rect_when_ready",
                   {{"position", position}, {"rect", RectRecord(rect)}});
    if (AdvertKindOf(position) == AdvertKind::Unknown) {
        Log::Warning(fmt::format("channel: no advert position '{}'", position));
        return;
    }
    // Keeps at most one waiting entry for a position, the latest rectangle winning. Even a native
    // that is ready now goes through the list and appears at the next Tick.
    std::erase_if(waitingNatives_, [&](const WaitingNative& w) { return w.position == position; });
    waitingNatives_.push_back({position, rect});
}

bool Channel::IsEnabledAtLevel(const std::string& position, int levelIndex) {
    // The level bound is inclusive: with "from_level" at 3, index 2 is refused and index 3 passes.
    bool enabled = AdvertKindOf(position) != AdvertKind::Unknown &&
                   Settings::GetBool(Key(position, "enabled")) &&
                   levelIndex >= Settings::GetInt(Key(position, "from_level"));
    Recorder::Query(
        kSdk, "ads.is_enabled_at_level", fmt::format("{}\n{}", position, levelIndex),
        [&] {
            return Record{{"position", position}, {"level", levelIndex}};
        },
        Record(enabled));
    return enabled;
}

// ---- core ---------------------------------------------------------------------------------------

std::string Channel::ChannelName() {
    std::string name = Settings::Get("channel.name");
    Recorder::Query(
        kSdk, "core.channel", "", [] { return Record::object(); }, Record(name));
    return name;
}

void Channel::SetGameConfigCallback(std::function<void(bool success)> callback) {
    gameConfigCallback_ = std::move(callback);
}

void Channel::RequestGameConfig(int version) {
    Recorder::Call(kSdk, "core.request_game_config", {{"version", version}});
    if (!gameConfigCallback_)
        Log::Warning("channel: game configuration requested with no callback set");
    // The callback is copied here, so replacing it later does not affect this request. A request
    // without a callback is queued too, and its result is still recorded.
    configRequests_.emplace_back(Frame(), gameConfigCallback_);
}

std::string Channel::ConfigValue(std::string_view key) {
    std::string setting = fmt::format("channel.config.{}", key);
    std::string value = Settings::IsDeclared(setting) ? Settings::Get(setting) : std::string();
    Recorder::Query(
        kSdk, "core.config_value", key,
        [&] {
            return Record{{"key", key}};
        },
        Record(value));
    return value;
}

std::string Channel::GameConfigXmlValue(std::string_view key) {
    std::string setting = fmt::format("channel.config.{}", key);
    std::string value = Settings::IsDeclared(setting) ? Settings::Get(setting) : std::string();
    Recorder::Query(
        kSdk, "core.game_config_xml_value", key,
        [&] {
            return Record{{"key", key}};
        },
        Record(value));
    return value;
}

void Channel::OpenPrivacyPolicy() {
    Recorder::Call(kSdk, "core.open_privacy_policy", Record::object());
}
void Channel::OpenUserAgreement() {
    Recorder::Call(kSdk, "core.open_user_agreement", Record::object());
}

// ---- statistics ---------------------------------------------------------------------------------

void Channel::CustomEvent(std::string_view id, std::string_view label) {
    Recorder::Call(kSdk, "statistics.custom_event", {{"id", id}, {"label", label}});
}

void Channel::CustomEvent(std::string_view id,
                          const std::map<std::string, std::string>& attributes) {
    Recorder::Call(kSdk, "statistics.custom_event", {{"id", id}, {"attributes", attributes}});
}

void Channel::LevelStarted(std::string_view level) {
    Recorder::Call(kSdk, "statistics.level_started", {{"level", level}});
}
void Channel::LevelFinished(std::string_view level, std::string_view score) {
    Recorder::Call(kSdk, "statistics.level_finished", {{"level", level}, {"score", score}});
}
void Channel::LevelFailed(std::string_view level, std::string_view score) {
    Recorder::Call(kSdk, "statistics.level_failed", {{"level", level}, {"score", score}});
}

// ---- store --------------------------------------------------------------------------------------

bool Channel::SupportsExitDialog() {
    bool supports = Settings::GetBool("channel.supports_exit_dialog");
    Recorder::Query(
        kSdk, "store.supports_exit_dialog", "", [] { return Record::object(); }, Record(supports));
    return supports;
}
void Channel::OpenExitDialog() {
    Recorder::Call(kSdk, "store.open_exit_dialog", Record::object());
}
void Channel::OpenMoreGames() {
    Recorder::Call(kSdk, "store.open_more_games", Record::object());
}

// ---- the frame ----------------------------------------------------------------------------------

void Channel::DeliverDue(long long frame) {
    // Take the due ones out first: a callback may open the next advert.
    due_.clear();
    // Erasing in place keeps the order, so results go out in the order they were queued. With
    // frame 11, entries stamped 10 or less are taken and one stamped 11 stays.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->afterFrame < frame) {
            due_.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Pending> due = std::move(due_);
    for (Pending& p : due) {
        Recorder::Call(kSdk, "ads.result",
                       {{"position", p.position}, {"result", p.result}, {"details", p.details}});
        if (p.callback) Guard("advert result", [&] { p.callback(p.result, p.details); });
    }
    due.clear();
    due_ = std::move(due);  // keep the capacity
}

void Channel::Tick(long long frame, double realTime) {
    // The frame test keeps an advert open past the frame it was opened in, even with a duration of
    // zero.
    if (!fullScreen_.position.empty() && frame > fullScreen_.openFrame) {
        double seconds = Settings::GetDouble(Os::Headless() ? "channel.ad_seconds_headless"
                                                            : "channel.ad_seconds");
        if (realTime - fullScreen_.openedAt + 1e-9 >= seconds) {
            FullScreen ended = std::move(fullScreen_);
            fullScreen_ = {};
            // The stamp frame - 1 makes the result due in this same Tick: for frame 50 it is 49,
            // which DeliverDue(50) below takes. fullScreen_ is already empty when the callback
            // runs, so the callback can open the next advert without ending this one a second
            // time.
            pending_.push_back(
                {frame - 1, ended.position, kSuccess, "", std::move(ended.callback)});
        }
    }
    if (!waitingNatives_.empty()) {
        for (auto it = waitingNatives_.begin(); it != waitingNatives_.end();) {
            if (Settings::GetBool(Key(it->position, "ready")) &&
                ChoiceSetting(Key(it->position, "result")) == "success") {
                natives_[it->position] = it->rect;
                it = waitingNatives_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!pending_.empty()) DeliverDue(frame);
    if (!configRequests_.empty()) {
        // Taken out first because a callback may call RequestGameConfig, which appends to
        // configRequests_ and could invalidate the loop's iterators.
        auto requests = std::move(configRequests_);
        configRequests_.clear();
        bool success = Settings::GetBool("channel.game_config_succeeds");
        for (auto& request : requests) {
            const long long asked = request.first;
            auto& callback = request.second;
            // A request made in this frame goes back to wait: one from frame 20 is kept by
            // Tick(20) and answered by Tick(21).
            if (asked >= frame) {
                configRequests_.emplace_back(asked, std::move(callback));
                continue;
            }
            Recorder::Call(kSdk, "core.game_config_result", {{"success", success}});
            if (callback) Guard("game configuration", [&] { callback(success); });
        }
    }
}

}  // namespace engine::sdk
