#pragma once

#include "records/FinderRequest.h"

#include <QString>
#include <QStringList>

namespace vondle {

// What the command line asks of vondle:
//   vondle [ITEM…]                         open the window and add each item
//   vondle --compress [--] ITEM…           the file managers' compress service
//   vondle --extract [--] ITEM…            the file managers' extract service
//   vondle --preview [--] ARCHIVE          the window in extract mode, the archive's contents open
//   vondle --install-desktop-integration   install the desktop files for this user
//   vondle --version                       print the version
//   vondle --help                          print the usage
// An ITEM is a path or a file:// URI; "--" ends the options, so a name starting with "-" is
// never taken for one. Relative paths are made absolute against the working folder, since the
// request may be served by another process; whichever process serves it admits it.
struct LaunchRequest {
    enum class Kind { Serve, InstallDesktopIntegration, Help, Version, Invalid };

    Kind kind = Kind::Serve;
    FinderRequest request; // for Serve: what to open, compress or extract
    QString problem;       // for Invalid: what was wrong

    static LaunchRequest parse(const QStringList& arguments, const QString& workingFolder);
    static QString usage();
};

} // namespace vondle
