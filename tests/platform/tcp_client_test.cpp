// The TCP client against a loopback peer that never stops sending: dropping stale input ends
// even while bytes keep arriving.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/tcp_client.h"
#include "support/test_support.h"

using namespace vellisk;
using namespace std::chrono_literals;

TEST(TcpClient, DrainKeepsItsDeadlineWhileThePeerFloods) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<bool> sending{true};
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const char junk[256] = {};
        while (!stop && fd >= 0) {
            const ssize_t n = ::send(fd, junk, sizeof junk, MSG_NOSIGNAL);
            if (n < 0) break;
            sent += static_cast<std::uint64_t>(n);
        }
        sending = false;
        if (fd >= 0) ::close(fd);
    });

    // The drain ends while the peer goes on sending: it comes back, with the bytes that were
    // waiting dropped, before the peer has stopped. (A drain that waited for the line to fall
    // quiet would never come back.)
    TcpClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", ntohs(a.sin_port), 1000), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return sent.load() >= 4096; }));
    TcpClient::Io io;
    EXPECT_GT(c.Drain(TcpClient::Clock::now() + 30ms, io), 0u);
    EXPECT_EQ(io, TcpClient::Io::Ok);
    EXPECT_TRUE(sending.load()) << "the peer was still sending";

    // Waiting for a quiet line longer than the limit allows ends TimedOut at the limit, however
    // the peer's sending is spread in time.
    std::size_t dropped = 0;
    EXPECT_EQ(c.DrainUntilQuiet(1000, TcpClient::Clock::now() + 100ms, dropped), TcpClient::Io::TimedOut);
    EXPECT_GT(dropped, 0u) << "what the peer went on sending was dropped";

    stop = true;
    c.Close();
    peer.join();
    ::close(listener);
}
