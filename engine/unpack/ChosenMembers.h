#pragma once

#include "engine/listing/ListingParser.h"

#include <QString>
#include <QStringList>

namespace vondle {

// The members a user chose to unpack out of an archive, each a path as its listing gives it; a
// folder takes everything below it. The compressor reads them from a list file, never from its
// command line, and matches them literally (no wildcards).
class ChosenMembers {
public:
    explicit ChosenMembers(QStringList paths);

    bool isEmpty() const { return m_paths.isEmpty(); }

    // Refuses a name that a list file cannot carry (a line break), before anything runs.
    void requireListable() const;
    // The part of a screened listing that the chosen members cover, with its own total; refuses
    // a chosen path that the listing does not contain.
    ParsedListing select(const ParsedListing& listing) const;
    // The chosen paths that are not below another chosen one, once each, in their order: what
    // a user takes out when the chosen members are unpacked on their own.
    QStringList outermost() const;
    // Writes the list file the compressor reads the names from (UTF-8, one quoted name a line,
    // so that spaces at either end and quotes stay part of the name).
    void writeListFile(const QString& path) const;

private:
    QStringList m_paths;
};

} // namespace vondle
