#pragma once

#include <QString>
#include <QtGlobal>

namespace vondle {

// One member of an archive listing.
struct ArchiveEntry {
    static constexpr qint64 unknownSize = -1;

    QString id; // unique within one listing; the row key
    QString path;
    // unknownSize where the archive does not state it (a compressed stream of one file).
    qint64 size = 0;
    bool isDirectory = false;

    friend bool operator==(const ArchiveEntry&, const ArchiveEntry&) = default;
};

} // namespace vondle
