// Dropping stale input from a controller that never stops sending: how far past its deadline the
// TCP client's drain holds the caller (a peer on the loopback interface sends without pause).
// Counters: `overrun_ms`, the mean time past the deadline (target: under 10 ms; the drain gives
// a flooding peer a few milliseconds of grace), and `dropped_kB` a drain.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/tcp_client.h"

namespace {

using namespace vellisk;

void DrainWhileThePeerFloods(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        state.SkipWithError("no loopback listener");
        if (listener >= 0) ::close(listener);
        return;
    }
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const char junk[256] = {};
        while (!stop && fd >= 0)
            if (::send(fd, junk, sizeof junk, MSG_NOSIGNAL) < 0) break;
        if (fd >= 0) ::close(fd);
    });
    TcpClient c;
    if (c.Connect("127.0.0.1", ntohs(a.sin_port), 1000) != 0) {
        state.SkipWithError("no connection");
    } else {
        const auto deadline = std::chrono::milliseconds(state.range(0));
        double overrunMs = 0, droppedKb = 0;
        for (auto _ : state) {
            TcpClient::Io io;
            const auto until = TcpClient::Clock::now() + deadline;
            droppedKb += static_cast<double>(c.Drain(until, io)) / 1024.0;
            overrunMs += std::chrono::duration<double, std::milli>(TcpClient::Clock::now() - until).count();
        }
        const auto runs = static_cast<double>(state.iterations());
        state.counters["overrun_ms"] = overrunMs / runs;
        state.counters["dropped_kB"] = droppedKb / runs;
    }
    stop = true;
    c.Close();
    peer.join();
    ::close(listener);
}
BENCHMARK(DrainWhileThePeerFloods)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
