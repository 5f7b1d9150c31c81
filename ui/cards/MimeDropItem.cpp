/*
 * Wraps one dragged URL as a DropItem that offers and yields a path only for a local file URL. It
 * also provides two helpers that read a QMimeData's URL list.
 */
#include "ui/cards/MimeDropItem.h"

#include <QMimeData>

#include <algorithm>

namespace vondle {

bool MimeDropItem::offersFileURL() const {
    return m_url.isLocalFile();
}

// The callback runs exactly once and synchronously: with nullopt for a non-local URL, otherwise
// with the local path.
void MimeDropItem::loadFileURL(std::function<void(std::optional<QString>)> answer) const {
    if (!m_url.isLocalFile()) {
        answer(std::nullopt);
        return;
    }
    answer(m_url.toLocalFile());
}

QList<std::shared_ptr<DropItem>> MimeDropItem::itemsOf(const QMimeData& data) {
    QList<std::shared_ptr<DropItem>> items;
    for (const QUrl& url : data.urls())
        items << std::make_shared<MimeDropItem>(url);
    return items;
}

bool MimeDropItem::carriesLocalFiles(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace vondle
