/*
 * Runs a timed initialisation and answers the game's questions from settings and from the text
 * tables given to the constructor. Initialize stores the start frame and time with the ready
 * callback; Tick compares them with the current ones until it sets ready_ and runs that callback
 * once. The other calls do not wait for ready_, and the advert close callbacks run inside the call
 * that shows the advert. Text lookups go through Table, which reads language_ each time, so a
 * change of language shows in the next lookup.
 */
#include "engine/sdk/publishing.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"

namespace engine::sdk {
namespace {

constexpr const char* kSdk = "publishing";
// Table returns a reference, so its last resort has to be an object that outlives the call.
const TextTable kNoTexts;

using Record = Recorder::Record;

// Logs an exception from a game callback instead of passing it on. Callers test for an empty
// function first, since calling one throws std::bad_function_call and would be logged as a failed
// callback.
void Run(const char* what, const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        Log::Exception(std::current_exception());
        Log::Warning(fmt::format("publishing: the {} callback failed", what));
    }
}

}  // namespace

Publishing::Publishing(TextTables texts) : texts_(std::move(texts)) {}

// ---- initialisation -----------------------------------------------------------------------------

void Publishing::Initialize(Record config, std::string languageTag, std::function<void()> onReady) {
    Record args = {{"config", std::move(config)}, {"language", languageTag}};
    Recorder::Call(kSdk, "initialize", std::move(args));
    // A repeated call is recorded, but its language and callback are dropped and the start time
    // stays.
    if (started_) {
        Log::Warning("publishing: initialize called again; the first call stands");
        return;
    }
    started_ = true;
    const World* world = World::CurrentOrNull();
    startFrame_ = world ? world->Clock().frame : 0;
    startTime_ = now_ = world ? world->Clock().realTime : 0.0;
    onReady_ = std::move(onReady);
    SetLanguage(std::move(languageTag));
}

bool Publishing::IsInitialized() {
    Recorder::Query(
        kSdk, "is_initialized", "", [] { return Record::object(); }, Record(ready_));
    return ready_;
}

float Publishing::InitializationProgress() {
    float progress = 0;
    if (ready_) {
        progress = 1;
    } else if (started_ && !Settings::GetBool("publishing.init_never")) {
        double seconds = Settings::GetDouble("publishing.init_seconds");
        // Avoids dividing by a duration of zero; progress then stays 0 until Tick sets ready_.
        // With 0.3 s configured and 0.15 s gone by the last Tick, it is 0.5.
        progress = seconds <= 0
                       ? 0.0f
                       : static_cast<float>(std::clamp((now_ - startTime_) / seconds, 0.0, 1.0));
    }
    Recorder::Query(
        kSdk, "initialization_progress", "", [] { return Record::object(); }, Record(progress));
    return progress;
}

void Publishing::Tick(long long frame, double realTime) {
    now_ = realTime;
    // Waiting for a later frame keeps the ready callback out of the frame of Initialize, even with
    // a duration of zero.
    if (!started_ || ready_ || frame <= startFrame_) return;
    if (Settings::GetBool("publishing.init_never")) return;
    // A hair of slack so that 18 steps of 1/60 s make 0.3 s.
    if (realTime - startTime_ + 1e-9 < Settings::GetDouble("publishing.init_seconds")) return;
    // Set before the callback runs, so that IsInitialized is true inside it and a later Tick does
    // not run it again, even if it threw.
    ready_ = true;
    Recorder::Call(kSdk, "initialized", Record::object());
    if (onReady_) Run("ready", onReady_);
}

// ---- remote configuration and flags -------------------------------------------------------------

Publishing::GameSettings Publishing::GameConfig() {
    GameSettings g;
    g.gameplay_zephPromo = Settings::GetInt("publishing.game_settings.gameplay_zephPromo");
    g.gameplay_sequence1 = Settings::Get("publishing.game_settings.gameplay_sequence1");
    Recorder::Query(
        kSdk, "game_config", "", [] { return Record::object(); },
        Record{{"gameplay_zephPromo", g.gameplay_zephPromo},
               {"gameplay_sequence1", g.gameplay_sequence1}});
    return g;
}

bool Publishing::IsPremium() {
    bool premium = Settings::GetBool("publishing.premium");
    Recorder::Query(
        kSdk, "is_premium", "", [] { return Record::object(); }, Record(premium));
    return premium;
}

// ---- inert adverts ------------------------------------------------------------------------------

bool Publishing::IsRewardedAvailable(std::string_view placement) {
    Recorder::Query(
        kSdk, "is_rewarded_available", placement,
        [&] {
            return Record{{"placement", placement}};
        },
        Record(true));
    return true;
}

