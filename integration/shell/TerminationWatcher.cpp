/*
 * Delivers SIGTERM, SIGINT and SIGHUP through a signalfd. While blockSignals holds them, they
 * queue on the descriptor instead of acting. A QSocketNotifier wakes the event loop when the
 * descriptor is readable, and readSignal passes each signal number to the callback.
 */
#include "integration/shell/TerminationWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vondle {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGTERM);
    ::sigaddset(&set, SIGINT);
    ::sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TerminationWatcher::blockSignals() {
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationWatcher::unblockSignals() {
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationWatcher::TerminationWatcher(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal)) {
    const sigset_t set = terminationSignals();
    // Unless the signals are blocked, they keep their default action and never reach the
    // descriptor; if signalfd fails, no notifier is made and the watcher stays silent.
    m_signals.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!m_signals)
        return;
    m_notifier = new QSocketNotifier(m_signals.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);
}

TerminationWatcher::~TerminationWatcher() {
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
}

void TerminationWatcher::readSignal() {
    signalfd_siginfo info;
    // The descriptor is non-blocking, so this loop drains every queued signal and stops once a
    // read returns nothing more.
    while (::read(m_signals.get(), &info, sizeof info) == sizeof info) {
        if (m_onSignal)
            m_onSignal(static_cast<int>(info.ssi_signo));
    }
}

} // namespace vondle
