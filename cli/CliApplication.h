#pragma once

#include <QString>
#include <QStringList>

namespace vondle {

// vondle-cli: the engine from a terminal. Exit codes: 0 success, 1 refusal or failure, 2 bad
// usage, 130 interrupted.
class CliApplication {
public:
    enum ExitCode { Success = 0, Failure = 1, Usage = 2, Interrupted = 130 };

    int run(const QStringList& arguments);

private:
    int usage(const QString& problem);
    int printVersion();

    QString m_compressor;
};

} // namespace vondle
