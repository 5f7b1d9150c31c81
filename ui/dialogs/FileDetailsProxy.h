#pragma once

#include <QIdentityProxyModel>

namespace vondle {

// A file dialog's list as the rest of the window writes it: sizes in the window's own style
// ("1.5 MB", "512 字节"), dates in the interface's locale and folders called folders in Chinese.
// Qt's file system model writes sizes and dates in the system's locale, which may well be
// English, and has no translation for the kind of a folder.
class FileDetailsProxy final : public QIdentityProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDetailsProxy)

public:
    explicit FileDetailsProxy(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace vondle
