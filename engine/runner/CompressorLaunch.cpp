#include "engine/runner/CompressorLaunch.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/runner/HeldPrograms.h"
#include "engine/runner/LaunchSupport.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

using LaunchSupport::refuseToStart;

// Only what the compressor needs, so that nothing of the caller's reaches it: not a password
// handed over in a variable, nor anything else of the session. It starts no programs (no PATH),
// reads no settings (no HOME) and writes only below its output folder (no TMPDIR).
std::vector<std::string> childEnvironment() {
    // Names and messages always arrive as UTF-8, whatever the session's language.
    std::vector<std::string> result = {"LC_ALL=C.UTF-8"};
    // Listed times are local times, so they must be in the user's zone. Without TZ the C library
    // looks at the zone file again for every time it converts: a listing of 100,000 members made
    // 200,000 stat calls, more than half its run. Naming the default zone file keeps the same
    // zone and lets the library keep what it read.
    const char* zone = std::getenv("TZ");
    result.emplace_back(zone ? std::string("TZ=") + zone : std::string("TZ=:/etc/localtime"));
    return result;
}

// Standard input for the child: the password and a newline in a pipe that is already closed at
// the far end (an open pipe would keep the compressor waiting at its prompt), or the null device.
UniqueFd standardInputFor(const QString& password) {
    if (password.isEmpty()) {
        UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!null)
            refuseToStart();
        return null;
    }
    LaunchSupport::Pipe pipe = LaunchSupport::makePipe();
    const QByteArray line = password.toUtf8() + '\n';
    ::fcntl(pipe.writeEnd.get(), F_SETFL, O_NONBLOCK);
    if (::write(pipe.writeEnd.get(), line.constData(), static_cast<std::size_t>(line.size())) !=
        line.size())
        refuseToStart();
    return std::move(pipe.readEnd);
}

std::string resolvedExecutable(const QString& executable) {
    if (std::optional<std::string> held = HeldPrograms::executableFor(executable))
        return *std::move(held);
    const QString resolved = QFileInfo(executable).canonicalFilePath();
    if (resolved.isEmpty())
        refuseToStart();
    return QFile::encodeName(resolved).toStdString();
}

} // namespace

CompressorLaunch::CompressorLaunch(const QString& executable, const CompressorCommand& command)
    : m_confinement(Confinement::prepare(command.writableRoot))
    , m_input(command.standardInput < 0 ? standardInputFor(command.password) : UniqueFd()) {
    Q_ASSERT(command.standardInput < 0 || command.password.isEmpty());
    m_child.executable = resolvedExecutable(executable);
    m_child.arguments.push_back(QFile::encodeName(executable).toStdString());
    for (const QString& argument : command.arguments)
        m_child.arguments.push_back(QFile::encodeName(argument).toStdString());
    m_child.environment = childEnvironment();
    if (command.currentDirectory)
        m_child.workingDirectory = QFile::encodeName(*command.currentDirectory).toStdString();
    if (command.fileSizeLimit)
        m_child.fileSizeLimit =
            static_cast<std::uint64_t>(std::max<qint64>(0, *command.fileSizeLimit));
    m_child.confinement = &m_confinement;
    m_child.standardInput = m_input ? m_input.get() : command.standardInput;
}

QStringList CompressorLaunch::secretsOf(const CompressorCommand& command) {
    QStringList secrets;
    for (const QString& argument : command.arguments) {
        if (argument.startsWith(QStringLiteral("-p")))
            secrets << argument.mid(2);
    }
    if (!command.password.isEmpty())
        secrets << command.password;
    return secrets;
}

} // namespace vondle
