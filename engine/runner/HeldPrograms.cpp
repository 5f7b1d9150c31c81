#include "engine/runner/HeldPrograms.h"

#include "engine/files/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <map>
#include <mutex>

namespace vondle {

namespace {

struct Held {
    std::mutex lock;
    // By the path as given; kept open until the program ends.
    std::map<QString, UniqueFd> files;
};

Held& held() {
    static Held instance;
    return instance;
}

} // namespace

void HeldPrograms::hold(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        return;
    Held& programs = held();
    const std::scoped_lock locked(programs.lock);
    if (programs.files.count(path) != 0)
        return;
    // A script is left to run by name: its interpreter opens it by the name it is given, and
    // the descriptor behind a /proc/self/fd name is closed by then.
    QFile content(resolved);
    const QByteArray elfMagic("\177ELF");
    if (!content.open(QIODevice::ReadOnly) || content.read(4) != elfMagic)
        return;
    UniqueFd file(::open(QFile::encodeName(resolved).constData(), O_PATH | O_CLOEXEC));
    if (file)
        programs.files.emplace(path, std::move(file));
}

std::optional<std::string> HeldPrograms::executableFor(const QString& path) {
    Held& programs = held();
    const std::scoped_lock locked(programs.lock);
    const auto found = programs.files.find(path);
    if (found == programs.files.end())
        return std::nullopt;
    return "/proc/self/fd/" + std::to_string(found->second.get());
}

} // namespace vondle
