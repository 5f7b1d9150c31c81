#pragma once

#include "engine/files/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vondle {

class Confinement;

// What a child is started with. Every fd named here stays owned by the caller.
struct ChildLaunch {
    std::string executable;
    std::vector<std::string> arguments; // argv, including argv[0]
    std::vector<std::string> environment;
    std::optional<std::string> workingDirectory;
    int standardInput = -1;
    int output = -1;      // standard output, and standard error unless errorOutput is given
    int errorOutput = -1; // standard error on its own, when standard output carries data
    // The process group to join, that of a child started before; absent: the child leads a
    // group of its own.
    std::optional<pid_t> processGroup;
    const Confinement* confinement = nullptr;
    std::optional<std::uint64_t> fileSizeLimit; // RLIMIT_FSIZE in bytes
};

// One started child process, leader of its own process group so that a signal reaches whatever
// it started too, or a member of the group of one started before it, so that one signal reaches
// both. Signals are only sent while it is not yet reaped, so a recycled process id is never hit.
class ChildProcess {
public:
    // Starts the child; returns nothing when it could not be started (the child's setup or its
    // exec failed), in which case no process is left behind.
    static std::unique_ptr<ChildProcess> launch(const ChildLaunch& launch);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Also the group's id when the child leads one: what a child that joins the group is given
    // as its ChildLaunch::processGroup.
    pid_t pid() const { return m_pid; }
    // Readable once the child has ended; for poll().
    int exitFd() const { return m_pidfd.get(); }

    bool isRunning() const;
    void signal(int signalNumber);
    // Lowers the largest file the child may write from now on (its RLIMIT_FSIZE, soft and hard);
    // false when the kernel refused it. A child already reaped has nothing left to write.
    bool lowerFileSizeLimit(std::uint64_t bytes);
    // The status of a child that has ended (see exitFd), without reaping it: as long as it is not
    // reaped, the group it leads can still be signalled.
    int peek();
    // Blocks until the child has ended, reaps it and returns its status: the exit status, or 128
    // plus the signal number when a signal ended it.
    int wait();

private:
    ChildProcess(pid_t pid, UniqueFd pidfd, bool leader);

    // Where a signal goes: the whole group when this child leads one, else the child alone.
    pid_t target() const { return m_leader ? -m_pid : m_pid; }

    const pid_t m_pid;
    const UniqueFd m_pidfd;
    const bool m_leader;
    std::mutex m_mutex;
    bool m_reaped = false;
    int m_status = 0;
};

} // namespace vondle
