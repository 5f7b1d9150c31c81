#include "engine/files/StageFolder.h"

#include "engine/EngineError.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/StaleStages.h"
#include "engine/files/TreeWalker.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace vondle {

namespace {

// The lock file is made under this name, which no sweeper looks at, and renamed into place only
// once it is locked: a sweeper never finds an unlocked lock file in a live folder. A folder without
// a lock file is only ever removed after a grace period.
constexpr const char* pendingOwnerName = ".owner-pending";

UniqueFd takeOwnership(int folder) {
    UniqueFd owner(::openat(folder, pendingOwnerName,
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!owner)
        return {};
    // Where the file system has no locks this fails; the lock file still goes in, and a sweeper,
    // which cannot lock it either, leaves the folder alone.
    ::flock(owner.get(), LOCK_EX | LOCK_NB);
    if (::renameat(folder, pendingOwnerName, folder, StageFolder::ownerFileName) != 0)
        return {};
    return owner;
}

void removeLocalTree(const QByteArray& local) {
    const std::filesystem::path root(local.toStdString());
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (!error)
        return;
    // Folders an archive made read-only or unreadable keep their contents: open them up, one
    // level of unreadable folders per pass, and try again.
    for (int pass = 0; pass < 8 && error; ++pass) {
        ::chmod(local.constData(), 0700);
        TreeWalker walker(local);
        TreeWalker::Item item;
        while (walker.next(item)) {
            if (S_ISDIR(item.status->st_mode))
                ::chmod(item.localPath.data(), 0700);
        }
        error.clear();
        std::filesystem::remove_all(root, error);
    }
}

// The paths of everything directly in a staging folder but its lock file, in the file system's
// encoding (names an archive gave need not be valid text).
bool stageContents(const QByteArray& stage, std::vector<QByteArray>& contents) {
    DIR* dir = ::opendir(stage.constData());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && name != StageFolder::ownerFileName)
            contents.push_back(stage + '/' + entry->d_name);
    }
    ::closedir(dir);
    return true;
}

bool isGone(const QByteArray& local) {
    struct stat status;
    return ::lstat(local.constData(), &status) != 0 && errno == ENOENT;
}

} // namespace

StageFolder StageFolder::make(const QString& near, Sweep sweep) {
    struct stat status;
    if (::stat(QFile::encodeName(near).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw EngineError::invalidInput(QStringLiteral("输出目录不存在"));
    if (sweep == Sweep::First)
        StaleStages::sweep(near);
    const QString name =
        QLatin1String(namePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = PathTools::join(near, name);
    // Errors name the folder the user chose: the staging folder is no name of theirs.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throwFileError("mkdir", near);
    const UniqueFd folder(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd owner = folder ? takeOwnership(folder.get()) : UniqueFd();
    if (!owner) {
        const int error = errno;
        removeTree(path);
        throwFileError("open", near, error);
    }
    return StageFolder(path, std::move(owner));
}

StageFolder::StageFolder(StageFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, QString()))
    , m_owner(std::move(other.m_owner)) {}

StageFolder::~StageFolder() {
    // The lock goes with m_owner, after the folder.
    if (!m_path.isEmpty())
        removeStage(m_path);
}

QString StageFolder::filePath(const QString& name) const {
    return PathTools::join(m_path, name);
}

void removeTree(const QString& path) {
    removeLocalTree(QFile::encodeName(path));
}

void removeStage(const QString& path) {
    const QByteArray stage = QFile::encodeName(path);
    std::vector<QByteArray> contents;
    if (!stageContents(stage, contents)) {
        removeLocalTree(stage);
        return;
    }
    bool emptied = true;
    for (const QByteArray& item : contents) {
        removeLocalTree(item);
        emptied = emptied && isGone(item);
    }
    if (!emptied)
        return;
    const QByteArray owner = stage + '/' + StageFolder::ownerFileName;
    ::unlink(owner.constData());
    ::rmdir(stage.constData());
}

} // namespace vondle
