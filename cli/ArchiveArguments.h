#pragma once

#include "CommandLine.h"
#include "engine/listing/NameEncoding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// The command line of list, extract and test: archives, the password source and the options
// the command allows.
struct ArchiveArguments {
    enum Option { JsonOption = 1, ToOption = 2, NameEncodingOption = 4, OnlyOption = 8 };

    QStringList archives; // absolute paths
    QString folder;       // --to, absolute; empty when not given
    bool json = false;
    // --only, as often as given: the members to unpack, paths as the listing shows them; with
    // them, exactly one archive.
    QStringList members;
    // --name-encoding: how ZIP names stored without a Unicode mark are read.
    NameEncoding::Choice nameEncoding = NameEncoding::Choice::Auto;
    bool passwordFromEnvironment = false;
    bool passwordPrompt = false;

    // Fills `request` when the arguments make one. `allowed` is a combination of Option values.
    static CommandLine::Outcome parse(const QStringList& arguments, int allowed,
                                      ArchiveArguments& request);

    // The help line on --name-encoding, ending in a line break.
    static QString nameEncodingHelp();

    // The password from the chosen source: empty when none was asked for, absent when the chosen
    // source gave nothing.
    std::optional<QString> password() const;
};

} // namespace vondle
