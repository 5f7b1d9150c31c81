/*
 * Gives Linux test helpers for paths fixed at build time, for files (also under raw byte names)
 * and for child processes with timeouts. Also here: tree fingerprints, parsing of 7zz listings,
 * staging-folder and lock checks, /proc scans, a size-limited tmpfs and work run without
 * file-permission capabilities. Failures to set up a fixture mostly end the program through
 * qFatal. Failures of the code under test come back as values for the test to compare.
 */
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vondle::test {

// These paths come from compile definitions; the tests and fixtures folders are passed through
// cleanPath.
QString bundled7zz() {
    return QStringLiteral(VONDLE_BUNDLED_7ZZ);
}

QString resourceDir() {
    return QStringLiteral(VONDLE_RESOURCE_DIR);
}

QString testsSourceDir() {
    return QDir::cleanPath(QStringLiteral(VONDLE_TESTS_SOURCE_DIR));
}

QString fixturesDir() {
    return QDir::cleanPath(QStringLiteral(VONDLE_FIXTURES_DIR));
}

QString testBinDir() {
    return QStringLiteral(VONDLE_TEST_BIN_DIR);
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// lstat describes a link itself. On failure the status stays zero-filled, so st_mode reads 0.
struct ::stat statusOf(const QString& path) {
    struct ::stat status {};
    ::lstat(encoded(path).constData(), &status);
    return status;
}

void setModified(const QString& path, qint64 seconds, long nanoseconds) {
    // UTIME_OMIT leaves the access time alone; AT_SYMLINK_NOFOLLOW sets a link's own time.
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QString cliProgram() {
    return testBinDir() + QStringLiteral("/vondle-cli");
}

// Parent folders are created first. A failed open or short write aborts the whole test program.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The path is raw bytes, so a name not valid in the locale's encoding reaches open unchanged. With
// AutoCloseHandle, QFile closes the descriptor.
void writeFileNamed(const QByteArray& path, const QByteArray& contents) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) ||
        file.write(contents) != contents.size())
        qFatal("cannot write %s", path.constData());
}

QByteArray readFileNamed(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "<missing>";
    return file.readAll();
}

void removeTree(const QString& root) {
    std::error_code ignored;
    // Errors are ignored, so a missing root is no failure.
    std::filesystem::remove_all(encoded(root).toStdString(), ignored);
}

QByteArray makeFolderNamedInGbk(const QString& parent, const QByteArray& contents) {
    // The folder name is fixed bytes joined to the encoded parent. The byte path is returned so
    // callers can reach it through writeFileNamed and readFileNamed.
    const QByteArray folder = encoded(parent) + "/\xb2\xe2\xca\xd4";
    QDir().mkpath(parent);
    // mkdir fails when the folder already exists, so this may be called once per parent.
    if (::mkdir(folder.constData(), 0700) != 0)
        qFatal("cannot make a folder in %s", qPrintable(parent));
    writeFileNamed(folder + "/data.bin", contents);
    return folder;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable file reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString writeScript(const QString& path, const QString& body) {
    writeFile(path, "#!/bin/sh\n" + body.toUtf8() + '\n');
    // This gives mode 0750, so the script can run under /bin/sh through its first line.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    return path;
}

namespace {

// Starts the process, feeds it `input` and waits; false when it did not start or finish in time.
bool runToEnd(QProcess& process, const QString& program, const QStringList& arguments,
              const QByteArray& input, int timeoutMs) {
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    // Closing the write channel after the input gives the child end-of-file, so one that reads
    // standard input does not wait for ever.
    process.write(input);
    process.closeWriteChannel();
    if (process.waitForFinished(timeoutMs))
        return true;
    // On timeout the child is killed and reaped before returning false.
    process.kill();
    process.waitForFinished();
    return false;
}

} // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QByteArray& input, const QString& workingDirectory, int timeoutMs) {
    QProcess process;
    // Merged channels put standard error into output, interleaved as the child wrote it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!runToEnd(process, program, arguments, input, timeoutMs))
        return {};
    ProcessResult result;
    // A child that crashed counts as exit code -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

// Keys are paths relative to root. Values are "link:" plus the target, "dir", "special" or the
// SHA-256 hex of the contents. QMap keeps them sorted, so equal trees compare equal. The iterator
// does not follow links, so a linked folder is recorded and not descended.
QMap<QString, QString> treeFingerprint(const QString& root) {
    QMap<QString, QString> result;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        if (info.isSymLink()) {
            result.insert(relative, QStringLiteral("link:") + info.symLinkTarget());
        } else if (info.isDir()) {
            result.insert(relative, QStringLiteral("dir"));
        } else if (!info.isFile()) {
            // Reading a pipe would wait for a writer.
            result.insert(relative, QStringLiteral("special"));
        } else {
            result.insert(
                relative,
                QString::fromLatin1(
                    QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex()));
        }
    }
    return result;
}

