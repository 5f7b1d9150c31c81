#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/listing/NameEncoding.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace vondle {

// The last listing read of one archive, kept so that unpacking some of its members soon after it
// was looked into needs no second listing. It is given back only for the same file, unchanged
// since it was stamped before the listing began (device, inode, size, modification and change
// times), read with the same password and name encoding; otherwise the archive is listed anew.
// The password is kept only as its digest. Safe to use from any thread.
class ListingMemo {
public:
    // What identifies the archive's file and its content at one moment; none when it cannot be
    // looked at.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const QString& archive);

    // Keeps `listing` of `archive` as stamped before it was read.
    void keep(const QString& archive, const std::optional<Stamp>& stamp, const QString& password,
              NameEncoding::Choice encoding, const ParsedListing& listing);
    // The listing kept of `archive`, if the file is still as stamped and was read the same way.
    std::optional<ParsedListing> recall(const QString& archive, const QString& password,
                                        NameEncoding::Choice encoding) const;

private:
    static QByteArray digest(const QString& password);

    mutable std::mutex m_lock;
    QString m_archive;
    Stamp m_stamp;
    QByteArray m_password;
    NameEncoding::Choice m_encoding = NameEncoding::Choice::Auto;
    std::optional<ParsedListing> m_listing;
};

} // namespace vondle
