#pragma once

#include <QStringList>

namespace vondle {

class CliSession;

// vondle-cli extract: unpacks a batch of archives, each into a fresh folder "<name> 已解压"
// beside it or in the --to folder. A failed archive does not stop the batch; an interrupt does.
class ExtractCommand {
public:
    static int run(CliSession& session, const QStringList& arguments);
};

} // namespace vondle
