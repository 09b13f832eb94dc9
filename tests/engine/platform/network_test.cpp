// The ICMP echo and the reachability answer: a ping to loopback is answered with a positive
// reply time when the machine lets the process open an ICMP socket (datagram or raw) and is done
// at once without one when no socket opens; addresses that are not numeric IPv4 are refused by
// name before any socket is opened. Every ping here goes to 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/network.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

class NetworkTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Network::SetPingSocketOpener({});
        Network::SetReachabilitySource({});
    }
    // Polls like the game does (once a "frame"), for at most about two seconds of wall time.
    static bool PollUntilDone(Ping& ping) {
        for (int i = 0; i < 200; ++i) {
            if (ping.IsDone()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ping.IsDone();
    }

    testsupport::LogCapture log_;
};

TEST_F(NetworkTest, ALoopbackPingIsAnsweredWhenASocketOpensAndDoneAtOnceWhenNoneDoes) {
    bool raw = false;
    const int probe = Network::OpenIcmpSocket(raw);
    const bool socketOpens = probe >= 0;
    if (socketOpens) ::close(probe);

    std::unique_ptr<Ping> ping = Network::StartPing(kLoopback);
    ASSERT_TRUE(PollUntilDone(*ping))
        << "loopback answers at once, or the ping ends for lack of a socket";
    if (socketOpens) {
        EXPECT_GT(ping->Time(), 0) << "a reply from 127.0.0.1 (" << (raw ? "raw" : "datagram")
                                   << " socket) has a positive reply time";
    } else {
        EXPECT_EQ(ping->Time(), -1) << "no ICMP socket on this machine: done without a reply";
    }
    EXPECT_TRUE(log_.At(LogLevel::Error).empty());
}

TEST_F(NetworkTest, WithoutASocketThePingIsDoneAtOnceWithoutAReplyTime) {
    int opened = 0;
    Network::SetPingSocketOpener([&](bool&) {
        ++opened;
        return -1;
    });
    std::unique_ptr<Ping> ping = Network::StartPing(kLoopback);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ping->IsDone()) << "nothing can answer, so nothing is waited for";
    EXPECT_EQ(ping->Time(), -1);
    ping->Release();  // harmless on a ping that never had a socket
    EXPECT_TRUE(ping->IsDone());
}

TEST_F(NetworkTest, AddressesThatAreNotNumericIpv4AreRefusedByNameBeforeAnySocketOpens) {
    int opened = 0;
    Network::SetPingSocketOpener([&](bool&) {
        ++opened;
        return -1;
    });
    for (const std::string address : {"", "localhost", "256.0.0.1", "::1", "127.0.0.1 ", "1.2.3"}) {
        SCOPED_TRACE("address '" + address + "'");
        log_.Clear();
        std::unique_ptr<Ping> ping = Network::StartPing(address);
        EXPECT_TRUE(ping->IsDone());
        EXPECT_EQ(ping->Time(), -1);
        ASSERT_EQ(log_.At(LogLevel::Error).size(), 1u);
        EXPECT_NE(
            log_.At(LogLevel::Error)[0].find("'" + address + "' is not a numeric IPv4 address"),
            std::string::npos)
            << log_.At(LogLevel::Error)[0];
    }
    EXPECT_EQ(opened, 0);
}

TEST_F(NetworkTest, ReachabilityComesFromTheSystemUnlessATestSetsIt) {
    const NetworkReachability system = Network::InternetReachability();
    EXPECT_NE(system, NetworkReachability::ReachableViaCarrierDataNetwork)
        << "a desktop reports a local network or nothing";
    for (NetworkReachability r :
         {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
          NetworkReachability::ReachableViaLocalAreaNetwork}) {
        Network::SetReachabilitySource([r] { return r; });
        EXPECT_EQ(Network::InternetReachability(), r);
    }
    Network::SetReachabilitySource({});
    EXPECT_EQ(Network::InternetReachability(), system);
}

}  // namespace
}  // namespace engine
