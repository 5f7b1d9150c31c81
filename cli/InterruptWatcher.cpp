#include "InterruptWatcher.h"

#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vondle {

namespace {

// A closed terminal (SIGHUP) ends the run like Ctrl-C: nobody is left to see its result, and
// dying of the signal would leave the staging folder behind.
sigset_t interruptSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGINT);
    ::sigaddset(&set, SIGTERM);
    ::sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void InterruptWatcher::blockSignals() {
    const sigset_t set = interruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt)) {
    const sigset_t set = interruptSignals();
    m_signals.reset(::signalfd(-1, &set, SFD_CLOEXEC));
    m_stop.reset(::eventfd(0, EFD_CLOEXEC));
    m_thread = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop.get(), &one, sizeof one);
    m_thread.join();
}

void InterruptWatcher::watch() {
    for (;;) {
        pollfd fds[2] = {{m_signals.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        signalfd_siginfo info;
        if (::read(m_signals.get(), &info, sizeof info) != sizeof info)
            continue;
        m_interrupted = true;
        if (m_onInterrupt)
            m_onInterrupt();
    }
}

} // namespace vondle
