#include "engine/files/StaleStages.h"

#include "engine/files/StageFolder.h"
#include "engine/files/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vondle::StaleStages {

namespace {

bool isUuidText(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// A staging folder judged abandoned, with its lock when it has one: held until the folder is
// gone, so that no other sweeper takes it meanwhile.
struct Abandoned {
    QByteArray name;
    UniqueFd lock;
};

struct Judge {
    uid_t user;
    std::time_t now;
    std::chrono::seconds grace;

    // The folder `name` in `parent` when it is a staging folder of this user that no live run
    // owns.
    std::optional<Abandoned> examine(int parent, const char* name) const {
        const UniqueFd stage(
            ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (!stage || ::fstat(stage.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != user)
            return std::nullopt;
        UniqueFd lock(::openat(stage.get(), StageFolder::ownerFileName,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!lock) {
            if (errno != ENOENT || now - status.st_mtime < grace.count())
                return std::nullopt;
            return Abandoned{QByteArray(name), UniqueFd()};
        }
        struct stat lockStatus;
        if (::fstat(lock.get(), &lockStatus) != 0 || !S_ISREG(lockStatus.st_mode))
            return std::nullopt;
        // Fails while the owner lives, and where the file system cannot lock at all.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            return std::nullopt;
        return Abandoned{QByteArray(name), std::move(lock)};
    }
};

} // namespace

bool isStageName(std::string_view name) {
    const std::string_view prefix(StageFolder::namePrefix);
    return name.starts_with(prefix) && isUuidText(name.substr(prefix.size()));
}

int sweep(const QString& folder, std::chrono::seconds grace) {
    const QByteArray local = QFile::encodeName(folder);
    DIR* dir = ::opendir(local.constData());
    if (!dir)
        return 0;
    const Judge judge{::geteuid(), std::time(nullptr), grace};
    std::vector<Abandoned> abandoned;
    while (const dirent* entry = ::readdir(dir)) {
        // The names are all the scan looks at: nothing else in a large folder costs a call.
        if (entry->d_name[0] != '.' || !isStageName(entry->d_name))
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        if (std::optional<Abandoned> stage = judge.examine(::dirfd(dir), entry->d_name))
            abandoned.push_back(std::move(*stage));
    }
    ::closedir(dir);
    for (const Abandoned& stage : abandoned)
        removeStage(QFile::decodeName(local + '/' + stage.name));
    return static_cast<int>(abandoned.size());
}

} // namespace vondle::StaleStages
