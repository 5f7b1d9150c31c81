/*
 * Builds, for one run, the map from staging paths to the paths the user knows, and uses it to
 * rewrite single paths and free message text. The three factory functions fill the context for
 * reading, extracting and packing. userPath and withUserPaths then consult stagedPaths in order
 * and fall back to the subject for anything else inside the stage. Paths are made absolute and
 * clean first, so prefix tests compare whole components.
 */
#include "engine/runner/FailureContext.h"

#include "engine/files/PathTools.h"
#include "engine/files/StageFolder.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace vondle {

namespace {

using PathPairs = QList<std::pair<QString, QString>>;

// Longer internal paths first, so that a path inside "extracted" is not taken for the stage's.
PathPairs mostSpecificFirst(PathPairs pairs) {
    // Longest first, with equal lengths kept in their given order: for packing, "output/<archive
    // name>" is tried before "output", so the archive maps to the destination rather than to its
    // parent folder.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return pairs;
}

bool isInside(const QString& path, const QString& folder) {
    // Only whole components match: with folder "/s/out", both "/s/out" and "/s/out/x" are inside
    // but "/s/outer" is not. The at() index is in range because a path that starts with the folder
    // and differs from it is longer. An empty folder contains nothing.
    return !folder.isEmpty() &&
           (path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/'));
}

QString withoutTrailingSlashes(QString path) {
    // A lone "/" is kept as the root instead of being chopped to an empty string.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

FailureContext FailureContext::reading(Operation operation, const QString& archive) {
    FailureContext context;
    context.operation = operation;
    context.archive = archive;
    return context;
}

FailureContext FailureContext::extracting(const QString& archive, const QString& destination,
                                          const QString& stage) {
    FailureContext context;
    context.operation = Operation::Extract;
    context.archive = archive;
    context.destination = destination;
    context.stage = stage;
    // Only the "extracted" subfolder stands for a user path; anything else in the stage falls back
    // to the subject in userPath.
    context.stagedPaths = {{PathTools::join(stage, QStringLiteral("extracted")), destination}};
    return context;
}

FailureContext FailureContext::packing(const QString& destination, const QString& stage,
                                       const QStringList& inputs, const QStringList& copies) {
    FailureContext context;
    context.operation = Operation::Pack;
    context.archive = destination;
    context.destination = destination;
    context.stage = stage;
    const QString output = PathTools::join(stage, QStringLiteral("output"));
    PathPairs pairs = {
        {PathTools::join(output, PathTools::lastComponent(destination)), destination},
        // Split volumes are named by the compressor; they are published beside the archive.
        {output, PathTools::parentPath(destination)},
    };
    const QString contents = PathTools::join(stage, QStringLiteral("contents"));
    // Inputs beyond the length of copies get no mapping, and an empty copies list adds none.
    for (qsizetype i = 0; i < std::min(inputs.size(), copies.size()); ++i)
        pairs.append({PathTools::join(contents, copies.at(i)), inputs.at(i)});
    context.stagedPaths = mostSpecificFirst(std::move(pairs));
    return context;
}

QString FailureContext::subject() const {
    return destination.isEmpty() ? archive : destination;
}

QString FailureContext::absolutePath(QString path) const {
    if (path.isEmpty())
        return path;
    if (!path.startsWith(QLatin1Char('/')) && !workingFolder.isEmpty())
        path = PathTools::join(workingFolder, path);
    return withoutTrailingSlashes(QDir::cleanPath(path));
}

QString FailureContext::userPath(const QString& given) const {
    const QString path = absolutePath(given);
    for (const auto& [internal, user] : stagedPaths) {
        if (isInside(path, internal))
            return user + path.mid(internal.size());
    }
    return isInside(path, stage) ? subject() : path;
}

QString FailureContext::withUserPaths(QString text) const {
    for (const auto& [internal, user] : stagedPaths)
        text.replace(internal, user);
    QString instead = subject();
    if (instead.isEmpty())
        instead = QStringLiteral("…");
    if (!stage.isEmpty())
        text.replace(
            QRegularExpression(QRegularExpression::escape(stage) + QStringLiteral("(/\\S*)?")),
            instead);
    // A staging folder this context does not know (one of another run) is never shown either.
    static const QRegularExpression foreignStage(
        QStringLiteral("\\S*/") +
        QRegularExpression::escape(QLatin1String(StageFolder::namePrefix)) +
        QStringLiteral("[0-9A-Fa-f-]{36}(/\\S*)?"));
    return text.replace(foreignStage, instead);
}

bool FailureContext::isStaged(const QString& path) const {
    // The path is resolved against the working folder first, so a relative name from the
    // compressor is judged correctly too.
    return isInside(absolutePath(path), stage);
}

} // namespace vondle
