#pragma once

#include <QString>

namespace vondle {

// A hidden staging folder (".varnholt-" and an upper-case UUID) in which an operation makes its
// results before publishing them. It is removed with everything in it when the owner lets go,
// whatever the outcome; a failure of that removal is ignored.
class StageFolder {
public:
    static constexpr const char* namePrefix = ".varnholt-";

    // Creates the folder inside `near`, which must be an existing folder: otherwise
    // "输出目录不存在". A failure to create it is the platform's error.
    static StageFolder make(const QString& near);

    StageFolder(StageFolder&& other) noexcept;
    StageFolder& operator=(StageFolder&&) = delete;
    StageFolder(const StageFolder&) = delete;
    StageFolder& operator=(const StageFolder&) = delete;
    ~StageFolder();

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

private:
    explicit StageFolder(QString path)
        : m_path(std::move(path)) {}

    QString m_path;
};

// Removes a folder tree without following links, also where read-only folders inside it would
// stop a plain removal. Errors are ignored.
void removeTree(const QString& path);

} // namespace vondle
