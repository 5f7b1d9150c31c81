/*
 * Installs the shipped desktop files into one user's data and config folders and reports each
 * step. run refuses a program path that no desktop file can hold, then sends each item through
 * installItem, which leaves it to a system copy, writes it fresh, rewrites an earlier copy of
 * vondle's, or leaves the user's file alone. A file counts as vondle's when it carries the marker
 * or still has the hash the record holds for it. The Thunar actions are then merged into the
 * user's uca.xml, the record is saved, the application database refreshed and the program named.
 * Only calls to fail make the exit status 1.
 */
#include "integration/desktop/DesktopIntegration.h"

#include "engine/ResourceFolder.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/FileError.h"
#include "integration/desktop/DesktopFileText.h"
#include "integration/desktop/ThunarActionMerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>

namespace vondle {

namespace {

// The user's own file keeps its permissions. An error text in the interface's words, or empty on
// success.
QString rewriteKeepingMode(const QString& path, const QByteArray& contents) {
    try {
        // A FileError becomes its message here, so callers get text and never an exception.
        AtomicFile::replace(path, contents);
    } catch (const FileError& failure) {
        return describeFileError(failure);
    }
    return {};
}

// Writes through a temporary file that replaces the target in one rename; an error text, or
// empty on success.
QString writeAtomically(const QString& path, const QByteArray& contents, bool executable) {
    // Parent folders come first: a fresh account may lack, say, share/kio/servicemenus.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法创建文件夹 ") + QFileInfo(path).absolutePath();
    if (const QString error = rewriteKeepingMode(path, contents); !error.isEmpty())
        return error;
    // Set after the write, so an existing file ends up 0644, or 0755 when executable, whatever
    // mode it had before.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, permissions))
        return QStringLiteral("无法设置权限");
    return {};
}

// nullopt only when the file cannot be opened; an empty file gives an empty array.
std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

using Format = DesktopFileText::Format;

// source is relative to the source folder and target is absolute; format picks the preparation and
// the marker, executable the mode.
struct DesktopIntegration::Item {
    QString source;
    QString target;
    Format format;
    bool executable;
};

int DesktopIntegration::installForCurrentUser(QTextStream& report) {
    return install(currentUserSetup(), report);
}

int DesktopIntegration::install(const Setup& setup, QTextStream& report) {
    DesktopIntegration installer(setup, report);
    const int status = installer.run();
    // Flushed here so that the whole report is out before the caller exits with the status.
    report.flush();
    return status;
}

DesktopIntegration::DesktopIntegration(const Setup& setup, QTextStream& report)
    : m_setup(setup)
    , m_report(report)
    , m_record(setup.dataHome + QStringLiteral("/Varnholt/desktop-integration.json")) {}

int DesktopIntegration::run() {
    // Both checks come before anything is written, so a refused path leaves every folder
    // untouched.
    if (!DesktopFileText::writableAsProgram(m_setup.program)) {
        say(QStringLiteral("程序所在的路径含有 % 或控制字符，无法写进菜单：") + m_setup.program);
        say(QStringLiteral("请把 vondle 放到别的文件夹后再试。"));
        return 1;
    }
    if (!QFileInfo(m_setup.sourceFolder).isDir()) {
        say(QStringLiteral("找不到桌面集成文件：") + m_setup.sourceFolder);
        return 1;
    }
    // A failing item is counted and the remaining items still install.
    for (const Item& item : items())
        installItem(item);
    if (m_leftToSystem > 0)
        say(QStringLiteral(
            "vondle 已作为系统软件包安装：桌面入口、图标和 Dolphin、Nemo 菜单由系统提供，"
            "这里不再为你另装一份。"));
    mergeThunarActions();
    // Saved after every item and the merge, so it holds each remember and forget of this run.
    saveRecord();
    refreshApplicationDatabase();
    describeProgram();
    // Skipped files and files left to the system do not count as failures.
    return m_failures == 0 ? 0 : 1;
}

QList<DesktopIntegration::Item> DesktopIntegration::items() const {
    const QString data = m_setup.dataHome;
    const QString icons = data + QStringLiteral("/icons/hicolor/");
    const QString menus = data + QStringLiteral("/kio/servicemenus/");
    const QString actions = data + QStringLiteral("/nemo/actions/");
    const QString scripts = data + QStringLiteral("/nautilus/scripts/");
    const QString compressScript = QStringLiteral("用 vondle 压缩");
    const QString extractScript = QStringLiteral("用 vondle 解压到此处");
    return {
        {QStringLiteral("vondle.desktop"), data + QStringLiteral("/applications/vondle.desktop"),
         Format::KeyFile, false},
        {QStringLiteral("vondle.svg"), icons + QStringLiteral("scalable/apps/vondle.svg"),
         Format::Binary, false},
        {QStringLiteral("vondle-48.png"), icons + QStringLiteral("48x48/apps/vondle.png"),
         Format::Binary, false},
        {QStringLiteral("vondle-128.png"), icons + QStringLiteral("128x128/apps/vondle.png"),
         Format::Binary, false},
        // Dolphin reads a service menu from a user folder only when it is executable.
        {QStringLiteral("dolphin/vondle-compress.desktop"),
         menus + QStringLiteral("vondle-compress.desktop"), Format::KeyFile, true},
        {QStringLiteral("dolphin/vondle-extract.desktop"),
         menus + QStringLiteral("vondle-extract.desktop"), Format::KeyFile, true},
        {QStringLiteral("nemo/vondle-compress.nemo_action"),
         actions + QStringLiteral("vondle-compress.nemo_action"), Format::KeyFile, false},
        {QStringLiteral("nemo/vondle-extract.nemo_action"),
         actions + QStringLiteral("vondle-extract.nemo_action"), Format::KeyFile, false},
        {QStringLiteral("nautilus/") + compressScript, scripts + compressScript, Format::Script,
         true},
        {QStringLiteral("nautilus/") + extractScript, scripts + extractScript, Format::Script,
         true},
    };
}

void DesktopIntegration::installItem(const Item& item) {
    // A system copy settles the item before the shipped file is even read.
    if (const QString system = systemCopy(item); !system.isEmpty()) {
        leaveToSystem(item, system);
        return;
    }
    const QString source = QDir(m_setup.sourceFolder).filePath(item.source);
    const std::optional<QByteArray> shipped = readAll(source);
    if (!shipped) {
        fail(item.target, QStringLiteral("找不到 ") + source);
        return;
    }
    const QByteArray wanted = DesktopFileText::prepared(*shipped, item.format, m_setup.program);
    const QFileInfo target(item.target);
    // vondle never makes links or folders there: whatever stands there is the user's.
    if (target.isSymLink() || (target.exists() && !target.isFile())) {
        skipUsersFile(item.target);
        return;
    }
    if (!target.exists()) {
        write(item, wanted, QStringLiteral("已安装 "));
        return;
    }
    const std::optional<QByteArray> present = readAll(item.target);
    if (!present) {
        fail(item.target, QStringLiteral("无法读取"));
        return;
    }
    // Only a marked file, or one whose contents match the recorded hash, is rewritten.
    if (!isOurs(item, *present)) {
        skipUsersFile(item.target);
        return;
    }
    // Nothing to write, yet the hash is remembered so that the record lists this file even when
    // only its marker recognized it.
    if (*present == wanted && target.isExecutable() == item.executable) {
        m_record.remember(item.target, wanted);
        say(QStringLiteral("无需改动 ") + item.target);
        return;
    }
    // A differing executable bit alone also leads here, and the write sets it.
    write(item, wanted, QStringLiteral("已更新 "));
}

// The same file in a system data folder: a file that the system package installed. The Nautilus
// scripts have no system place, so they never find one.
QString DesktopIntegration::systemCopy(const Item& item) const {
    // E.g. dataHome/applications/vondle.desktop gives applications/vondle.desktop, looked for in
    // each system folder in order; the first file found wins.
    const QString relative = QDir(m_setup.dataHome).relativeFilePath(item.target);
    if (relative.startsWith(QStringLiteral("nautilus/")))
        return {};
    for (const QString& folder : m_setup.systemDataDirs) {
        const QString candidate = QDir(folder).filePath(relative);
        // Compared after cleanPath so that the data home, written with or without a trailing
        // slash, never counts as a system folder.
        if (QDir::cleanPath(folder) != QDir::cleanPath(m_setup.dataHome) &&
            QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

// The user's copy would list the menu a second time or hide the package's newer one: an earlier
// copy of ours goes, the user's own file stays.
void DesktopIntegration::leaveToSystem(const Item& item, const QString& systemFile) {
    // Counted even when nothing is removed, so that run prints the package note once after the
    // items.
    ++m_leftToSystem;
    const QFileInfo target(item.target);
    const QString provided = QStringLiteral("：系统已提供 ") + systemFile;
    if (!target.exists() && !target.isSymLink()) {
        say(QStringLiteral("无需安装 ") + item.target + provided);
        return;
    }
    const std::optional<QByteArray> present =
        target.isFile() && !target.isSymLink() ? readAll(item.target) : std::nullopt;
    if (!present || !isOurs(item, *present)) {
        skipUsersFile(item.target);
        return;
    }
    // Removed only after isOurs has found the file to be vondle's.
    if (!QFile::remove(item.target)) {
        fail(item.target, QStringLiteral("无法删除"));
        return;
    }
    // Forgotten so that the record names no file that is gone.
    m_record.forget(item.target);
    say(QStringLiteral("已移除 ") + item.target + provided);
}

bool DesktopIntegration::isOurs(const Item& item, const QByteArray& present) const {
    // The icons never carry a marker, so for them only the record's hash decides; a marked file
    // that the user edited still counts as vondle's.
    return DesktopFileText::carriesMarker(present, item.format) ||
           m_record.wroteExactly(item.target, present);
}

void DesktopIntegration::write(const Item& item, const QByteArray& contents, const QString& done) {
    // The record changes only after a successful write, so a failure keeps the earlier hash.
    if (const QString problem = writeAtomically(item.target, contents, item.executable);
        !problem.isEmpty()) {
        fail(item.target, problem);
        return;
    }
    m_record.remember(item.target, contents);
    say(done + item.target);
}

void DesktopIntegration::skipUsersFile(const QString& target) {
    say(QStringLiteral("已跳过 ") + target +
        QStringLiteral("：这不是 vondle 安装的文件，保持原样"));
}

void DesktopIntegration::fail(const QString& target, const QString& problem) {
    say(QStringLiteral("失败 ") + target + QStringLiteral("：") + problem);
    // Each failure makes the exit status 1.
    ++m_failures;
}

void DesktopIntegration::mergeThunarActions() {
    const QString source = QDir(m_setup.sourceFolder).filePath(QStringLiteral("thunar/uca.xml"));
    QString target = m_setup.configHome + QStringLiteral("/Thunar/uca.xml");
    const std::optional<QByteArray> fragment = readAll(source);
    // A missing fragment is a failure; an unparseable user file below is only skipped.
    if (!fragment) {
        fail(target, QStringLiteral("找不到 ") + source);
        return;
    }
    // The configuration may be a link into a folder of dotfiles: edit the file it names.
    if (QFileInfo(target).isSymLink() && QFileInfo(target).exists())
        target = QFileInfo(target).canonicalFilePath();
    // With no file yet, the merge starts from the empty document and the result is written as a
    // new file.
    const bool present = QFileInfo(target).exists();
    const std::optional<QByteArray> userFile =
        present ? readAll(target) : ThunarActionMerge::emptyDocument().toUtf8();
    if (!userFile) {
        fail(target, QStringLiteral("无法读取"));
        return;
    }
    const auto merged = ThunarActionMerge::merge(
        QString::fromUtf8(*userFile),
        DesktopFileText::preparedThunarFragment(QString::fromUtf8(*fragment), m_setup.program));
    if (!merged) {
        say(QStringLiteral("已跳过 ") + target + QStringLiteral("：无法解析这个文件，保持原样"));
        return;
    }
    const QByteArray contents = merged->text.toUtf8();
    // Same bytes as before: nothing is written, so the file's time and mode stay.
    if (present && contents == *userFile) {
        say(QStringLiteral("无需改动 ") + target);
        return;
    }
    // An existing file keeps its mode; a new one gets 0644.
    const QString problem =
        present ? rewriteKeepingMode(target, contents) : writeAtomically(target, contents, false);
    if (!problem.isEmpty()) {
        fail(target, problem);
        return;
    }
    if (!present) {
        say(QStringLiteral("已安装 ") + target);
        return;
    }
    QString report =
        QStringLiteral("已合并 ") + target +
        QStringLiteral("：加入 vondle 的动作，保留你自己的 %1 个动作").arg(merged->keptActions);
    for (const ThunarActionMerge::Renamed& renamed : merged->renamed)
        report += QStringLiteral("；你的动作已使用标识 %1，vondle 的动作改用 %2")
                      .arg(renamed.id, renamed.given);
    say(report);
}

void DesktopIntegration::saveRecord() {
    // The record goes through the same atomic write as the items, and its failure counts like
    // theirs.
    if (const QString problem = writeAtomically(m_record.path(), m_record.serialized(), false);
        !problem.isEmpty())
        fail(m_record.path(), problem);
}

void DesktopIntegration::refreshApplicationDatabase() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    const QString applications = m_setup.dataHome + QStringLiteral("/applications");
    // Without the tool or the folder there is nothing to refresh, and nothing is said.
    if (tool.isEmpty() || !QFileInfo(applications).isDir())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {QStringLiteral("-q"), applications});
    // Blocks for at most 30 seconds; on timeout the process is killed below.
    const bool finished = process.waitForFinished(30000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        say(QStringLiteral("已刷新 ") + applications + QStringLiteral(" 的文件类型关联"));
        return;
    }
    if (!finished)
        process.kill();
    // Only reported: a failed refresh leaves m_failures and the exit status alone.
    say(QStringLiteral("update-desktop-database 没有成功，文件类型关联可能要等重新登录后才生效"));
}

void DesktopIntegration::describeProgram() {
    if (m_setup.program == DesktopFileText::plainProgram()) {
        say(QStringLiteral("菜单通过 PATH 中的 vondle 启动。"));
    } else {
        say(QStringLiteral("菜单启动的程序：") + m_setup.program);
        say(QStringLiteral("移动或删除这个程序后，请从新的位置再运行一次 "
                           "--install-desktop-integration。"));
    }
    say(QStringLiteral("文件管理器可能要重新打开后才会显示新的菜单。"));
}

void DesktopIntegration::say(const QString& line) {
    // Each line ends in a bare newline; install flushes the stream once at the end.
    m_report << line << QLatin1Char('\n');
}

DesktopIntegration::Setup DesktopIntegration::currentUserSetup() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList systemDataDirs =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // standardLocations lists the writable folder too, so it is taken out to leave only the system
    // folders.
    systemDataDirs.removeAll(dataHome);
    return Setup{
        QDir(ResourceFolder::path()).filePath(QStringLiteral("desktop")),
        dataHome,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        programReference(QCoreApplication::applicationFilePath(),
                         QStandardPaths::findExecutable(DesktopFileText::plainProgram())),
        systemDataDirs,
    };
}

QString DesktopIntegration::programReference(const QString& runningProgram, const QString& onPath) {
    // Canonical paths resolve links: a /usr/local/bin/vondle linking to the running file gives
    // "vondle", while a build in ./build with another vondle on PATH gives its own path.
    const QString running = QFileInfo(runningProgram).canonicalFilePath();
    if (!onPath.isEmpty() && !running.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running)
        return DesktopFileText::plainProgram();
    // Also reached when the running file has no canonical path; the result is absolute with "."
    // and ".." removed.
    return QDir::cleanPath(QFileInfo(runningProgram).absoluteFilePath());
}

} // namespace vondle