QStringList folderNames(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

SplitProcessResult runProcessSplit(const QString& program, const QStringList& arguments,
                                   const QByteArray& input, int timeoutMs) {
    QProcess process;
    if (!runToEnd(process, program, arguments, input, timeoutMs))
        return {};
    SplitProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

// Standard input comes from a file. If the program cannot start, waitForFinished fails and an
// empty result comes back.
SplitProcessResult runProcessOnFile(const QString& program, const QStringList& arguments,
                                    const QString& inputFile, int timeoutMs) {
    QProcess process;
    process.setStandardInputFile(inputFile);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    SplitProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Whole words are filled first, then the 0–3 remaining bytes one by one. For a size of 10,
    // that is 2 words (8 bytes), then bytes 8 and 9.
    const qsizetype words = size / qsizetype(sizeof(quint32));
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), words);
    for (qsizetype i = words * qsizetype(sizeof(quint32)); i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate());
    return bytes;
}

ProcessResult run7zz(const QStringList& arguments, const QString& password) {
    // The password goes to 7zz on standard input, ended by a newline; no password means no input
    // at all.
    const QByteArray input = password.isEmpty() ? QByteArray() : password.toUtf8() + '\n';
    return runProcess(bundled7zz(), arguments, input);
}

// Returns nullopt when 7zz fails. Otherwise it returns each member's key/value block from the -slt
// listing, keyed by its Path.
std::optional<ArchiveMembers> listWith7zz(const QString& archive, const QString& password) {
    const ProcessResult listing =
        run7zz({QStringLiteral("l"), QStringLiteral("-slt"), archive}, password);
    if (listing.exitCode != 0)
        return std::nullopt;
    // The archive's own block comes before the dashed line; one block per member follows it.
    ArchiveMembers members;
    QMap<QString, QString> block;
    bool inMembers = false;
    const auto flush = [&] {
        if (inMembers && block.contains(QStringLiteral("Path")))
            members.insert(block.value(QStringLiteral("Path")), block);
        block.clear();
    };
    for (const QByteArray& rawLine : listing.output.split('\n')) {
        QString line = QString::fromUtf8(rawLine);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The dashed line ends the archive's own block, which is dropped; blocks after it are
        // members.
        if (line.startsWith(QStringLiteral("----------"))) {
            block.clear();
            inMembers = true;
            continue;
        }
        if (line.isEmpty()) {
            flush();
            continue;
        }
        const qsizetype equals = line.indexOf(QStringLiteral(" = "));
        // This needs a key before " = "; a value may be empty.
        if (equals > 0)
            block.insert(line.left(equals), line.mid(equals + 3));
    }
    // This takes the last block when the output does not end in a blank line.
    flush();
    return members;
}

bool extractWith7zz(const QString& archive, const QString& into, const QString& password) {
    QDir().mkpath(into);
    // 7zz takes the output folder joined to -o without a space; -y answers every prompt with yes.
    return run7zz({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + into, archive},
                  password)
               .exitCode == 0;
}

// Searches at every depth and matches an entry's own name, not its path. Results are relative to
// root and are what verifyAndClearTest expects to be empty.
QStringList stagingFoldersBelow(const QString& root) {
    QStringList found;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QStringLiteral(".varnholt-")))
            found << base.relativeFilePath(path);
    }
    return found;
}

