#pragma once

#include "ArchiveFormat.h"

#include <QString>
#include <QtGlobal>

namespace vondle {

// The options of one compression job. The engine enforces the valid ranges.
struct ArchiveOptions {
    ArchiveFormat format = ArchiveFormat::Zip;
    qint64 level = 5;
    QString password;    // empty: no encryption
    qint64 volumeMB = 0; // 0: no splitting
    bool excludeMacMetadata = true;

    ArchiveOptions() = default;
    ArchiveOptions(ArchiveFormat format_, qint64 level_, QString password_, qint64 volumeMB_,
                   bool excludeMacMetadata_)
        : format(format_)
        , level(level_)
        , password(std::move(password_))
        , volumeMB(volumeMB_)
        , excludeMacMetadata(excludeMacMetadata_) {}

    friend bool operator==(const ArchiveOptions&, const ArchiveOptions&) = default;
};

} // namespace vondle
