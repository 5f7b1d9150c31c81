/*
 * Starts a compressor child with fork and execve and keeps a pidfd that tells when it has ended.
 * The child reports a failed setup step by writing its errno into a close-on-exec pipe. A
 * successful exec closes that pipe, so the parent reads end of file and knows the child started. A
 * mutex guards `m_reaped`, and signals go only to a child not yet reaped. `peek` reads the status
 * without reaping; `wait` reaps the child and caches its status.
 */
#include "engine/runner/ChildProcess.h"

#include "engine/runner/Confinement.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vondle {

namespace {

// The close_range flag that marks descriptors close-on-exec instead of closing them at once.
constexpr unsigned closeRangeCloexec = 1U << 2;

// Built before fork so the child never allocates. The pointers stay valid only while `strings`
// lives, and the trailing null ends the list for execve.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// Makes `fd` the child's `target` descriptor, inheritable across exec.
bool moveTo(int fd, int target) noexcept {
    // dup2 onto the same descriptor changes nothing, so the close-on-exec flag would survive. Here
    // it is cleared explicitly; a copy made by dup2 never carries the flag.
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// Runs in the child between fork and exec: async-signal-safe calls only. Returns an errno value
// when a step failed; on success it does not return.
int startChild(const ChildLaunch& launch, char* const* argv, char* const* envp) noexcept {
    // The mask and dispositions are inherited across fork, and execve keeps ignored signals
    // ignored. Each listed signal is therefore reset to its default.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ})
        ::sigaction(sig, &fallback, nullptr);
    // With no group given, setpgid(0, 0) makes the child lead a new group whose id is its own pid.
    if (::setpgid(0, launch.processGroup.value_or(0)) != 0)
        return errno;
    // A compressor never outlives the program that started it, also when that is killed hard.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return errno;
    const int errorOutput = launch.errorOutput >= 0 ? launch.errorOutput : launch.output;
    if (!moveTo(launch.standardInput, STDIN_FILENO) || !moveTo(launch.output, STDOUT_FILENO) ||
        !moveTo(errorOutput, STDERR_FILENO))
        return errno;
    if (launch.workingDirectory && ::chdir(launch.workingDirectory->c_str()) != 0)
        return errno;
    if (launch.fileSizeLimit) {
        const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return errno;
    }
    if (launch.confinement) {
        if (const int error = launch.confinement->applyInChild())
            return error;
    }
    // Descriptors 3 and up are only marked, not closed, so the report pipe stays writable if
    // execve fails and the errno can still reach the parent.
    if (::syscall(SYS_close_range, 3U, ~0U, closeRangeCloexec) != 0)
        return errno;
    ::execve(launch.executable.c_str(), argv, envp);
    return errno;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::launch(const ChildLaunch& launch) {
    const std::vector<char*> argv = pointers(launch.arguments);
    const std::vector<char*> envp = pointers(launch.environment);
    // The pipe is created close-on-exec in both processes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return nullptr;
    UniqueFd reportRead(report[0]);
    UniqueFd reportWrite(report[1]);

    const pid_t pid = ::fork();
    if (pid < 0)
        return nullptr;
    if (pid == 0) {
        // The errno reaches the parent through the pipe, and _exit leaves without running exit
        // handlers copied from the parent.
        int error = startChild(launch, argv.data(), envp.data());
        [[maybe_unused]] ssize_t ignored = ::write(reportWrite.get(), &error, sizeof error);
        ::_exit(127);
    }

    // The child is not reaped before this, so its process id cannot have been recycled.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // The parent must drop its own write end, or the read below would never see end of file after
    // a successful exec.
    reportWrite.reset();
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    // A nonzero read means the child sent an errno or the read failed. A missing pidfd leaves no
    // way to watch the child. Either way it is killed and reaped, so nothing is left behind.
    if (got != 0 || !pidfd) {
        ::kill(pid, SIGKILL);
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(pid, std::move(pidfd), !launch.processGroup.has_value()));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, bool leader)
    : m_pid(pid)
    , m_pidfd(std::move(pidfd))
    , m_leader(leader) {}

ChildProcess::~ChildProcess() {
    // A child is never left behind: whoever drops it unreaped kills and reaps it.
    std::lock_guard guard(m_mutex);
    if (m_reaped)
        return;
    ::kill(target(), SIGKILL);
    int status;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Polling with a zero timeout returns at once; 0 ready descriptors means the pidfd is not yet
// readable, so the child is still running.
bool ChildProcess::isRunning() const {
    pollfd fd{m_pidfd.get(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 0;
}

void ChildProcess::signal(int signalNumber) {
    std::lock_guard guard(m_mutex);
    if (!m_reaped)
        ::kill(target(), signalNumber);
}

// For a child started with 100 MB, asking for 200 MB keeps 100 MB, while asking for 50 MB sets 50
// MB. ESRCH, a process already gone, counts as success.
bool ChildProcess::lowerFileSizeLimit(std::uint64_t bytes) {
    std::lock_guard guard(m_mutex);
    if (m_reaped)
        return true;
    rlimit current{};
    if (::prlimit(m_pid, RLIMIT_FSIZE, nullptr, &current) != 0)
        return errno == ESRCH;
    // Never raised: what the child was started with stays the ceiling.
    const rlim_t wanted = std::min<rlim_t>(bytes, current.rlim_max);
    const rlimit limit{wanted, wanted};
    return ::prlimit(m_pid, RLIMIT_FSIZE, &limit, nullptr) == 0 || errno == ESRCH;
}

namespace {

// For a normal exit `si_status` is the exit code; otherwise it is the signal, so SIGKILL gives 128
// + 9 = 137.
int statusOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

} // namespace

// WNOWAIT leaves the child waitable, so `wait` can still reap it. Called before the child ends,
// waitid blocks until it does, holding the mutex.
int ChildProcess::peek() {
    std::lock_guard guard(m_mutex);
    if (m_reaped)
        return m_status;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    return statusOf(info);
}

// The blocking poll runs outside the mutex, so `signal` and `lowerFileSizeLimit` can still run
// while this waits.
int ChildProcess::wait() {
    pollfd fd{m_pidfd.get(), POLLIN, 0};
    while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
    std::lock_guard guard(m_mutex);
    if (m_reaped)
        return m_status;
    // Whatever the child left running in its group goes with it.
    ::kill(target(), SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    // Same mapping as `statusOf`, taken from a waitpid status.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
}

} // namespace vondle
