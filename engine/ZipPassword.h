#pragma once

#include "records/ArchiveOptions.h"

#include <QString>

namespace vondle {

// The compressor refuses a ZIP password holding anything but printable ASCII: when packing with
// "E_INVALIDARG", and when reading it reports every such password as wrong. Both are refused
// here first, in words the user can act on.
class ZipPassword {
public:
    // True for an empty password and for one of printable ASCII characters only.
    static bool fits(const QString& password);

    // The refusal of packing with `options`, or an empty text when the compressor takes them.
    static QString compressionProblem(const ArchiveOptions& options);
    // The refusal of reading an encrypted ZIP with a password that does not fit.
    static QString readingRefusal();
};

} // namespace vondle
