/*
 * Keeps the unpacked copies opened from a preview inside one per-run staging folder, created on
 * the first nextFolder call. Each call hands out the next numbered subfolder path. sweep and
 * nextFolder locate the same private folder name.
 */
#include "engine/files/OpenedCopies.h"

#include "engine/EngineError.h"
#include "engine/files/FileError.h"
#include "engine/files/PrivateFolder.h"
#include "engine/files/StaleStages.h"

#include <QFile>

#include <sys/stat.h>

namespace vondle {

namespace {

const QString folderName = QStringLiteral("vondle-opened");

} // namespace

void OpenedCopies::sweep() {
    const PrivateFolder::Located located = PrivateFolder::locate(folderName);
    if (located.folder)
        StaleStages::sweep(*located.folder);
}

QString OpenedCopies::nextFolder() {
    if (!m_stage) {
        const PrivateFolder::Located located = PrivateFolder::locate(folderName);
        if (!located.folder)
            throw EngineError::invalidInput(
                QStringLiteral("没有可以安全存放打开文件的临时文件夹：") + located.why);
        // What earlier runs left went when the model started (sweep).
        m_stage.emplace(StageFolder::make(*located.folder, StageFolder::Sweep::Skip));
    }
    // The counter is raised before use, so the first folder is "1". The path is only computed
    // here; the caller makes the folder.
    return m_stage->filePath(QString::number(++m_opened));
}

void OpenedCopies::discard(const QString& folder) {
    // The trailing "/" keeps the stage folder itself and a sibling sharing its prefix ("…/abc"
    // against "…/abcd/1") from being removed.
    if (m_stage && folder.startsWith(m_stage->path() + QLatin1Char('/')))
        removeTree(folder);
}

void OpenedCopies::makeReadOnly(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        throwFileError("lstat", file);
    // Masking with 0555 clears every write bit and keeps read and execute (0644 becomes 0444, 0755
    // becomes 0555). Clearing S_IFMT drops the file-type bits that lstat reported.
    if (::chmod(path.constData(), info.st_mode & 0555 & ~S_IFMT) != 0)
        throwFileError("chmod", file);
}

} // namespace vondle
