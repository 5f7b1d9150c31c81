// The history file's loader on damaged and hostile files. What loads must be a history the
// program can show and save again unchanged: at most the capacity, every entry complete, and
// what is saved loads back as the same list.

#include "FuzzCheck.h"

#include "model/HistoryStore.h"

#include <cstddef>
#include <cstdint>

using namespace vondle;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QList<JobResult>> results = HistoryStore::decode(file);
    if (!results)
        return 0;
    require(results->size() <= HistoryStore::capacity, "no more entries than the capacity");
    for (const JobResult& result : *results) {
        require(result.date.isValid(), "every entry has a date");
        require(result.outputURL.startsWith(QLatin1Char('/')),
                "every entry names its output by an absolute path");
    }
    const std::optional<QList<JobResult>> again =
        HistoryStore::decode(HistoryStore::encode(*results));
    require(again == results, "a loaded history saves and loads unchanged");
    return 0;
}
