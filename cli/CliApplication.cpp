#include "CliApplication.h"

#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/ResourceFolder.h"

#include <QTextStream>

#include <cstdio>

namespace vondle {

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

const char* const usageText = "用法: vondle-cli [--compressor PATH] --version\n"
                              "      vondle-cli [--compressor PATH] COMMAND ...\n";

} // namespace

int CliApplication::run(const QStringList& arguments) {
    m_compressor = ResourceFolder::bundledCompressor();
    QStringList rest = arguments.mid(1);
    while (!rest.isEmpty()) {
        const QString option = rest.takeFirst();
        if (option == QStringLiteral("--compressor")) {
            if (rest.isEmpty())
                return usage(QStringLiteral("--compressor 需要一个路径"));
            m_compressor = rest.takeFirst();
        } else if (option == QStringLiteral("--version")) {
            return printVersion();
        } else if (option == QStringLiteral("--help") || option == QStringLiteral("-h")) {
            out() << QString::fromUtf8(usageText);
            return Success;
        } else {
            return usage(QStringLiteral("未知的命令或选项：") + option);
        }
    }
    return usage(QString());
}

int CliApplication::usage(const QString& problem) {
    if (!problem.isEmpty())
        err() << problem << '\n';
    err() << QString::fromUtf8(usageText);
    err().flush();
    return Usage;
}

int CliApplication::printVersion() {
    out() << QStringLiteral("vondle-cli ") << QStringLiteral(VONDLE_VERSION) << '\n';
    try {
        ArchiveEngine engine(m_compressor);
        out() << engine.compressorVersion() << '\n';
        out().flush();
        return Success;
    } catch (const EngineError& error) {
        out().flush();
        err() << error.errorDescription() << '\n';
        return Failure;
    }
}

} // namespace vondle
