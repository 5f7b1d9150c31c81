#pragma once

#include "records/FinderRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// Where a request to open, compress or extract enters the serving program, from its own command
// line or from the channel: the one place its items are checked. They become the existing local
// files they name (plain paths or file:// URIs): standardised, the first of each repeat kept, in
// their order. A request naming items of which none is left, or an extract request holding a
// folder, a file that is not an archive or a pipe or device named like one, is refused whole
// with a sentence for the user. A request without items is admitted as it is: it only opens the
// window, in the mode it names.
class FinderServices {
public:
    FinderServices() = delete;

    struct Admission {
        FinderRequest request; // as it is carried out; its items as described above
        std::optional<QString> refusal;
    };

    // Changes nothing: a request admitted now may still be given up by its caller.
    static Admission admit(const FinderRequest& request);

    static QString noLocalFilesText();
    static QString notArchivesText();
    // A preview request that names other than one archive.
    static QString notOneArchiveText();

private:
    static std::optional<QString> refusalOf(const FinderRequest& admitted);
    static QStringList uniqueExistingLocalFiles(const QStringList& items);
};

} // namespace vondle
