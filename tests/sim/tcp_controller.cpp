/*
 * Serves the simulated newer controller over loopback TCP on one background thread: Run polls a
 * self-pipe, the listening sockets and the single command connection, ServeCommand frames incoming
 * bytes into requests with the FrameLength hook, and ServeRequest logs each request, applies the
 * fault switches and echoes it or answers "SX" with the status record. Test threads reach the
 * server thread through the pipe, where Wake waits for acks_, and through stateMutex_, which
 * guards the faults, the request log and the queue of delayed commands. Every hook call holds
 * modelMutex_. Once the thread runs, only it touches the connection, pending_ and the listening
 * descriptors until the destructor has joined it.
 */
#include "sim/tcp_controller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vellisk::sim {

namespace {

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A job command starts with a lower-case ASCII letter; an empty one is none.
bool IsJobCommand(std::string_view c) { return !c.empty() && c[0] >= 'a' && c[0] <= 'z'; }

// Retries on EINTR; any other error or a zero send gives up silently with the rest unsent, and
// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void SendAllBlocking(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

namespace {

// How the newer controller frames what arrives on its command port. After "SBD" the pixel
// packets it announced, whatever their bytes: 15 bytes each, and the last one (shorter; the burn
// waits for its echo, so nothing comes behind it) as it came. Otherwise the status request "SX",
// the packets that begin with "S" (their own lengths; the padded ones 16 bytes), the job packets
// "s" (16 bytes), the other letters by the command-length table; a byte that starts no command
// as it came. 0: the rest is still to come.
std::size_t EthernetFrameLength(const ControllerModel& model, std::string_view p) {
    // While pixel packets are due, every byte is packet data whatever its value: all but the last
    // packet wait for kPixelPacketBytes, and the last is taken as far as it has come.
    if (model.TakesPixelPacket(p)) {
        constexpr std::size_t whole = ControllerModel::kPixelPacketBytes;
        if (model.pixelPacketsDue > 1) return p.size() >= whole ? whole : 0;
        return std::min(p.size(), whole);
    }
    // p is never empty here: ServeCommand calls this only with bytes pending.
    const auto b = static_cast<unsigned char>(p[0]);
    if (b == 's') return 16;
    if (b == 'S') {
        // 0 asks for more bytes before the command can be told apart.
        if (p.size() < 2) return 0;
        // "SX" and an "S" followed by a zero byte both take 2 bytes.
        if (p[1] == 'X' || p[1] == '\0') return 2;
        if (p[1] == 'A') return 6;
        if (p.size() < 3) return 0;
        const std::string_view head = p.substr(0, 3);
        if (head == "SBD" || head == "SIP") return 7;
        if (head == "SBB" || head == "SBE" || head == "SBS") return 3;
        // "SLC" goes out bare from the burn and padded from the spindle switch.
        if (head == "SLC" && (p.size() == 3 || p[3] != '\0')) return 3;
        // Any other "S" command is a 16-byte padded packet, including a padded "SLC".
        return 16;
    }
    const bool letter = (b >= '@' && b <= 'Z') || (b >= '`' && b <= 'z');
    // A first byte outside the letter ranges starts no command, so the whole pending buffer
    // becomes one request.
    if (!letter) return p.size();
    return model.CommandLength(p, LinkKind::Ethernet);
}

}  // namespace

TcpController::Hooks ModelHooks(ControllerModel& model) {
    TcpController::Hooks h;
    // Each hook captures the model by reference, so the model must outlive the server.
    h.FrameLength = [&model](std::string_view p) { return EthernetFrameLength(model, p); };
    h.Command = [&model](std::string_view c) { model.Receive(c, LinkKind::Ethernet); };
    h.StatusRecord = [&model] {
        const std::vector<std::uint8_t> r = model.StatusRecord();
        return std::string(r.begin(), r.end());
    };
    h.Identity = [&model] { return model.IdentityReply(); };
    h.JobOnItsWay = [&model](int change) {
        // jobOnItsWay is unsigned; the change is applied through a signed type so that -1
        // decrements it.
        model.jobOnItsWay = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(model.jobOnItsWay) + change);
    };
    return h;
}

TcpController::TcpController(Hooks hooks) : TcpController(std::move(hooks), 0, 0) {}