// Returns true once fd is readable, or has a hang-up or error. Returns false once stop is
// requested, even while poll blocks with no timeout.
bool waitReadable(int fd, const std::stop_token& stop) {
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
        qFatal("eventfd: %s", std::strerror(errno));
    // This guard is declared before the callback so it is destroyed after it, and the callback
    // never writes to a closed eventfd.
    const auto closeWake = qScopeGuard([wake] { ::close(wake); });
    // If stop was already requested, the callback runs at once and the loop below is skipped.
    const std::stop_callback wakeOnStop(stop, [wake] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    });
    pollfd fds[] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    while (!stop.stop_requested()) {
        // A poll interrupted by a signal is simply retried.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            qFatal("poll: %s", std::strerror(errno));
        if (fds[0].revents)
            return true;
    }
    return false;
}

// Unlike stagingFoldersBelow, only direct entries of the folder are checked.
QStringList stagingFoldersIn(const QString& folder) {
    QStringList found;
    for (const QString& name : folderNames(folder)) {
        if (name.startsWith(QStringLiteral(".varnholt-")))
            found << name;
    }
    return found;
}

bool stageLockIsHeld(const QString& stage) {
    const int fd =
        ::open(encoded(stage + QStringLiteral("/.owner")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock locks belong to an open file description, so a lock held through another descriptor,
    // even in this process, counts as held. When this attempt succeeds, closing releases it.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

int openDescriptorCount() {
    // The count includes every descriptor, standard ones too.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size()) -
           1; // the descriptor that lists the folder
}

// Lists processes, not zombies, whose parent is pid, read from each /proc entry's stat.
QList<qint64> childProcessesOf(qint64 pid) {
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        const QByteArray stat =
            readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // "pid (name) state ppid …": the name may hold spaces, so count from its closing ')'.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // Skipping ") " leaves the state as field 0 and the parent pid as field 1.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid && fields.at(0) != "Z")
            children << entry.toLongLong();
    }
    return children;
}

// Each requested argument must equal a whole NUL-separated element of the command line, in any
// order. An empty list matches every candidate.
QList<qint64> processesWithArguments(const QByteArrayList& arguments,
                                     std::optional<qint64> parent) {
    QList<qint64> candidates;
    if (parent) {
        candidates = childProcessesOf(*parent);
    } else {
        // Without a parent, every numeric /proc entry is a candidate.
        const QStringList pids =
            QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
        for (const QString& pid : pids)
            candidates << pid.toLongLong();
    }
    QList<qint64> found;
    for (qint64 pid : std::as_const(candidates)) {
        const QByteArrayList argv =
            readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
        if (std::all_of(arguments.begin(), arguments.end(),
                        [&](const QByteArray& argument) { return argv.contains(argument); }))
            found << pid;
    }
    return found;
}

bool processWithArgumentExists(const QByteArray& argument) {
    return !processesWithArguments({argument}).isEmpty();
}

// Mounting needs privilege. On failure the errno text is kept in m_problem, and the folder is left
// as a plain folder.
SmallVolume::SmallVolume(QString path, qint64 bytes)
    : m_path(std::move(path)) {
    QDir().mkpath(m_path);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    // The size option caps what the volume holds, so writes into it can run out of space.
    if (::mount("tmpfs", encoded(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        m_problem = QString::fromLocal8Bit(std::strerror(errno));
}

SmallVolume::~SmallVolume() {
    // Unmounting happens only after a successful mount; MNT_DETACH lets it succeed even while
    // files are still open.
    if (m_problem.isEmpty())
        ::umount2(encoded(m_path).constData(), MNT_DETACH);
}

// Clearing these effective capabilities makes even root subject to file permission checks. Returns
// false, without running work, when they could not be changed. An exception from work is carried
// across the thread and rethrown here.
bool runWithFilePermissionsEnforced(const std::function<void()>& work) {
    bool dropped = false;
    std::exception_ptr failure;
    // Capabilities belong to a thread, so dropping them here leaves the rest of the test alone.
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[capability / 32].effective &= ~(1U << (capability % 32));
        if (::syscall(SYS_capset, &header, data) != 0)
            return;
        dropped = true;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
    return dropped;
}

bool runPython(const QString& script, const QString& workingDirectory, const QByteArray& input) {
    const ProcessResult result = runProcess(
        QStringLiteral("python3"), {QStringLiteral("-c"), script}, input, workingDirectory);
    // Output holds standard error too, since runProcess merges the channels; a crash gives -1 and
    // counts as failure.
    if (result.exitCode != 0)
        qWarning("python3 failed: %s", result.output.constData());
    return result.exitCode == 0;
}

} // namespace vondle::test