void Publishing::ShowRewarded(std::string_view placement,
                              const std::function<void(bool success)>& onClose) {
    Recorder::Call(kSdk, "show_rewarded", {{"placement", placement}});
    // Runs before ShowRewarded returns, and with success each time, so the caller's state must be
    // ready before the call.
    if (onClose) Run("rewarded close", [&] { onClose(true); });
}

bool Publishing::IsInterstitialAvailable(std::string_view placement) {
    Recorder::Query(
        kSdk, "is_interstitial_available", placement,
        [&] {
            return Record{{"placement", placement}};
        },
        Record(true));
    return true;
}

void Publishing::ShowInterstitial(std::string_view placement,
                                  const std::function<void()>& onClose) {
    Recorder::Call(kSdk, "show_interstitial", {{"placement", placement}});
    if (onClose) Run("interstitial close", onClose);
}

void Publishing::ShowRatePrompt() {
    Recorder::Call(kSdk, "show_rate_prompt", Record::object());
}
void Publishing::HideBanner() {
    Recorder::Call(kSdk, "hide_banner", Record::object());
}

// ---- tracking and consent -----------------------------------------------------------------------

void Publishing::TrackLevelStarted(int level) {
    Recorder::Call(kSdk, "track_level_started", {{"level", level}});
}
void Publishing::TrackLevelCompleted(int level, int seconds) {
    Recorder::Call(kSdk, "track_level_completed", {{"level", level}, {"seconds", seconds}});
}
void Publishing::TrackLevelFailed(int level, int seconds) {
    Recorder::Call(kSdk, "track_level_failed", {{"level", level}, {"seconds", seconds}});
}
void Publishing::RevokeConsent() {
    Recorder::Call(kSdk, "revoke_consent", Record::object());
}

// ---- localised texts ----------------------------------------------------------------------------

const TextTable& Publishing::Table() const {
    auto it = texts_.find(language_);
    // Tags are looked up whole: no shorter form of a tag is tried before English.
    if (it == texts_.end()) it = texts_.find("en");
    return it == texts_.end() ? kNoTexts : it->second;
}

std::string Publishing::LevelDescription(int position) {
    const auto& list = Table().levelDescriptions;
    std::string text;
    // Positions count from 1: with 40 descriptions, 1 reads list[0] and 40 reads list[39], while 0
    // and 41 log a warning and give an empty text. The lower bound is tested before the cast,
    // which would turn a negative position into a huge size_t.
    if (position >= 1 && static_cast<size_t>(position) <= list.size()) {
        text = list[static_cast<size_t>(position) - 1];
    } else {
        Log::Warning(
            fmt::format("publishing: no level description at position {} (the {} texts "
                        "have {})",
                        position, language_, list.size()));
    }
    Recorder::Query(
        kSdk, "level_description", fmt::format("{}\n{}", language_, position),
        [&] {
            return Record{{"position", position}};
        },
        Record(text));
    return text;
}

bool Publishing::HasLocalizedMessage(std::string_view key) {
    const auto& texts = Table().texts;
    // English stands in for a whole missing table, not for single keys: a key absent from the
    // current language's own table is reported as missing even if the English one has it.
    bool has = texts.find(key) != texts.end();
    Recorder::Query(
        kSdk, "has_localized_message", key,
        [&] {
            return Record{{"key", key}};
        },
        Record(has));
    return has;
}

std::string Publishing::LocalizedText(std::string_view key, const std::vector<std::string>& args) {
    const auto& texts = Table().texts;
    auto it = texts.find(key);
    std::string text = it == texts.end() ? std::string(key) : it->second;
    // At most five arguments are used. "{0} of {1}" with "3" and "10" becomes "3 of {1}" and then
    // "3 of 10"; a mark without an argument stays in the text.
    for (size_t i = 0; i < args.size() && i < 5; ++i) {
        const std::string mark = fmt::format("{{{}}}", i);  // "{0}", "{1}", ...
        // The search goes on behind the inserted text; resuming at its start would never end for
        // an argument that contains its own mark, such as "{0}" as the first one.
        for (size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    Recorder::Query(
        kSdk, "localized_text", fmt::format("{}\n{}", language_, key),
        [&] {
            Record a{{"key", key}};
            if (!args.empty()) a["args"] = args;
            return a;
        },
        Record(text));
    return text;
}

void Publishing::ChangeLanguage(std::string languageTag) {
    Recorder::Call(kSdk, "change_language", {{"language", languageTag}});
    SetLanguage(std::move(languageTag));
}

void Publishing::SetLanguage(std::string languageTag) {
    // An unknown tag is stored all the same, and Table falls back at each lookup. The check has to
    // come before the move, which leaves languageTag unspecified.
    if (!texts_.contains(languageTag)) {
        Log::Warning(fmt::format("publishing: no texts for language '{}'; English texts are used",
                                 languageTag));
    }
    language_ = std::move(languageTag);
}

}  // namespace engine::sdk
