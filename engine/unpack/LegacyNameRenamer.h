#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/EngineState.h"

#include <QString>

namespace vondle {

// Gives the members that the compressor wrote under their stored names the names the listing
// decided on, inside an unpacked tree that is not yet checked or published: legacy names (GBK,
// Big5 or other bytes, which no UTF-8 desktop shows) get their decoded names, and a Windows
// name such as "arc\test" becomes the file "test" in the folder "arc". Every folder is entered
// without following links, the deepest first so that the stored names above stay valid, folders
// that turn out to be one are joined, and nothing is ever replaced.
class LegacyNameRenamer {
public:
    // Throws "无法验证解压内容" when the tree does not hold what the listing named, and the
    // platform's error when a rename fails otherwise.
    static void apply(const QString& root, const ParsedListing& listing,
                      const CancellationPoll& poll);
};

} // namespace vondle
