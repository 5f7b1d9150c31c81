#pragma once

#include <QString>

#include <optional>
#include <string>

namespace vondle {

// The programs the engine starts, opened once as the program starts and run from then on
// through the open file rather than by name. A package upgraded or removed while the program
// runs takes the names away, or puts new files under them; the running program keeps running
// the files it started with until it ends. Safe to use from any thread.
class HeldPrograms {
public:
    // Opens the program at `path` to be run later; nothing when it cannot be opened, is a
    // script rather than a binary, or this system has no /proc to run an open file through.
    static void hold(const QString& path);
    // What to execute for the program at `path`: the held file, as a /proc/self/fd path; none
    // when it was not held.
    static std::optional<std::string> executableFor(const QString& path);
};

} // namespace vondle
