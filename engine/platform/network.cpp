/*
 * Sends a single ICMP echo request per ping and watches for its reply without blocking, and
 * reports whether a network interface is usable. StartPing builds an IcmpPing whose constructor
 * opens the socket and sends; later IsDone calls drain the socket until a matching reply or an
 * error closes it. The socket opener and the reachability answer can each be replaced through a
 * function held in a static, where an empty function means the system's own behaviour.
 */
#include "engine/platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

PingSocketOpener& Opener() {
    static PingSocketOpener opener;
    return opener;
}

std::function<NetworkReachability()>& ReachabilitySource() {
    static std::function<NetworkReachability()> source;
    return source;
}

// The Internet checksum (RFC 1071) of `length` bytes.
uint16_t Checksum(const unsigned char* data, size_t length) {
    // Adds big-endian 16-bit words, folds the carries back in and inverts. For the bytes 01 02 03
    // the odd last byte is padded with zero: 0x0102 + 0x0300 = 0x0402, which inverts to 0xfbfd.
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2) sum += static_cast<uint32_t>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return htons(static_cast<uint16_t>(~sum));
}

// The payload every request carries, so a raw socket can tell our replies from others.
constexpr std::array<unsigned char, 8> kPayload{'r', 'u', 'b', 'o', 'u', 't', 'p', 'g'};

// After construction the socket is open exactly as long as the ping is not done. Every ending goes
// through Release or never had a socket, and only a matched reply changes the time from -1.
class IcmpPing final : public Ping {
  public:
    explicit IcmpPing(std::string_view address) {
        const std::string text(address);
        if (inet_pton(AF_INET, text.c_str(), &target_) != 1) {
            Log::Error(fmt::format("ping: '{}' is not a numeric IPv4 address", text));
            done_ = true;
            return;
        }
        const PingSocketOpener& opener = Opener();
        // The opener sets raw_ through the reference, which later decides how replies are parsed.
        fd_ = opener ? opener(raw_) : Network::OpenIcmpSocket(raw_);
        if (fd_ < 0) {
            done_ = true;  // no socket here: done without a reply
            return;
        }
        static uint16_t sequence = 0;
        // Shared by all pings of the process, so that a late reply to an earlier ping is not taken
        // for this one; it wraps after 65535.
        sequence_ = ++sequence;
        // Mixes the process id with the sequence and keeps 16 bits: pid 0x04d2 with sequence 1
        // gives 0x04d2 ^ 0x0100 = 0x05d2.
        id_ = static_cast<uint16_t>(::getpid() ^ (sequence_ << 8));
        Send();
    }
    ~IcmpPing() override { Release(); }

