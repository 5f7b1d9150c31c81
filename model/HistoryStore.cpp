/*
 * Reads and writes the job history as a JSON array of flat objects, one per result. Loading parses
 * the whole text and passes each field of each element through a small validator, and one failing
 * element rejects the whole file rather than being skipped. Writing turns each result back into
 * the same seven keys, with dates as seconds from the stored reference and paths as encoded file
 * URLs. The bytes go to the atomic file writer only after the folder has been created.
 * mergeRestored is the pure step behind restoring a cleared list.
 */
#include "HistoryStore.h"

#include "engine/files/AtomicFile.h"
#include "engine/files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vondle::HistoryStore {

namespace {

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC, so files written by earlier
// versions of the program keep loading.
constexpr qint64 referenceEpochMs = 978'307'200'000;

// Only the 36-character form without braces is accepted. QUuid::fromString gives the null id for
// text it cannot parse, so a null result counts only when the text equals the null id's own
// spelling.
std::optional<QUuid> uuidFrom(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QUuid().toString(QUuid::WithoutBraces))
        return std::nullopt;
    return id;
}

// A number is taken only when it is finite, whole and within ±9.0e18, which stays inside qint64's
// range of about ±9.22e18, so the conversion cannot overflow. For example, 12.0 gives 12, while
// 12.5 or 1e19 give nothing.
std::optional<qint64> wholeNumberFrom(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e18)
        return std::nullopt;
    return value.toInteger(static_cast<qint64>(number));
}

// The file spells a job's kind with the words the first versions showed; they stay the file's
// own, whatever the window says.
QString operationWord(JobKind kind) {
    switch (kind) {
    case JobKind::Compress:
        return QStringLiteral("压缩");
    case JobKind::Extract:
        return QStringLiteral("解压");
    }
    return {};
}

