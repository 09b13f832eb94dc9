// Network services the game asks the system for: a one-shot ICMP echo ("ping") that is polled
// once a frame and never blocks, and the device's network reachability. Plain POSIX sockets and
// getifaddrs; no threads. The ping opens an unprivileged ICMP datagram socket where the system
// allows one (net.ipv4.ping_group_range), else a raw ICMP socket where the process may open one;
// where neither opens, the ping is done at once with no reply. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// What the device reports about its network, as the game distinguishes it.
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

// One echo request in flight. Made by Network::StartPing (or by a test's own facility).
class Ping {
  public:
    virtual ~Ping() = default;
    // True once the reply was seen or the ping can no longer get one (no socket, send failed).
    // Polls the socket without blocking; call once a frame.
    virtual bool IsDone() = 0;
    // Milliseconds from the request to the reply being seen, rounded up (so a reply gives at
    // least 1); -1 while not done and when done without a reply.
    virtual int Time() const = 0;
    // Closes the socket; afterwards the ping is done without a reply (unless it had one).
    virtual void Release() = 0;
};

// How a ping opens its socket: a non-blocking file descriptor or -1; `raw` tells whether it is
// a raw socket (replies then carry the IP header). The ping owns and closes the descriptor.
using PingSocketOpener = std::function<int(bool& raw)>;

class Network {
  public:
    // Sends one ICMP echo request to the numeric IPv4 `address` at once. An address that is not
    // numeric IPv4 is refused with an error log naming it; the ping is then done with no reply.
    static std::unique_ptr<Ping> StartPing(std::string_view address);
    // Whether `address` is a numeric IPv4 address in dotted form ("127.0.0.1"), as StartPing takes.
    static bool IsIpv4Address(std::string_view address);

    // The opener StartPing uses: the datagram ICMP socket, else the raw one, else -1.
    static int OpenIcmpSocket(bool& raw);
    // Replaces the opener (tests); an empty function puts OpenIcmpSocket back.
    static void SetPingSocketOpener(PingSocketOpener opener);

    // Local area network when any interface other than loopback is up and has an IPv4 or IPv6
    // address; not reachable otherwise. (A desktop cannot tell carrier data from a LAN.)
    static NetworkReachability InternetReachability();
    // Replaces the answer of InternetReachability (tests); an empty function puts the system's
    // answer back.
    static void SetReachabilitySource(std::function<NetworkReachability()> source);
};

}  // namespace engine
