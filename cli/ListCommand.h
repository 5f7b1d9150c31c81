#pragma once

#include <QStringList>

namespace vondle {

class CliSession;

// vondle-cli list: an archive's members, one per line or as JSON, after every listing rule.
class ListCommand {
public:
    static int run(CliSession& session, const QStringList& arguments);
};

} // namespace vondle
