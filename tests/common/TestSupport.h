#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <utility>

// Helpers shared by the test programs. Add to them rather than writing a second copy.
namespace vondle::test {

// The verified 7zz that the build lays out in lib/vondle.
QString bundled7zz();
// The data folder the build lays out in share/vondle.
QString resourceDir();
// The shared RAR fixtures folder.
QString fixturesDir();
// The tests' source folder (tests/), for the data recorded beside them. Not found through the
// compiled file's own name, which a compiler cache may have made relative.
QString testsSourceDir();
// The folder holding the test programs (and helper programs such as fake compressors).
QString testBinDir();
// The built vondle-cli, beside the test programs.
QString cliProgram();

// A path in the file system's encoding, for the system calls.
QByteArray encoded(const QString& path);
// The item's own status (links are not followed); zeroed when it cannot be read.
struct ::stat statusOf(const QString& path);
// Sets the item's modification time (links are not followed) and fails the test when it cannot.
void setModified(const QString& path, qint64 seconds, long nanoseconds);

// Writes a file, creating missing folders; fails the test (QFAIL-style abort) on error.
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);
// A file named by its bytes in the file system, as names that are not UTF-8 must be: QFile would
// decode them. Writing fails like writeFile; reading gives "<missing>" when the file cannot be
// opened, so that a comparison shows it.
void writeFileNamed(const QByteArray& path, const QByteArray& contents);
QByteArray readFileNamed(const QByteArray& path);
// Removes `root` and all below it. QTemporaryDir removes by decoded names, which miss names that
// are not UTF-8: a test that leaves such names behind removes its folder with this.
void removeTree(const QString& root);
// Makes, in `parent`, a folder whose name is GBK rather than UTF-8 (as names from old ZIPs come
// out) holding data.bin with `contents`; returns the folder's path in the file system's encoding.
QByteArray makeFolderNamedInGbk(const QString& parent, const QByteArray& contents);
// Writes an executable shell script (a "#!/bin/sh" line is added) and returns its path.
QString writeScript(const QString& path, const QString& body);

struct ProcessResult {
    int exitCode = -1;
    QByteArray output; // standard output and standard error together
};
// Runs a program to completion (at most `timeoutMs`), with `input` on its standard input.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QByteArray& input = {}, const QString& workingDirectory = {},
                         int timeoutMs = 120000);

// Every item below `root`: relative path → "dir" for folders, "special" for pipes and devices,
// else the SHA-256 of the contents (links are shown as "link:" and their target). Compare two
// trees with ==.
QMap<QString, QString> treeFingerprint(const QString& root);

// The names directly inside a folder, hidden ones included, sorted.
QStringList folderNames(const QString& folder);

// Like runProcess, with standard output and standard error kept apart.
struct SplitProcessResult {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};
SplitProcessResult runProcessSplit(const QString& program, const QStringList& arguments,
                                   const QByteArray& input = {}, int timeoutMs = 120000);
// Like runProcessSplit, with the file `inputFile` itself as standard input, so that the program
// may seek in it.
SplitProcessResult runProcessOnFile(const QString& program, const QStringList& arguments,
                                    const QString& inputFile, int timeoutMs = 120000);

// Deterministic incompressible bytes for fixtures.
QByteArray randomBytes(qsizetype size, quint32 seed);

// Runs the bundled 7zz directly, unconfined, as a user would: the password (if any) and a newline
// on standard input, else an empty standard input, so that a prompt fails instead of waiting.
ProcessResult run7zz(const QStringList& arguments, const QString& password = {});
// The members of an archive as `7zz l -slt` shows them: path → (property → value). Absent when
// the listing fails.
using ArchiveMembers = QMap<QString, QMap<QString, QString>>;
std::optional<ArchiveMembers> listWith7zz(const QString& archive, const QString& password = {});
// Unpacks an archive with `7zz x` into `into` (created when missing); false when 7zz fails.
bool extractWith7zz(const QString& archive, const QString& into, const QString& password = {});

// Every staging folder (".varnholt-…") anywhere below `root`, as paths relative to it.
QStringList stagingFoldersBelow(const QString& root);
// The staging folders directly inside `folder`, by name.
QStringList stagingFoldersIn(const QString& folder);

// Blocks until `fd` has something to read (true) or `stop` is requested (false); no timeout, so a
// thread waits for the event itself and its owner ends the wait by asking it to stop.
bool waitReadable(int fd, const std::stop_token& stop);
// Whether some live process holds the owner's lock of the staging folder at `stage`.
bool stageLockIsHeld(const QString& stage);

// Runs `work` and returns the exception of type E that it threw, or nothing when it returned.
// Exceptions of other types pass through (QtTest reports them as failures).
template <class E, class Work>
std::optional<E> thrownBy(Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// How many file descriptors this process holds open now.
int openDescriptorCount();

// The live (not yet reaped and not zombie) processes whose parent is `pid`.
QList<qint64> childProcessesOf(qint64 pid);

// The ids of the processes of the system whose command-line arguments hold every one of
// `arguments`; with `parent`, only among that process's live children.
QList<qint64> processesWithArguments(const QByteArrayList& arguments,
                                     std::optional<qint64> parent = std::nullopt);
// Whether any process of the system has `argument` as one of its command-line arguments.
bool processWithArgumentExists(const QByteArray& argument);

// A tmpfs of `bytes` mounted on `path` (made when missing) for the object's life, so that a test
// sees a volume really fill up. Mounting needs root: a test skips when problem() is not empty.
class SmallVolume {
public:
    SmallVolume(QString path, qint64 bytes);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    const QString& path() const { return m_path; }
    // Why the volume could not be mounted; empty when it was.
    const QString& problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
};

// Runs `work` on a thread that lacks the capabilities with which root ignores file permissions,
// so that read-only and unreadable folders stop it as they would stop an ordinary user. An
// exception from `work` is rethrown here. Returns false, without running `work`, when the
// capabilities cannot be dropped.
bool runWithFilePermissionsEnforced(const std::function<void()>& work);

// Runs a Python 3 script (for example one that writes a hostile archive with zipfile or tarfile)
// in `workingDirectory`, with `input` on its standard input; false, with the script's output as
// a warning, when it fails.
bool runPython(const QString& script, const QString& workingDirectory,
               const QByteArray& input = {});

} // namespace vondle::test
