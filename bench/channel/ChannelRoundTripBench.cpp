// Times what a second `vondle …` costs when an instance already runs: a fresh process that
// finds the channel, hands over its request, gets the answer and exits. This program serves a
// channel in a private runtime folder and starts the client again and again against it.
//
//   vondle-channel-bench [--runs N] [--client PROGRAM ARG...]
//
// Without --client the client is this program itself in its forwarding mode, which does what
// a forwarding launch does and nothing more (no application object). With --client, any
// program is timed instead, e.g. `--client build/bin/vondle --extract /tmp/a.zip`; it runs with
// XDG_RUNTIME_DIR pointing at the served folder, so its channel reaches this server.
//
// Prints the median, 95th percentile and extremes of the full round trip (spawn to exit), and
// for comparison the same exchange from a thread of this process (no exec).

#include "integration/channel/ChannelClient.h"
#include "integration/channel/ChannelLocation.h"
#include "integration/channel/InstanceChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace vondle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClientTimeoutMs = 5000;
constexpr int kWarmUpRuns = 3;

const FinderRequest kRequest{FinderRequest::Kind::Extract, {QStringLiteral("/tmp/a.zip")}};

// The forwarding side: 0 when taken, 1 when refused, 3 when nobody answered.
int forwardOnce() {
    const std::optional<ChannelLocation> location = ChannelLocation::locate();
    if (!location)
        return 3;
    const std::optional<ChannelAnswer> answer =
        ChannelClient::send(*location, kRequest, kClientTimeoutMs);
    if (!answer)
        return 3;
    return answer->taken ? 0 : 1;
}

// Wall-clock milliseconds from spawn to reaped exit; negative when the client failed.
double timeOneProcess(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timeInProcess(const ChannelLocation& location) {
    const Clock::time_point start = Clock::now();
    const std::optional<ChannelAnswer> answer =
        ChannelClient::send(location, kRequest, kClientTimeoutMs);
    if (!answer || !answer->taken)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double fraction) {
        const auto index = size_t(std::ceil(fraction * double(times.size()))) - 1;
        return times[std::min(index, times.size() - 1)];
    };
    std::printf("%-34s median %7.2f ms  p95 %7.2f ms  min %7.2f ms  max %7.2f ms  (%zu runs)\n",
                what, at(0.5), at(0.95), times.front(), times.back(), times.size());
}

struct Options {
    int runs = 50;
    std::vector<std::string> client;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--client" && i + 1 < argc) {
            options.client.assign(argv + i + 1, argv + argc);
            break;
        } else {
            return std::nullopt;
        }
    }
    if (options.client.empty())
        options.client = {argv[0], "--forward-once"};
    return options;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--forward-once")
        return forwardOnce();
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: vondle-channel-bench [--runs N] [--client PROGRAM ARG...]\n");
        return 2;
    }

    QCoreApplication application(argc, argv);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString note;
    const std::optional<ChannelLocation> location = ChannelLocation::locate(&note);
    if (!location) {
        std::fprintf(stderr, "no channel location: %s\n", qPrintable(note));
        return 1;
    }
    int handled = 0;
    const std::unique_ptr<InstanceChannel> channel =
        InstanceChannel::claim(*location, {[](const FinderRequest&) {
                                               return ChannelAnswer{true, {}};
                                           },
                                           [&handled](const FinderRequest&) {
                                               ++handled;
                                           }});
    if (!channel) {
        std::fprintf(stderr, "cannot serve %s\n", qPrintable(location->folder()));
        return 1;
    }

    std::vector<double> processTimes;
    std::vector<double> threadTimes;
    std::atomic<bool> failed = false;
    std::thread clients([&] {
        for (int i = 0; i < kWarmUpRuns + options->runs && !failed; ++i) {
            const double process = timeOneProcess(options->client);
            const double thread = timeInProcess(*location);
            failed = process < 0 || thread < 0;
            if (i >= kWarmUpRuns) {
                processTimes.push_back(process);
                threadTimes.push_back(thread);
            }
        }
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    clients.join();
    if (failed) {
        std::fprintf(stderr, "a client was not answered (or exited non-zero)\n");
        return 1;
    }
    std::string command;
    for (const std::string& part : options->client)
        command += (command.empty() ? "" : " ") + part;
    std::printf("client: %s\n", command.c_str());
    report("fresh process (spawn to exit)", processTimes);
    report("same process (connect to answer)", threadTimes);
    std::printf("requests handled: %d\n", handled);
    return 0;
}
