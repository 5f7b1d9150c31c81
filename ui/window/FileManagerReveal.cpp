#include "ui/window/FileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace vondle {

namespace {

// A file manager that has to start first may take a moment to answer.
constexpr int defaultTimeoutMs = 3000;

} // namespace

FileManagerReveal::FileManagerReveal(QObject* parent)
    : QObject(parent)
    , m_timeoutMs(defaultTimeoutMs) {}

FileManagerReveal::FileManagerReveal(const QDBusConnection& bus, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_timeoutMs(timeoutMs) {}

QDBusConnection FileManagerReveal::bus() {
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

void FileManagerReveal::reveal(const QString& path) {
    const QDBusConnection connection = bus();
    // Without a bus there is no call to wait for; the folder opens from the event loop all the
    // same, so that reveal always returns first.
    if (!connection.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this, path] { settle(path, false); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                settle(path, !done->isError());
            });
}

void FileManagerReveal::settle(const QString& path, bool shown) {
    if (!shown)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    Q_EMIT finished(path, shown);
}

} // namespace vondle
