/*
 * Creates a uniquely named staging folder inside an existing folder and removes it with all its
 * contents when its owner is destroyed. Moving a StageFolder hands that removal to the new owner.
 */
#include "StageFolder.h"

#include "EngineError.h"
#include "FileError.h"
#include "PathTools.h"
#include "TreeWalker.h"

#include <QFile>
#include <QUuid>

#include <filesystem>
#include <sys/stat.h>

namespace vondle {

StageFolder StageFolder::make(const QString& near) {
    struct stat status;
    // stat follows links, so `near` may be a link to a folder.
    if (::stat(QFile::encodeName(near).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw EngineError::invalidInput(QStringLiteral("输出目录不存在"));
    // A fresh UUID makes a name clash unlikely, and mkdir fails rather than reuse a name that
    // already exists.
    const QString name =
        QLatin1String(namePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = PathTools::join(near, name);
    // Mode 0700 gives the owner alone access to the staged results.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throwFileError("mkdir", path);
    return StageFolder(path);
}

StageFolder::StageFolder(StageFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, QString())) {}

StageFolder::~StageFolder() {
    if (!m_path.isEmpty())
        removeTree(m_path);
}

QString StageFolder::filePath(const QString& name) const {
    return PathTools::join(m_path, name);
}

void removeTree(const QString& path) {
    const std::filesystem::path root = toFsPath(path);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (!error)
        return;
    // Folders an archive made read-only or unreadable keep their contents: open them up, one
    // level of unreadable folders per pass, and try again.
    for (int pass = 0; pass < 8 && error; ++pass) {
        ::chmod(QFile::encodeName(path).constData(), 0700);
        // Each pass can only reach folders the walker was able to list, so one more level of
        // unreadable folders opens per pass, for at most 8 levels.
        TreeWalker walker(path);
        TreeWalker::Item item;
        while (walker.next(item)) {
            // Only folders are opened up, because they are what stop removal of their contents.
            if (S_ISDIR(item.status->st_mode))
                ::chmod(item.localPath.data(), 0700);
        }
        error.clear();
        std::filesystem::remove_all(root, error);
    }
}

} // namespace vondle
