/*
 * Finds and names the folder that holds this user's socket and lock file. `locate` hands the
 * folder search to PrivateFolder and adds one check, that the socket path fits a Unix socket
 * address. It also turns the search's reason into a single note for standard error. `inFolder`
 * skips every check and only tidies the path.
 */
#include "integration/channel/ChannelLocation.h"

#include "engine/files/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>

namespace vondle {

namespace {

// Strictly less than, because connecting copies the encoded path together with its terminating NUL
// into `sun_path`, so the path must leave one byte free for it.
bool fitsSocketAddress(const QString& socketPath) {
    return QFile::encodeName(socketPath).size() < qsizetype(sizeof(sockaddr_un::sun_path));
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
    // The callback turns down a folder whose socket path would not fit and gives the reason, so
    // the search can move on to its other place.
    const PrivateFolder::Located located =
        PrivateFolder::locate(QStringLiteral("vondle"), [](const QString& folder) {
            return fitsSocketAddress(ChannelLocation::inFolder(folder).socketPath())
                       ? std::nullopt
                       : std::optional(folder + QStringLiteral(" 的路径太长，放不下套接字"));
        });
    // The note joins that reason with where the channel went, or says there is none; it is set
    // only when the search gave a reason.
    if (note && !located.why.isEmpty()) {
        *note =
            located.why + (located.folder ? QStringLiteral("，单实例通道改用 ") + *located.folder
                                          : QStringLiteral("，单实例通道不可用"));
    }
    if (!located.folder)
        return std::nullopt;
    return ChannelLocation(*located.folder);
}

} // namespace vondle
