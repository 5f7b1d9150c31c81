#pragma once

#include <QStringList>

namespace vondle {

class CliSession;

// vondle-cli test: asks the compressor to verify each archive in turn; the first failure ends
// the run, as in the window.
class TestCommand {
public:
    static int run(CliSession& session, const QStringList& arguments);
};

} // namespace vondle
