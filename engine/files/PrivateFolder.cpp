#include "engine/files/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle::PrivateFolder {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writableByOthers(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why $XDG_RUNTIME_DIR cannot hold private folders, or nothing when it can. Its owner and mode
// matter because whoever may rename entries in it could swap our folder for theirs.
std::optional<QString> runtimeFolderProblem(const QString& runtime) {
    if (runtime.isEmpty())
        return QStringLiteral("未设置 XDG_RUNTIME_DIR");
    const QString named = QStringLiteral("XDG_RUNTIME_DIR（") + runtime + QStringLiteral("）");
    if (!QDir::isAbsolutePath(runtime))
        return named + QStringLiteral("不是绝对路径");
    struct stat info {};
    if (::stat(QFile::encodeName(runtime).constData(), &info) != 0)
        return named + QStringLiteral("无法使用：") + systemError();
    if (!S_ISDIR(info.st_mode))
        return named + QStringLiteral("不是文件夹");
    if (info.st_uid != ::getuid())
        return named + QStringLiteral("不属于当前用户");
    if (writableByOthers(info))
        return named + QStringLiteral("可被其他用户写入");
    return std::nullopt;
}

// The temporary folder is shared, so the fallback is safe only where nobody else can rename
// entries in it: a folder of root or this user that others cannot write, or a sticky one.
std::optional<QString> sharedParentProblem(const QString& parent) {
    struct stat info {};
    if (::stat(QFile::encodeName(parent).constData(), &info) != 0)
        return parent + QStringLiteral(" 无法使用：") + systemError();
    if (!S_ISDIR(info.st_mode))
        return parent + QStringLiteral(" 不是文件夹");
    const bool trustedOwner = info.st_uid == 0 || info.st_uid == ::getuid();
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    if (!trustedOwner || (writableByOthers(info) && !sticky))
        return parent + QStringLiteral(" 可被其他用户改动");
    return std::nullopt;
}

std::optional<QString> checked(const QString& folder, const Check& check) {
    if (std::optional<QString> problem = problemWith(folder))
        return problem;
    return check ? check(folder) : std::nullopt;
}

} // namespace

std::optional<QString> problemWith(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0) {
        // A strict umask may have taken bits the owner needs.
        ::chmod(path.constData(), 0700);
    } else if (errno != EEXIST) {
        return QStringLiteral("无法创建 ") + folder + QStringLiteral("：") + systemError();
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("无法使用 ") + folder + QStringLiteral("：") + systemError();
    if (S_ISLNK(info.st_mode))
        return folder + QStringLiteral(" 是符号链接");
    if (!S_ISDIR(info.st_mode))
        return folder + QStringLiteral(" 不是文件夹");
    if (info.st_uid != ::getuid())
        return folder + QStringLiteral(" 不属于当前用户");
    if ((info.st_mode & 07777) != 0700)
        return folder + QStringLiteral(" 的权限不是 0700");
    return std::nullopt;
}

Located locate(const QString& name, const Check& check) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::optional<QString> why = runtimeFolderProblem(runtime);
    if (!why) {
        const QString folder = QDir::cleanPath(runtime) + QLatin1Char('/') + name;
        why = checked(folder, check);
        if (!why)
            return {folder, {}, {}};
    }
    const QString parent = QDir::cleanPath(QDir::tempPath());
    const QString fallback =
        parent + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid());
    std::optional<QString> refusal = sharedParentProblem(parent);
    if (!refusal)
        refusal = checked(fallback, check);
    if (!refusal)
        return {fallback, *why, fallback};
    return {std::nullopt, *why + QStringLiteral("；") + *refusal, fallback};
}

} // namespace vondle::PrivateFolder