    bool IsDone() override {
        if (done_) return true;
        Poll();
        return done_;
    }
    int Time() const override { return replyMs_; }
    // Can be called repeatedly: the descriptor is set to -1 once closed, so it is not closed
    // twice. A time already measured is kept.
    void Release() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        done_ = true;
    }

  private:
    void Send() {
        std::array<unsigned char, sizeof(icmphdr) + kPayload.size()> packet{};
        icmphdr header{};
        header.type = ICMP_ECHO;
        header.code = 0;
        header.un.echo.id = htons(id_);
        header.un.echo.sequence = htons(sequence_);
        std::memcpy(packet.data(), &header, sizeof header);
        std::memcpy(packet.data() + sizeof header, kPayload.data(), kPayload.size());
        // The checksum must be computed while its own field is still zero, and only then copied
        // into the packet.
        const uint16_t sum = Checksum(packet.data(), packet.size());
        std::memcpy(packet.data() + offsetof(icmphdr, checksum), &sum, sizeof sum);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = target_;
        // Taken before the send, so the measured time includes the send call itself.
        sentAt_ = Clock::now();
        const ssize_t sent = ::sendto(fd_, packet.data(), packet.size(), MSG_DONTWAIT,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent != static_cast<ssize_t>(packet.size())) Release();  // nothing will answer
    }

    // Reads every datagram waiting; stops at the first echo reply that is ours.
    void Poll() {
        // Our reply is far smaller than this, even with an IP header in front; a longer datagram
        // is merely cut short.
        std::array<unsigned char, 1500> buffer{};
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0) {
                // An interrupted read is retried; an empty queue just ends this poll and leaves
                // the ping pending.
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) Release();  // the socket broke
                return;
            }
            if (from.sin_addr.s_addr != target_.s_addr) continue;
            if (IsOurReply(buffer.data(), static_cast<size_t>(got))) {
                const auto elapsed = Clock::now() - sentAt_;
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
                // Rounds up to whole milliseconds: 1200 us gives (1200 + 999) / 1000 = 2, and 1000
                // us gives 1. Only 0 us would give 0, which the next line lifts to 1.
                replyMs_ = static_cast<int>((us.count() + 999) / 1000);
                if (replyMs_ < 1) replyMs_ = 1;
                Release();
                return;
            }
        }
    }

    bool IsOurReply(const unsigned char* data, size_t length) const {
        if (raw_) {  // a raw socket sees the IP header and every ICMP message of the host
            if (length < sizeof(iphdr)) return false;
            // The low four bits of the first byte count the IP header in 32-bit words: 0x45 gives
            // 5 * 4 = 20 bytes. The length is checked before skipping it, as options can make the
            // header longer.
            const size_t headerLength = static_cast<size_t>(data[0] & 0x0f) * 4;
            if (headerLength < sizeof(iphdr) || length < headerLength) return false;
            data += headerLength;
            length -= headerLength;
        }
        if (length < sizeof(icmphdr)) return false;
        icmphdr header{};
        std::memcpy(&header, data, sizeof header);
        // The type check also rejects our own echo request, which a raw socket can see when the
        // target is this host.
        if (header.type != ICMP_ECHOREPLY || ntohs(header.un.echo.sequence) != sequence_)
            return false;
        // The datagram socket's id is the kernel's and only our replies reach it.
        if (raw_ && ntohs(header.un.echo.id) != id_) return false;
        if (length < sizeof header + kPayload.size()) return false;
        return std::memcmp(data + sizeof header, kPayload.data(), kPayload.size()) == 0;
    }

    in_addr target_{};
    int fd_ = -1;
    bool raw_ = false;
    bool done_ = false;
    uint16_t id_ = 0, sequence_ = 0;
    int replyMs_ = -1;
    Clock::time_point sentAt_{};
};

}  // namespace

bool Network::IsIpv4Address(std::string_view address) {
    in_addr parsed{};
    return inet_pton(AF_INET, std::string(address).c_str(), &parsed) == 1;
}

std::unique_ptr<Ping> Network::StartPing(std::string_view address) {
    return std::make_unique<IcmpPing>(address);
}

int Network::OpenIcmpSocket(bool& raw) {
    raw = false;
    // Tried first because it needs no special privilege; the raw socket usually does. If both
    // fail, the -1 of the second attempt is returned.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return fd;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) raw = true;
    return fd;
}

void Network::SetPingSocketOpener(PingSocketOpener opener) {
    Opener() = std::move(opener);
}

NetworkReachability Network::InternetReachability() {
    if (const auto& source = ReachabilitySource()) return source();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // getifaddrs can list an interface with a null address, so that is tested before the
        // family is read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
        const int family = i->ifa_addr->sa_family;
        // An interface can be up without running, such as one with no cable, so both flags are
        // needed. The loop ends at the first match.
        up = (family == AF_INET || family == AF_INET6) && (i->ifa_flags & IFF_RUNNING);
    }
    ::freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork
              : NetworkReachability::NotReachable;
}

void Network::SetReachabilitySource(std::function<NetworkReachability()> source) {
    ReachabilitySource() = std::move(source);
}

}  // namespace engine
