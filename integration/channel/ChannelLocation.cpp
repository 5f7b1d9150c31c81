#include "integration/channel/ChannelLocation.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vondle {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writableByOthers(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why $XDG_RUNTIME_DIR cannot hold the channel, or nothing when it can. Its owner and mode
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

bool fitsSocketAddress(const QString& socketPath) {
    return QFile::encodeName(socketPath).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// Makes `folder` (0700) unless it exists, then accepts it only as a real folder of this user
// with mode 0700: whatever someone else may have put there first is refused, never adopted.
std::optional<QString> privateFolderProblem(const QString& folder) {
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
    if (!fitsSocketAddress(ChannelLocation::inFolder(folder).socketPath()))
        return folder + QStringLiteral(" 的路径太长，放不下套接字");
    return std::nullopt;
}

} // namespace

ChannelLocation::ChannelLocation(QString folder)
    : m_folder(std::move(folder)) {}

ChannelLocation ChannelLocation::inFolder(const QString& folder) {
    return ChannelLocation(QDir::cleanPath(folder));
}

QString ChannelLocation::socketPath() const {
    return m_folder + QStringLiteral("/socket");
}

QString ChannelLocation::lockPath() const {
    return m_folder + QStringLiteral("/lock");
}

std::optional<ChannelLocation> ChannelLocation::locate(QString* note) {
    if (note)
        note->clear();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::optional<QString> why = runtimeFolderProblem(runtime);
    if (!why) {
        const QString folder = QDir::cleanPath(runtime) + QStringLiteral("/vondle");
        why = privateFolderProblem(folder);
        if (!why)
            return ChannelLocation(folder);
    }
    const QString parent = QDir::cleanPath(QDir::tempPath());
    const QString fallback = parent + QStringLiteral("/vondle-") + QString::number(::getuid());
    std::optional<QString> refusal = sharedParentProblem(parent);
    if (!refusal)
        refusal = privateFolderProblem(fallback);
    if (!refusal) {
        if (note)
            *note = *why + QStringLiteral("，单实例通道改用 ") + fallback;
        return ChannelLocation(fallback);
    }
    if (note)
        *note = *why + QStringLiteral("；") + *refusal + QStringLiteral("，单实例通道不可用");
    return std::nullopt;
}

} // namespace vondle
