#pragma once

#include "records/FinderAction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vondle {

// The file managers' two services, compress and extract. A request's items (plain paths or
// file:// URIs) become a clean list of existing local files: standardised, the first of each
// repeat kept, in their order. An empty result, or an extract request holding a folder, a file
// that is not an archive or a pipe or device named like one, is refused whole with a sentence
// for the user; anything else
// goes to the handler, which never starts work by itself (the model queues or takes it).
class FinderServices {
public:
    using Handler = std::function<void(const QStringList& paths, FinderAction action)>;

    explicit FinderServices(Handler handler);

    // The refusal sentence, or nothing when the request was handed on.
    std::optional<QString> compressFiles(const QStringList& items);
    std::optional<QString> extractFiles(const QStringList& items);

    // The existing local files the items name, standardised, without repeats, in order.
    static QStringList fileURLs(const QStringList& items);
    // Why a request would be refused, or nothing when it would be handed on; hands on nothing.
    static std::optional<QString> refusalFor(const QStringList& items, FinderAction action);

    static QString noLocalFilesText();
    static QString notArchivesText();

private:
    std::optional<QString> receive(const QStringList& items, FinderAction action);
    static std::optional<QString> refusalOf(const QStringList& files, FinderAction action);
    static QStringList uniqueExistingLocalFiles(const QStringList& items);

    Handler m_handler;
};

} // namespace vondle
