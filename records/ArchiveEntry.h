#pragma once

#include <QString>
#include <QtGlobal>

namespace vondle {

// One member of an archive listing.
struct ArchiveEntry {
    QString id; // unique within one listing; the row key
    QString path;
    qint64 size = 0;
    bool isDirectory = false;

    friend bool operator==(const ArchiveEntry&, const ArchiveEntry&) = default;
};

} // namespace vondle
