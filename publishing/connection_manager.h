// ConnectionManager: answers "is there a connection?" before a rewarded video is asked for. On
// PingStarted it pings a fixed internet host (setting "connection.ping_address") with a 1.5 s
// limit and raises PingResolved or PingFailed. The ping runs as a routine of a small component,
// ConnectionChecker, on a scene object the manager makes at Init ("Connection Checker"), which
// goes away with the scene. Nothing is logged and nothing retries here. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/platform/network.h"

namespace game {

class EventManager;
class Routine;

class ConnectionManager : public engine::ConfigAsset {
  public:
    // Runs one ping at a time; a new one abandons the running one (which then never reports).
    class ConnectionChecker : public engine::Behaviour {
      public:
        // Makes a ping to an address; by default the system's ICMP echo (Network::StartPing).
        // Tests put their own facility here.
        using PingFacility = std::function<std::unique_ptr<engine::Ping>(const std::string&)>;

        ConnectionChecker();
        ~ConnectionChecker() override;

        // The holder of the ping routine, made when the checker is created.
        std::unique_ptr<Routine> pingRoutine;
        PingFacility pingFacility;

        // Restarts the ping routine: `callback` gets true when a reply came in time (or the
        // ping finished without a reply time while the device reports a network), false at
        // the deadline or when it finished with neither. `timeout` in real-time seconds.
        void Ping(const std::string& address, double timeout,
                  std::function<void(bool success)> callback);
        // True while a ping routine runs.
        bool Pinging() const;

      private:
        engine::Coroutine PingRoutine(std::string address, double timeout,
                                      std::function<void(bool success)> callback);
    };

    // Seconds a ping may take before it counts as failed.
    static constexpr double Ping_Timeout = 1.5;
    // The setting holding the pinged host's numeric IPv4 address.
    static constexpr const char* kPingAddressSetting = "connection.ping_address";
    // Its default: a public DNS resolver that answers echo requests. The environment variable
    // RUBOUT_PING_ADDRESS, when set, replaces this default (test and CI harnesses pin loopback).
    static constexpr const char* kDefaultPingAddress = "223.5.5.5";

    // ---- editor reference ---------------------------------------------------------------------
    engine::AssetPtr<EventManager> m_events;

    // The checker made by Init; empty before, and once its scene has gone.
    engine::Ref<ConnectionChecker> connectionChecker;

    // Declares "connection.ping_address"; safe to call more than once.
    static void DeclareSettings();
    // The address pinged (the setting's value).
    static std::string Ping_Address();

    // Makes the "Connection Checker" object in the current scene with its checker and adds
    // Ping to PingStarted. Once per entry into the game scene, after the hub's Init.
    void Init();

  private:
    void Ping();
    void OnPingFinished(bool success);
};

using ConnectionChecker = ConnectionManager::ConnectionChecker;

}  // namespace game
