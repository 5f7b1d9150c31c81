#pragma once

#include "engine/files/UniqueFd.h"

#include <QString>

namespace vondle {

// A hidden staging folder (".varnholt-" and an upper-case UUID) in which an operation makes its
// results before publishing them. It is removed with everything in it when the owner lets go,
// whatever the outcome; a failure of that removal is ignored.
//
// Its owner holds an exclusive flock on the lock file ".owner" inside it for the folder's whole
// life, so that a run killed hard (whose lock the kernel drops) leaves a folder that any later run
// can tell from a live one and remove (see StaleStages). The lock file appears only once it is
// locked, and it is the last thing removed.
class StageFolder {
public:
    static constexpr const char* namePrefix = ".varnholt-";
    static constexpr const char* ownerFileName = ".owner";

    // Whether making a staging folder first removes the stale ones beside it; a job that already
    // swept that folder skips the second scan.
    enum class Sweep { First, Skip };

    // Creates the folder inside `near`, which must be an existing folder: otherwise
    // "输出目录不存在". A failure to create it is the platform's error.
    static StageFolder make(const QString& near, Sweep sweep = Sweep::First);

    StageFolder(StageFolder&& other) noexcept;
    StageFolder& operator=(StageFolder&&) = delete;
    StageFolder(const StageFolder&) = delete;
    StageFolder& operator=(const StageFolder&) = delete;
    ~StageFolder();

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

private:
    StageFolder(QString path, UniqueFd owner)
        : m_path(std::move(path))
        , m_owner(std::move(owner)) {}

    QString m_path;
    UniqueFd m_owner;
};

// Removes a folder tree without following links, also where read-only folders inside it would
// stop a plain removal. Errors are ignored.
void removeTree(const QString& path);

// Removes a staging folder: everything in it first, then its lock file, then the folder. What
// cannot be removed keeps the lock file beside it, so the folder still shows whether it has an
// owner. Errors are ignored.
void removeStage(const QString& path);

} // namespace vondle