TcpController::TcpController(Hooks hooks, std::uint16_t commandPort, std::uint16_t identityPort)
    : hooks_(std::move(hooks)) {
    // Both pipe ends are non-blocking, so the drain loop in Run stops when the pipe is empty.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    cmdListen_ = Listen(commandPort);
    idListen_ = Listen(identityPort);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(cmdListen_, reinterpret_cast<sockaddr*>(&a), &len);
    // With port 0 the kernel picks the port; reading it back lets CommandPort report it and lets
    // the listeners be reopened on the same port.
    cmdPort_ = ntohs(a.sin_port);
    len = sizeof a;
    ::getsockname(idListen_, reinterpret_cast<sockaddr*>(&a), &len);
    idPort_ = ntohs(a.sin_port);
    // The thread starts last, after every descriptor it polls exists.
    thread_ = std::thread([this] { Run(); });
}

TcpController::~TcpController() {
    // stop_ is set before the wake so the loop exits once the pipe byte breaks its poll, and
    // descriptors are closed only after the join, while the thread no longer uses them.
    stop_ = true;
    Wake('q');
    if (thread_.joinable()) thread_.join();
    for (int fd : {cmdListen_, idListen_, cmdConn_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

int TcpController::Listen(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen on the loopback interface failed");
    }
    return fd;
}

TcpFaults TcpController::Faults() const {
    std::lock_guard lock(stateMutex_);
    return faults_;
}

void TcpController::SetFaults(const TcpFaults& f) {
    std::lock_guard lock(stateMutex_);
    faults_ = f;
    // Resetting the counter makes FaultCommand count from the first request after this call.
    commandsSinceFaults_ = 0;
}

std::vector<std::string> TcpController::Requests() const {
    std::lock_guard lock(stateMutex_);
    return requests_;
}

std::size_t TcpController::RequestCount() const {
    std::lock_guard lock(stateMutex_);
    return requests_.size();
}

// Hands a request to the server thread and waits until it was carried out.
void TcpController::Wake(char what) {
    // Reading acks_ before writing means any later increase marks the request done; calling this
    // on the server thread would wait forever for its own ack.
    const int before = acks_.load();
    while (::write(wake_[1], &what, 1) < 0 && errno == EINTR) {}
    // The destructor joins the thread instead of waiting for an ack.
    if (what == 'q') return;
    while (acks_.load() == before) SleepMs(1);
}

void TcpController::DropConnection() { Wake('d'); }
void TcpController::RefuseConnections(bool refuse) { Wake(refuse ? 'r' : 'a'); }
void TcpController::RefuseIdentity(bool refuse) { Wake(refuse ? 'i' : 'j'); }

void TcpController::Run() {
    while (!stop_) {
        pollfd p[4];
        int n = 0;
        p[n++] = {wake_[0], POLLIN, 0};
        // The wake pipe always takes slot 0; each i* index records the slot of a descriptor that
        // is open, or -1.
        const int iCmdListen = cmdListen_ >= 0 ? n : -1;
        if (cmdListen_ >= 0) p[n++] = {cmdListen_, POLLIN, 0};
        const int iIdListen = idListen_ >= 0 ? n : -1;
        if (idListen_ >= 0) p[n++] = {idListen_, POLLIN, 0};
        const int iConn = cmdConn_ >= 0 ? n : -1;
        if (cmdConn_ >= 0) p[n++] = {cmdConn_, POLLIN, 0};
        // Delayed commands whose time has come are taken before every poll, and the timeout is cut
        // to the wait for the next one: with nothing pending and 37 ms left, the poll waits 37 ms
        // instead of 200.
        const int due = TakeDueCommands();
        // While bytes wait for the rest of a command, the loop wakes every 5 ms to check
        // FrameWaitMs.
        int timeout = pending_.empty() ? 200 : 5;
        if (due >= 0) timeout = std::min(timeout, due);
        const int r = ::poll(p, static_cast<nfds_t>(n), timeout);
        if (r < 0 && errno == EINTR) continue;
        // A command whose rest does not come is taken as it came.
        if (!pending_.empty() && cmdConn_ >= 0 &&
            std::chrono::steady_clock::now() - lastArrival_ >= std::chrono::milliseconds(Faults().FrameWaitMs)) {
            const std::string req = std::move(pending_);
            // The clear is needed because a moved-from string is left in an unspecified state.
            pending_.clear();
            ServeRequest(req);
        }
        if (r <= 0) continue;

        // Each pipe byte is one request, handled and acknowledged in order until the pipe is
        // empty.
        if (p[0].revents & POLLIN) {
            char c;
            while (::read(wake_[0], &c, 1) == 1) {
                switch (c) {
                    case 'd': CloseCommandConnection(); break;
                    case 'r':
                        if (cmdListen_ >= 0) {
                            ::close(cmdListen_);
                            cmdListen_ = -1;
                        }
                        break;
                    case 'a':
                        if (cmdListen_ < 0) cmdListen_ = Listen(cmdPort_);
                        break;
                    case 'i':
                        if (idListen_ >= 0) {
                            ::close(idListen_);
                            idListen_ = -1;
                        }
                        break;
                    case 'j':
                        if (idListen_ < 0) idListen_ = Listen(idPort_);
                        break;
                    default: break;
                }
                ++acks_;
            }
            continue;  // the descriptors may have changed
        }
        // The connection is served before accept, so bytes already waiting on the old connection
        // are taken before a new one replaces it; a hang-up or error makes recv fail and close it.
        if (iConn >= 0 && (p[iConn].revents & (POLLIN | POLLHUP | POLLERR))) ServeCommand();
        if (iCmdListen >= 0 && (p[iCmdListen].revents & POLLIN)) {
            const int fd = ::accept4(cmdListen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                CloseCommandConnection();  // a new connection replaces the old one
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                cmdConn_ = fd;
                ++cmdAccepted_;
            }
        }
        // The identity port is served inline, so a slow identity client can hold this thread for
        // up to a second.
        if (iIdListen >= 0 && (p[iIdListen].revents & POLLIN)) ServeIdentity();
    }
}

void TcpController::SendReply(const std::string& reply, const TcpFaults& f) {
    // The delay runs on the server thread, so the whole command port stalls meanwhile.
    SleepMs(f.ReplyDelayMs);
    if (f.SplitEcho && reply.size() >= 2) {
        // A 5-byte reply goes out as 2 bytes, then 3 after the gap.
        const std::size_t half = reply.size() / 2;
        SendAllBlocking(cmdConn_, std::string_view(reply).substr(0, half));
        SleepMs(f.SplitGapMs);
        SendAllBlocking(cmdConn_, std::string_view(reply).substr(half));
    } else {
        SendAllBlocking(cmdConn_, reply);
    }
    ++repliesSent_;
}

std::size_t TcpController::OnTheirWay() const {
    std::lock_guard lock(stateMutex_);
    return onTheirWay_.size();
}

// The queue lock is held only while the front entry is removed, and the hook runs under
// modelMutex_ alone. Due times never decrease along the queue, since ServeRequest appends no
// earlier than the last entry, so checking the front is enough; a wait is at least 1 ms so the
// poll never spins.
int TcpController::TakeDueCommands() {
    for (;;) {
        std::string command;
        {
            std::lock_guard lock(stateMutex_);
            if (onTheirWay_.empty()) return -1;
            const auto now = std::chrono::steady_clock::now();
            const auto due = onTheirWay_.front().due;
            if (due > now) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                return static_cast<int>(std::max<std::int64_t>(left, 1));
            }
            command = std::move(onTheirWay_.front().command);
            onTheirWay_.pop_front();
        }
        std::lock_guard lock(modelMutex_);
        // The model's count of job commands on their way drops just before the model receives the
        // command.
        if (hooks_.JobOnItsWay && IsJobCommand(command)) hooks_.JobOnItsWay(-1);
        if (hooks_.Command) hooks_.Command(command);
    }
}

void TcpController::CloseCommandConnection() {
    if (cmdConn_ >= 0) ::close(cmdConn_);
    cmdConn_ = -1;
    // Bytes of an unfinished command go with the connection; queued delayed commands stay and are
    // still taken.
    pending_.clear();
}

void TcpController::ServeCommand() {
    char buf[4096];
    const ssize_t n = ::recv(cmdConn_, buf, sizeof buf, 0);
    // 0 means the peer closed; any error other than EINTR closes the connection too.
    if (n <= 0) {
        if (n < 0 && errno == EINTR) return;
        CloseCommandConnection();
        return;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
    // Each segment resets the time, so FrameWaitMs counts from the last bytes received.
    lastArrival_ = std::chrono::steady_clock::now();
    while (!pending_.empty() && cmdConn_ >= 0) {
        std::size_t len = pending_.size();
        if (hooks_.FrameLength) {
            std::lock_guard lock(modelMutex_);
            // Without FrameLength the whole buffer is one request.
            len = hooks_.FrameLength(pending_);
        }
        // A length beyond the buffer is treated like 0: wait for more bytes, or for Run to take
        // the bytes once FrameWaitMs has passed.
        if (len == 0 || len > pending_.size()) return;  // the rest is still to come
        const std::string req = pending_.substr(0, len);
        pending_.erase(0, len);
        ServeRequest(req);
    }
}

void TcpController::ServeRequest(const std::string& req) {
    TcpFaults f;
    {
        std::lock_guard lock(stateMutex_);
        requests_.push_back(req);
        f = faults_;
        if (f.FaultCommand > 0) {
            // a single faulty echo: everything else is answered in time
            const bool hit = req != "SX" && ++commandsSinceFaults_ == f.FaultCommand;
            if (!hit) {
                f.NoEcho = f.ShortEcho = f.ChangedEcho = false;
                f.ReplyDelayMs = 0;
            }
        }
    }
    // Status is answered at once from what the model has taken, even while delayed commands are
    // still queued.
    if (req == "SX") {
        ++statusServed_;
        if (f.NoStatusReply) return;
        std::string rec;
        {
            std::lock_guard lock(modelMutex_);
            if (hooks_.StatusRecord) rec = hooks_.StatusRecord();
        }
        // A negative StatusLength sends the record whole.
        if (f.StatusLength >= 0 && rec.size() > static_cast<std::size_t>(f.StatusLength))
            rec.resize(static_cast<std::size_t>(f.StatusLength));
        SendReply(rec, f);
        return;
    }
    const bool jobCommand = IsJobCommand(req);
    bool later = false;
    if (f.TakeDelayMs > 0) {
        // A job command is taken later, after those before it, and so is any command behind
        // one; the echo goes now.
        std::lock_guard lock(stateMutex_);
        const auto now = std::chrono::steady_clock::now();
        // With TakeDelayMs 30, job "a" at t=0 is due at 30, job "b" at t=10 at 60, and a non-job
        // "A" at t=20 at 60, behind "b"; once the queue is empty, a non-job command is taken at
        // once.
        const auto after = onTheirWay_.empty() ? now : std::max(now, onTheirWay_.back().due);
        if (jobCommand)
            onTheirWay_.push_back({req, after + std::chrono::milliseconds(f.TakeDelayMs)});
        else if (!onTheirWay_.empty())
            onTheirWay_.push_back({req, after});
        later = !onTheirWay_.empty();
    }
    // Only queued job commands raise the model's count; non-job commands queued behind them do
    // not.
    if (later && jobCommand && hooks_.JobOnItsWay) {
        std::lock_guard lock(modelMutex_);
        hooks_.JobOnItsWay(+1);
    }
    if (!later) {
        std::lock_guard lock(modelMutex_);
        if (hooks_.Command) hooks_.Command(req);
    }
    if (f.NoEcho) return;
    std::string echo = req;
    // "s..." is echoed as "S..."; ShortEcho then drops the last byte, and ChangedEcho alters the
    // new last byte.
    if (echo[0] >= 'a' && echo[0] <= 'z') echo[0] = static_cast<char>(echo[0] - 'a' + 'A');
    if (f.ShortEcho && !echo.empty()) echo.pop_back();
    if (f.ChangedEcho && !echo.empty()) echo.back() = static_cast<char>(echo.back() ^ 0x5A);
    SendReply(echo, f);
}

// Each call serves one identity connection: it reads for up to a second until at least 4 bytes
// have come, replies only to a request that starts with "HTTP", and always closes.
void TcpController::ServeIdentity() {
    const int fd = ::accept4(idListen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string req;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (req.size() < 4 && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // A quiet 50 ms poll loops back to recheck the deadline.
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
    }
    if (req.rfind("HTTP", 0) == 0) {
        const TcpFaults f = Faults();
        std::string reply;
        {
            std::lock_guard lock(modelMutex_);
            if (hooks_.Identity) reply = hooks_.Identity();
        }
        if (f.IdentityNoMarker) {
            // The first occurrence of the marker is replaced by a look-alike of the same length,
            // so the reply's size is unchanged.
            const auto p = reply.find("DRANHOLT");
            if (p != std::string::npos) reply.replace(p, 8, "DRANH0LT");
        }
        if (f.IdentityLength >= 0 && reply.size() > static_cast<std::size_t>(f.IdentityLength))
            reply.resize(static_cast<std::size_t>(f.IdentityLength));
        ++idServed_;  // counted before the reply, so the host never sees the reply first
        SendAllBlocking(fd, reply);
    }
    ::close(fd);
}

}  // namespace vellisk::sim
