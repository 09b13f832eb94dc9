/*
 * Runs a ping as a coroutine polled once a frame and turns its outcome into an event. Init has to
 * come first, since it creates the checker that Ping uses. Each PingStarted then reads the address
 * setting and restarts the checker's routine, whose callback reaches OnPingFinished, which raises
 * PingResolved or PingFailed. A request that arrives during a running ping replaces it, so only
 * the later one is answered.
 */
#include "publishing/connection_manager.h"

#include <fmt/format.h>

#include <cstdlib>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/platform/network.h"
#include "ui/routine.h"

namespace game {

// ---- ConnectionManager --------------------------------------------------------------------------

void ConnectionManager::DeclareSettings() {
    // A variable that is set but empty is treated like an unset one, so the built-in default
    // applies.
    const char* pinned = std::getenv("RUBOUT_PING_ADDRESS");
    engine::Settings::Declare(
        kPingAddressSetting, pinned && *pinned ? pinned : kDefaultPingAddress,
        "numeric IPv4 address of the host pinged before a rewarded video", [] {
            const std::string& address = engine::Settings::Get(kPingAddressSetting);
            if (!engine::Network::IsIpv4Address(address))
                throw engine::SettingsError(fmt::format(
                    "setting '{}' must be a numeric IPv4 address such as 127.0.0.1, got '{}'",
                    kPingAddressSetting, address));
        });
}

std::string ConnectionManager::Ping_Address() {
    // Declaring first lets the address be read even when nothing has declared the setting before.
    DeclareSettings();
    return engine::Settings::Get(kPingAddressSetting);
}

void ConnectionManager::Init() {
    engine::GameObject* holder = engine::GameObject::Create("Connection Checker");
    connectionChecker = holder->AddComponent<ConnectionChecker>();
    m_events->adEvents->PingStarted.Add(this, &ConnectionManager::Ping);
}

void ConnectionManager::Ping() {
    connectionChecker->Ping(Ping_Address(), Ping_Timeout,
                            [this](bool success) { OnPingFinished(success); });
}

void ConnectionManager::OnPingFinished(bool success) {
    AdEvents& ads = *m_events->adEvents;
    engine::CallbackList& list = success ? ads.PingResolved : ads.PingFailed;
    if (!list.Empty()) list.Raise();
}

// ---- ConnectionChecker --------------------------------------------------------------------------

ConnectionChecker::ConnectionChecker() : pingRoutine(std::make_unique<Routine>(this)) {}

ConnectionChecker::~ConnectionChecker() = default;

void ConnectionChecker::Ping(const std::string& address, double timeout,
                             std::function<void(bool success)> callback) {
    pingRoutine->Start(PingRoutine(address, timeout, std::move(callback)));
}

bool ConnectionChecker::Pinging() const {
    return pingRoutine->Active();
}

// The address and callback are taken by value because the coroutine outlives the call that starts
// it: the temporary string from Ping_Address() is gone once the routine has suspended.
engine::Coroutine ConnectionChecker::PingRoutine(std::string address, double timeout,
                                                 std::function<void(bool success)> callback) {
    std::unique_ptr<engine::Ping> ping =
        pingFacility ? pingFacility(address) : engine::Network::StartPing(address);
    // Real time keeps the limit independent of the time scale. A ping started at 10.0 with a
    // timeout of 1.5 fails on the first frame at or after 11.5.
    const double deadline = engine::Time::RealtimeSinceStartup() + timeout;
    for (;;) {
        // The deadline first: a reply seen on the frame it passes counts as too late.
        if (engine::Time::RealtimeSinceStartup() >= deadline) {
            ping->Release();
            callback(false);
            co_return;
        }
        if (ping->IsDone()) break;
        co_await engine::NextFrame();
    }
    if (ping->Time() > 0) {
        callback(true);
    } else {
        callback(engine::Network::InternetReachability() !=
                 engine::NetworkReachability::NotReachable);
    }
}

}  // namespace game
