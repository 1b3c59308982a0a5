// The simulated newer controller as a process of its own, so that the program can be tried
// without a machine: it listens on the loopback interface for the command port (commands echoed,
// status record on "SX") and the identity port ("HTTP" answered with the maker, the model and
// the production date), with the chosen model and work area. The job commands it receives can
// be written to a file (the first job only, from its first command to its end packet, without
// the start command), which then equals the program's "out.cnx" for a whole job. A bitmap burn's
// raster lines (the pixel packets each "SBD" announces) make up the burned picture, which can be
// written as a grey image of the laser powers when the simulator ends.
//
//   controller-sim [--port 9999] [--identity-port 8080] [--model PRV] [--area 600x400x100]
//                  [--date 20240115] [--base 50x50] [--job-out FILE] [--burn-out FILE.pgm]
//                  [--buffer N --drain N] [--busy N] [--runs N] [--take-delay MS] [--verbose]
// --busy N: a move and each homing step report busy for N status reads (the program reads the
// status every 10 ms or so while it waits); --runs N: a started or continued job runs for N
// status reads; --take-delay MS: the controller takes each job command MS milliseconds after it
// arrived and after the one before (echoed at once; a command behind job commands waits for
// them), so that a slice of a job is still on its way while the status is answered.
// SIGRTMIN makes the machine report busy for the --busy count of status reads, as if
// it moved of its own accord (to try what the program does with a machine that is still busy).
//
// SIGUSR1 presses the machine's START key and SIGUSR2 its continue key, each reported once on
// the next status read (kill -USR1 <pid>), so that the machine's own keys can be tried.
//
// Port 0 takes a free port; the first line printed names the ports listened on. Put
// 127 / 0 / 0 / 1 into "DADudavu.txt" in the program's folder and start the program with
// VELLISK_COMMAND_PORT and VELLISK_IDENTITY_PORT set to the two ports (scripts/try.sh does it all).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "machine_link/machine_context.h"
#include "model/program_environment.h"
#include "platform/notifier.h"
#include "sim/controller_model.h"
#include "sim/tcp_controller.h"

