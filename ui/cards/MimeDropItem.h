#pragma once

#include "model/DropItem.h"

#include <QList>
#include <QUrl>

#include <memory>

class QMimeData;

namespace vondle {

// One URL of a drag, as the model's drop handling takes it: it offers a file location only
// when it is a local file.
class MimeDropItem final : public DropItem {
public:
    explicit MimeDropItem(QUrl url)
        : m_url(std::move(url)) {}

    bool offersFileURL() const override;
    void loadFileURL(std::function<void(std::optional<QString>)> answer) const override;

    // One item per URL of the drag, in the drag's order.
    static QList<std::shared_ptr<DropItem>> itemsOf(const QMimeData& data);
    // Whether a drag carries at least one local file, which is all the window accepts.
    static bool carriesLocalFiles(const QMimeData& data);

private:
    QUrl m_url;
};

} // namespace vondle
