#pragma once

#include <QStringList>

namespace vondle {

class CliSession;

// vondle-cli compress: packs files and folders into one new archive.
class CompressCommand {
public:
    static int run(CliSession& session, const QStringList& arguments);
};

} // namespace vondle