// Any other word spoils the element, as any other malformed field does.
std::optional<JobKind> kindFrom(const QJsonValue& value) {
    // Tries each kind's stored word in turn, so the file's word must match one of them exactly.
    for (const JobKind kind : {JobKind::Compress, JobKind::Extract}) {
        if (value.isString() && value.toString() == operationWord(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<QString> pathFrom(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    // StrictMode makes malformed escapes and invalid characters fail isValid instead of being
    // quietly corrected.
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    // "file:a/b" is a local URL too, of a path that would be taken from whatever folder the
    // program runs in; "file://server/a" names a share of another machine, which here would be
    // "/a"; and a path that the program's own URL does not give back would not load after the
    // next save, and take every other entry with it.
    const QString path = url.toLocalFile();
    // (Qt counts ":/a", its resource paths, as absolute: only a slash starts a path on disk.)
    const QUrl written = QUrl::fromLocalFile(path);
    if (!path.startsWith(QLatin1Char('/')) || !url.host().isEmpty() || !written.host().isEmpty() ||
        written.toLocalFile() != path)
        return std::nullopt;
    return path;
}

std::optional<JobResult> resultFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Every field is read before any is checked, so one condition decides the element. A missing
    // key reads as undefined and fails its own validator.
    const auto id = uuidFrom(object.value(QStringLiteral("id")));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const auto kind = kindFrom(object.value(QStringLiteral("operation")));
    const QJsonValue date = object.value(QStringLiteral("date"));
    const auto outputURL = pathFrom(object.value(QStringLiteral("outputURL")));
    const auto inputBytes = wholeNumberFrom(object.value(QStringLiteral("inputBytes")));
    const auto outputBytes = wholeNumberFrom(object.value(QStringLiteral("outputBytes")));
    // The date only has to be a finite number, not a whole one, so fractional seconds survive to
    // the millisecond.
    if (!id || !name.isString() || !kind || !date.isDouble() || !outputURL || !inputBytes ||
        !outputBytes || !std::isfinite(date.toDouble()))
        return std::nullopt;
    JobResult result;
    result.id = *id;
    result.name = name.toString();
    result.kind = *kind;
    // Seconds become rounded milliseconds and are then shifted from the reference to the Unix
    // epoch. For example, 0.5 becomes 978307200500 ms since 1970.
    result.date = QDateTime::fromMSecsSinceEpoch(
        std::llround(date.toDouble() * 1000.0) + referenceEpochMs, Qt::UTC);
    result.outputURL = *outputURL;
    result.inputBytes = *inputBytes;
    result.outputBytes = *outputBytes;
    return result;
}

QJsonObject objectFrom(const JobResult& result) {
    // This is the inverse of resultFrom's conversion, kept as a double so that milliseconds stay
    // as a fraction: 1500 ms past the reference is written as 1.5.
    const double seconds =
        static_cast<double>(result.date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
    // The id is written upper case without braces, which is 36 characters, so uuidFrom's length
    // check accepts it on the next load. The path is written as an encoded file URL, the form
    // pathFrom requires to round-trip.
    return QJsonObject{
        {QStringLiteral("id"), result.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("name"), result.name},
        {QStringLiteral("operation"), operationWord(result.kind)},
        {QStringLiteral("date"), seconds},
        {QStringLiteral("outputURL"),
         QString::fromUtf8(QUrl::fromLocalFile(result.outputURL).toEncoded())},
        {QStringLiteral("inputBytes"), result.inputBytes},
        {QStringLiteral("outputBytes"), result.outputBytes},
    };
}

} // namespace

QString defaultLocation() {
    // An unset, empty or relative XDG_DATA_HOME falls back to the home folder's .local/share.
    // cleanPath then removes the doubled slash that a trailing slash in the variable would leave.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Varnholt/history.json"));
}

std::optional<QList<JobResult>> decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error, or a top level that is not an array, rejects the input. An empty array
    // decodes to an empty list, not to nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<JobResult> results;
    for (const QJsonValue& element : document.array()) {
        const auto result = resultFrom(element);
        // One bad element rejects everything, so JobHistory starts with an empty history rather
        // than a partial one.
        if (!result)
            return std::nullopt;
        results << *result;
    }
    // Keeps the first 30 in file order, which is newest first, since record prepends and
    // mergeRestored sorts that way.
    if (results.size() > capacity)
        results.resize(capacity);
    return results;
}

std::optional<QList<JobResult>> load(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives nothing, exactly as a malformed one does.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

QByteArray encode(const QList<JobResult>& results) {
    QJsonArray array;
    for (const JobResult& result : results)
        array.append(objectFrom(result));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<JobResult> mergeRestored(const QList<JobResult>& current, const QList<JobResult>& cleared) {
    // The ids of the current list decide duplicates: a cleared result whose id is already present
    // is dropped, so the current copy is the one kept.
    QSet<QUuid> present;
    for (const JobResult& result : current)
        present.insert(result.id);
    QList<JobResult> merged = current;
    for (const JobResult& result : cleared) {
        if (!present.contains(result.id))
            merged << result;
    }
    // Sorts newest first, and the stable sort keeps current results ahead of cleared ones with the
    // same date. For example, current [B 10:00] and cleared [A 11:00, B 10:00] give [A, B], with
    // the current B.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const JobResult& a, const JobResult& b) { return a.date > b.date; });
    if (merged.size() > capacity)
        merged.resize(capacity);
    return merged;
}

std::optional<QString> save(const QString& path, const QList<JobResult>& results) {
    // absolutePath resolves a relative file path against the working folder before the folder is
    // created.
    const QString folder = QFileInfo(path).absolutePath();
    std::error_code creating;
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is not an error.
    std::filesystem::create_directories(toFsPath(folder), creating);
    if (creating)
        return describeFileError(FileError("create", toFsPath(folder), creating));
    // A failure caught as FileError is worded the same way as the folder failure above.
    try {
        AtomicFile::replace(path, encode(results));
    } catch (const FileError& failure) {
        return describeFileError(failure);
    }
    return std::nullopt;
}

} // namespace vondle::HistoryStore
