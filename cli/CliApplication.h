#pragma once

#include <QString>
#include <QStringList>

namespace vondle {

class CliSession;

// vondle-cli: the engine from a terminal. Global options come before the command:
// --compressor PATH, --version, --help.
class CliApplication {
public:
    int run(const QStringList& arguments);

private:
    int printVersion(CliSession& session);
};

} // namespace vondle
