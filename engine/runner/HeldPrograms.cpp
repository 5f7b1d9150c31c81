#include "engine/runner/HeldPrograms.h"

#include "engine/files/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <mutex>

namespace vondle {

namespace {

struct Held {
    std::mutex lock;
    // By the path as given and as resolved; kept open until the program ends.
    QHash<QString, std::shared_ptr<UniqueFd>> files;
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
    if (programs.files.contains(path))
        return;
    // A script is left to run by name: its interpreter opens it by the name it is given, and
    // the descriptor behind a /proc/self/fd name is closed by then.
    QFile content(resolved);
    if (!content.open(QIODevice::ReadOnly) || content.read(4) != QByteArrayLiteral("\x7f"
                                                                                   "ELF"))
        return;
    auto file = std::make_shared<UniqueFd>(
        ::open(QFile::encodeName(resolved).constData(), O_PATH | O_CLOEXEC));
    if (!file->isValid())
        return;
    programs.files.insert(path, file);
    programs.files.insert(resolved, file);
}

std::optional<std::string> HeldPrograms::executableFor(const QString& path) {
    Held& programs = held();
    const std::scoped_lock locked(programs.lock);
    const auto found = programs.files.constFind(path);
    if (found == programs.files.constEnd())
        return std::nullopt;
    return "/proc/self/fd/" + std::to_string((*found)->get());
}

} // namespace vondle
