#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace vondle {

// What one run of the compressor works on, in the user's terms: with it a failure can be told
// with the paths the user knows instead of those inside a staging folder.
struct FailureContext {
    enum class Operation { Other, Pack, List, Extract, Test };

    Operation operation = Operation::Other;
    // The archive read (list, extract, test) or made (pack).
    QString archive;
    // What the run makes for the user: the folder an extraction publishes, the archive a packing
    // publishes. Empty when it makes nothing.
    QString destination;
    // The staging folder the run writes in; empty when there is none.
    QString stage;
    // The folder the compressor's relative names start from; the runner fills it in.
    QString workingFolder;
    // Folders in the stage and the user's paths they stand for, the most specific first. Any
    // other path in the stage stands for the subject as a whole.
    QList<std::pair<QString, QString>> stagedPaths;

    // Listing or testing `archive`: both read it where it is and stage nothing.
    static FailureContext reading(Operation operation, const QString& archive);
    // Unpacking `archive` into `stage`, to publish the result as `destination`.
    static FailureContext extracting(const QString& archive, const QString& destination,
                                     const QString& stage);
    // Packing into `stage` to publish `destination`. `copies` are the names under which inputs
    // from several folders were copied into the stage's "contents", in the order of `inputs`;
    // empty when the compressor reads the inputs where they are.
    static FailureContext packing(const QString& destination, const QString& stage,
                                  const QStringList& inputs, const QStringList& copies = {});

    // The user's path for the run as a whole: what it makes, else the archive it reads.
    QString subject() const;
    // `path` as an absolute, clean path: a relative one starts at the working folder.
    QString absolutePath(QString path) const;
    // The path the user knows for `path`: a path inside the stage becomes the user's path it
    // stands for.
    QString userPath(const QString& path) const;
    // `text` with every staging path in it replaced by the user's path it stands for.
    QString withUserPaths(QString text) const;
    // Whether `path` lies inside the staging folder.
    bool isStaged(const QString& path) const;
};

} // namespace vondle