namespace {

void Usage() {
    std::cerr << "usage: controller-sim [--port N] [--identity-port N] [--model TEXT] [--area XxYxZ]\n"
                 "                      [--date YYYYMMDD] [--base XxY] [--job-out FILE] [--burn-out FILE.pgm]\n"
                 "                      [--buffer N] [--drain N] [--busy N] [--runs N] [--take-delay MS]\n"
                 "                      [--verbose]\n";
}

bool ParseArea(const std::string& s, std::array<std::int32_t, 3>* out) {
    int x = 0, y = 0, z = 0;
    const int n = std::sscanf(s.c_str(), "%dx%dx%d", &x, &y, &z);
    if (n < 2 || x <= 0 || y <= 0) return false;
    *out = {x, y, n == 3 ? z : (*out)[2]};
    return true;
}

// The readable form of a command for the log: letters as they are, other bytes in hex.
std::string Printable(std::string_view c) {
    std::string out;
    for (unsigned char b : c) {
        if (b >= 0x20 && b < 0x7f) {
            out += static_cast<char>(b);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

// The burned picture as a binary PGM: one row per raster line, the first line (the bottom of the
// picture) last, each pixel the laser power byte it was burned with.
bool WriteBurnedPicture(const std::string& path, const std::vector<std::string>& lines) {
    std::size_t width = 0;
    for (const auto& l : lines) width = std::max(width, l.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P5\n" << width << " " << lines.size() << "\n255\n";
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        std::string row = *l;
        row.resize(width, '\0');
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

// A port number, or -1 when the text is not a whole number.
int ParsePort(const std::string& s) {
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    return (!s.empty() && *end == '\0' && n >= 0 && n <= 65535) ? static_cast<int>(n) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellisk::sim;
    int commandPort = 9999, identityPort = 8080;
    std::string jobOut, burnOut;
    bool verbose = false;
    int takeDelayMs = 0;
    double baseXmm = 50, baseYmm = 50;
    auto model = std::make_unique<ControllerModel>();
    model->armController = true;
    model->model = "PRV";
    model->firmwareVersion = "550";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port")
            commandPort = ParsePort(next());
        else if (a == "--identity-port")
            identityPort = ParsePort(next());
        else if (a == "--model")
            model->model = next();
        else if (a == "--date")
            model->productionDate = next();
        else if (a == "--area") {
            if (!ParseArea(next(), &model->workArea)) {
                Usage();
                return 2;
            }
        } else if (a == "--base") {
            if (std::sscanf(next().c_str(), "%lfx%lf", &baseXmm, &baseYmm) != 2) {
                Usage();
                return 2;
            }
        } else if (a == "--job-out")
            jobOut = next();
        else if (a == "--burn-out")
            burnOut = next();
        else if (a == "--buffer")
            model->bufferCapacity = model->bufferSize = std::strtoul(next().c_str(), nullptr, 10);
        else if (a == "--drain")
            model->drainPerStatusRead = std::strtoul(next().c_str(), nullptr, 10);
        else if (a == "--busy")
            model->busyReadsPerMove = static_cast<int>(std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--runs")
            model->runningReadsAfterStart = static_cast<int>(std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--take-delay")
            takeDelayMs = static_cast<int>(std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--verbose")
            verbose = true;
        else {
            Usage();
            return a == "--help" ? 0 : 2;
        }
    }
    if (commandPort < 0 || commandPort > 65535 || identityPort < 0 || identityPort > 65535) {
        Usage();
        return 2;
    }

    // The project zero in motor steps of the model (its steps per 0.01 mm).
    {
        vellisk::ProgramEnvironment env;
        vellisk::MachineContext ctx;
        vellisk::SilentNotifier quiet;
        ctx.PlotState.Model = model->model;
        vellisk::SelectMachineModel(ctx, env, quiet);
        model->baseX = static_cast<std::int32_t>(baseXmm * 100 * ctx.PlotParams.StepsX);
        model->baseY = static_cast<std::int32_t>(baseYmm * 100 * ctx.PlotParams.StepsY);
    }

    std::ofstream job;
    if (!jobOut.empty()) {
        job.open(jobOut, std::ios::binary | std::ios::trunc);
        if (!job) {
            std::cerr << "controller-sim: cannot write " << jobOut << "\n";
            return 1;
        }
    }

    // SIGINT and SIGTERM end the simulator, SIGUSR1 and SIGUSR2 press its keys, SIGRTMIN makes it
    // busy; they are taken by sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    sigaddset(&stopSignals, SIGRTMIN);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ControllerModel& m = *model;
    TcpController::Hooks hooks = ModelHooks(m);
    const auto receive = hooks.Command;
    StreamedJobFollower streamed;  // the first job, as it arrives
    hooks.Command = [&](std::string_view c) {
        const bool pixels = m.TakesPixelPacket(c);
        receive(c);
        // Homing takes as long as a move.
        if (c == "B7" || c == "B4" || c == "B1") m.busyReads = m.busyReadsPerMove;
        if (verbose) std::cout << (pixels ? "pixels " : "") << Printable(c) << "\n" << std::flush;
        if (job.is_open() && !pixels && streamed.Take(c)) {
            job.write(c.data(), static_cast<std::streamsize>(c.size()));
            job.flush();
        }
    };
    std::unique_ptr<TcpController> server;
    try {
        server = std::make_unique<TcpController>(hooks, static_cast<std::uint16_t>(commandPort),
                                                 static_cast<std::uint16_t>(identityPort));
    } catch (const std::exception& e) {
        std::cerr << "controller-sim: " << e.what() << " (ports " << commandPort << ", " << identityPort << ")\n";
        return 1;
    }
    if (takeDelayMs > 0) {
        TcpFaults f = server->Faults();
        f.TakeDelayMs = takeDelayMs;
        server->SetFaults(f);
    }
    std::cout << "controller-sim: model " << m.model << ", work area " << m.workArea[0] << "x" << m.workArea[1] << "x"
              << m.workArea[2] << " mm; command port " << server->CommandPort() << ", identity port "
              << server->IdentityPort() << " on 127.0.0.1" << std::endl;
    int sig = 0;
    while (sigwait(&stopSignals, &sig) == 0 && (sig == SIGUSR1 || sig == SIGUSR2 || sig == SIGRTMIN)) {
        auto lock = server->Lock();
        if (sig == SIGRTMIN) {
            m.busyReads = m.busyReadsPerMove;
            std::cout << "controller-sim: busy for " << m.busyReads << " status reads" << std::endl;
            continue;
        }
        m.pressKeysOnce |= sig == SIGUSR1 ? kKeyStart : kKeyContinue;
        std::cout << "controller-sim: " << (sig == SIGUSR1 ? "START" : "continue") << " key pressed" << std::endl;
    }
    {
        auto lock = server->Lock();
        std::cout << "controller-sim: " << m.log.size() << " commands, " << m.job.size() << " job commands, "
                  << m.burnLines.size() << " burned lines" << std::endl;
        if (!burnOut.empty() && !WriteBurnedPicture(burnOut, m.burnLines))
            std::cerr << "controller-sim: cannot write " << burnOut << "\n";
    }
    server.reset();
    return 0;
}
