#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace vondle {

// Shows an item selected in the desktop's file manager (FileManager1.ShowItems over D-Bus)
// without waiting for the answer: the window goes on while the call is out. When the call
// fails, or no answer comes in time, the item's folder is opened instead.
class FileManagerReveal final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileManagerReveal)

public:
    // The session bus, reached on the first reveal, not at start.
    explicit FileManagerReveal(QObject* parent = nullptr);
    FileManagerReveal(const QDBusConnection& bus, int timeoutMs, QObject* parent = nullptr);

    void reveal(const QString& path);

Q_SIGNALS:
    // The call for `path` has ended: the file manager showed the item, or its folder was opened.
    void finished(const QString& path, bool shownByFileManager);

private:
    QDBusConnection bus();
    void settle(const QString& path, bool shown);

    std::optional<QDBusConnection> m_bus;
    int m_timeoutMs;
};

} // namespace vondle
