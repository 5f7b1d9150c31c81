/*
 * Drives vondle-cli list, extract and test as separate processes and checks exit codes, printed
 * text and the folders left behind. initTestCase fills one temporary folder with fixtures: ZIP
 * files written by Python, a named pipe, an encrypted RAR and a password-protected ZIP made with
 * 7zz. All tests share that folder, so each writes into its own subfolder or compares the folder
 * listing before and after. Most runs go through runProcessSplit. Runs that need a closed pipe, a
 * pseudo-terminal or a signal use CliRun, which spawns with posix_spawn and collects output and
 * status in finish(). The slowCompressor script, passed with --compressor, keeps an extraction
 * going until a signal arrives.
 */
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vondle::test;

namespace {

// Stands in for 7zz: lists a bzip2-like stream, then unpacks one file and waits to be stopped.
const QString slowCompressor = QStringLiteral(R"(
case "$1" in
l) printf '%s\n' '--' 'Path = a.bz2' 'Type = bzip2' '' '----------' 'Size = ' 'Packed Size = ' ''
   exit 0 ;;
x) for a in "$@"; do case "$a" in -o*) out="${a#-o}" ;; esac; done
   printf 'a' > "$out/a" && exec sleep 60 ;;
esac
exit 9)");

// Collects everything readable from fd and retries reads interrupted by a signal. Any other error,
// such as EIO from a pseudo-terminal's controller after the program closed its side, ends the loop
// like end of file and returns the bytes gathered so far.
QByteArray readAll(int fd) {
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(chunk, got);
    }
}

// vondle-cli on standard streams of the test's choosing, with every signal at its default
// whatever this test program does with its own: an ignored SIGPIPE would be inherited and hide
// the very fault these runs look for.
class CliRun {
public:
    // ReadOutput reads both streams through pipes. OutputToClosedPipe sends standard output to a
    // pipe with no reader and reads standard error. BothToClosedPipe sends both streams to that
    // pipe. ErrorsOnTerminal also sends standard output to the readerless pipe but gives standard
    // error a pseudo-terminal.
    enum Output { ReadOutput, OutputToClosedPipe, BothToClosedPipe, ErrorsOnTerminal };

    // If any pipe or the terminal cannot be opened, the constructor returns before spawning. m_pid
    // then stays -1 and started() reports false.
    CliRun(const QStringList& arguments, Output output) {
        int closed[2];
        int out[2];
        int err[2];
        // O_CLOEXEC keeps these descriptors out of the child. Only the ones the file actions dup2
        // onto descriptors 1 and 2 survive there, since dup2 clears close-on-exec on the copy.
        if (::pipe2(closed, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            return;
        // Replaces err's pipe ends with the terminal's, so openTerminal must run before m_errors
        // is taken from err[0].
        if (output == ErrorsOnTerminal && !openTerminal(err))
            return;
        ::close(closed[0]); // the reader has gone, as `head -n 1` does after its line
        // The parent keeps only the reading ends of out and err. finish() drains them and the
        // destructor closes them.
        m_output = out[0];
        m_errors = err[0];
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, output == ReadOutput ? out[1] : closed[1],
                                           STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(
            &actions, output == BothToClosedPipe ? closed[1] : err[1], STDERR_FILENO);
        // POSIX_SPAWN_SETSIGDEF with a full set resets every signal to its default in the child,
        // and the empty mask unblocks all signals. Without the flags both settings would be
        // ignored.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // argv[0] is the program path itself. encoded owns the bytes that the argv pointers refer
        // to, so it must live until posix_spawn has returned.
        QList<QByteArray> encoded = {QFile::encodeName(cliProgram())};
        for (const QString& argument : arguments)
            encoded << QFile::encodeName(argument);
        std::vector<char*> argv;
        for (QByteArray& argument : encoded)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno, and a failure leaves no
        // child. environ passes this process's environment, so variables set with qputenv reach
        // the program.
        if (::posix_spawn(&m_pid, argv.front(), &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        // The parent's copies of the writing ends must be closed, or the reading ends would never
        // see end of file and finish() would block after the child exits.
        for (int fd : {closed[1], out[1], err[1]})
            ::close(fd);
    }
    // A child still running, for example after a failed check, is killed and reaped so it does not
    // outlive the test. finish() also drains its output first.
    ~CliRun() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            finish();
        }
        for (int fd : {m_output, m_errors})
            if (fd >= 0)
                ::close(fd);
    }
    // Not copyable: a copy would kill and reap the same child and close the same descriptors
    // twice.
    CliRun(const CliRun&) = delete;
    CliRun& operator=(const CliRun&) = delete;

    bool started() const { return m_pid > 0; }
    // Sends the signal to the spawned program, not to any process group.
    void signal(int number) const { ::kill(m_pid, number); }

    // Makes `ends` the two ends of a pseudo-terminal instead of a pipe: [0] is read here, [1]
    // becomes the program's standard error, which then counts as a terminal.
    static bool openTerminal(int ends[2]) {
        // Opens a pseudo-terminal controller, then opens the matching terminal by the name ptsname
        // returns. On any failure it returns false and leaves ends unchanged.
        const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0)
            return false;
        const int terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0)
            return false;
        ::close(ends[0]);
        ::close(ends[1]);
        // ends[0] is read by the parent. ends[1] becomes the child's standard error, which then
        // tests as a terminal.
        ends[0] = controller;
        ends[1] = terminal;
        return true;
    }

    // Waits for the end: the exit status, or 128 + the signal that ended it. A terminal's
    // reading end reports EIO, not end of file, once the program has closed it.
    int finish() {
        // Both reads run until the program has closed that stream, so they normally return only
        // once it exits. Standard error is drained first, then standard output.
        m_standardError = readAll(m_errors);
        m_standardOutput = readAll(m_output);
        int status = 0;
        // waitpid is repeated only when a signal interrupts it. m_pid is reset so the destructor
        // does not kill or wait again.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        // A program that exits with status 130 yields 130. One ended by SIGKILL (9) yields 128 + 9
        // = 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const QByteArray& standardOutput() const { return m_standardOutput; }
    const QByteArray& standardError() const { return m_standardError; }

private:
    // -1 means not started or already reaped, and started(), the destructor and finish() rely on
    // that.
    pid_t m_pid = -1;
    // Reading end of the standard output pipe, or -1 if it was never opened. The destructor closes
    // it.
    int m_output = -1;
    // Reading end of standard error, pipe or terminal controller, or -1. The destructor closes it.
    int m_errors = -1;
    QByteArray m_standardOutput;
    QByteArray m_standardError;
};

} // namespace

// vondle-cli list, extract and test from the outside: what they print and how they exit.
class TestUnpackCli final : public QObject {
    Q_OBJECT

private:
    // Absolute path of a name inside the shared fixture folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Starts the program with the given arguments through runProcessSplit's defaults and returns
    // its separated streams and exit code.
    SplitProcessResult run(const QStringList& arguments) {
        return runProcessSplit(cliProgram(), arguments);
    }

    // The shared fixture folder, created with the object and removed when it is destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // The Python script runs with m_dir as its working folder, so its relative names land there.
    // It creates good.zip with a file, a folder entry and a nested file, and slip.zip with a
    // member climbing out through "../". damaged.zip is 64 KiB of random data with the byte at
    // offset 4000 inverted. It also makes copy.zip, dashes.zip with option-like names, and
    // legacy.zip, whose name is written in GBK with the UTF-8 flag bit 0x800 cleared.
    void initTestCase() {
        QVERIFY(QFileInfo(cliProgram()).isExecutable());
        QVERIFY(m_dir.isValid());
        QVERIFY(runPython(QStringLiteral(R"(
import os, shutil, zipfile
with zipfile.ZipFile('good.zip', 'w') as z:
    z.writestr('a.txt', 'a')
    z.writestr('dir/', '')
    z.writestr('dir/b.txt', 'bb')
with zipfile.ZipFile('slip.zip', 'w') as z:
    z.writestr('../evil.txt', 'x')
with zipfile.ZipFile('damaged.zip', 'w') as z:
    z.writestr('data.bin', os.urandom(65536))
data = bytearray(open('damaged.zip', 'rb').read())
data[4000] ^= 0xFF
open('damaged.zip', 'wb').write(data)
shutil.copy('good.zip', 'copy.zip')
with zipfile.ZipFile('dashes.zip', 'w') as z:
    z.writestr('-dash', 'd')
    z.writestr('--help', 'h')
    z.writestr('a.txt', 'a')
    z.writestr('dir/b.txt', 'bb')
class Gbk(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return '说明.txt'.encode('gbk'), self.flag_bits & ~0x800
with zipfile.ZipFile('legacy.zip', 'w') as z:
    z.writestr(Gbk('legacy'), 'x')
open('secret.txt', 'w').write('secret')
)"),
                          m_dir.path()));
        // pipe.zip is a named pipe with mode 0600. A reader that opened it would wait for a writer
        // that never comes.
        QCOMPARE(::mkfifo(encoded(path(QStringLiteral("pipe.zip"))).constData(), 0600), 0);
        // An encrypted-header RAR is copied in as locked.rar, whose member list itself needs a
        // password.
        QVERIFY(QFile::copy(fixturesDir() + QStringLiteral("/rar/rar4_encrypted_headers.rar"),
                            path(QStringLiteral("locked.rar"))));
        // 7zz packs secret.txt into locked.zip as an encrypted ZIP, with "abc" passed to run7zz
        // along with the -p switch.
        QCOMPARE(run7zz({QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-p"),
                         path(QStringLiteral("locked.zip")), path(QStringLiteral("secret.txt"))},
                        QStringLiteral("abc"))
                     .exitCode,
                 0);
    }

    // A ZIP name stored in GBK is guessed right; --name-encoding reads it otherwise.
    void nameEncodingOverridesTheGuess() {
        // With no option the GBK name is guessed and shown correctly. --name-encoding replaces
        // that guess, and the same stored bytes then read differently under Big5 and KOI8-R.
        const QString legacy = path(QStringLiteral("legacy.zip"));
        const SplitProcessResult guessed = run({QStringLiteral("list"), legacy});
        QCOMPARE(guessed.exitCode, 0);
        // Plain listing: the size right-aligned in 14 columns, two spaces, then the name.
        QCOMPARE(guessed.standardOutput, QByteArray("             1  说明.txt\n"));
        const SplitProcessResult chosen =
            run({QStringLiteral("list"), QStringLiteral("--name-encoding"), QStringLiteral("big5"),
                 legacy});
        QCOMPARE(chosen.standardOutput, QByteArray("             1  佽隴.txt\n"));

        const QString folder = path(QStringLiteral("big5-out"));
        QVERIFY(QDir().mkpath(folder));
        const SplitProcessResult extracted =
            run({QStringLiteral("extract"), QStringLiteral("--name-encoding"),
                 QStringLiteral("BIG5"), QStringLiteral("--to"), folder, legacy});
        QCOMPARE(extracted.exitCode, 0);
        // The result is published in a folder named after the archive with " 已解压" appended, inside
        // the --to folder.
        QCOMPARE(folderNames(folder + QStringLiteral("/legacy 已解压")),
                 QStringList{QStringLiteral("佽隴.txt")});

        const SplitProcessResult russian =
            run({QStringLiteral("list"), QStringLiteral("--name-encoding"),
                 QStringLiteral("koi8-r"), legacy});
        QCOMPARE(russian.standardOutput, QByteArray("             1  к╣цВ.txt\n"));

        const SplitProcessResult wrong =
            run({QStringLiteral("list"), QStringLiteral("--name-encoding"), QStringLiteral("gbk"),
                 legacy});
        // gbk is not among the accepted values (gb18030 is), so it is a usage error with exit 2
        // and the list of allowed values.
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(QString::fromUtf8(wrong.standardError)
                    .contains(QStringLiteral("--name-encoding 应为 auto、gb18030、big5、shift_jis、"
                                             "koi8-r、cp866、cp1251、utf-8 或 cp437")));
        // The help text offers the same values joined by "|".
        const QString offered =
            QStringLiteral("auto|gb18030|big5|shift_jis|koi8-r|cp866|cp1251|utf-8|cp437");
        const SplitProcessResult help = run({QStringLiteral("extract"), QStringLiteral("--help")});
        QVERIFY(QString::fromUtf8(help.standardOutput)
                    .contains(QStringLiteral("--name-encoding ") + offered));
    }

    // The compressor cannot take such a password for ZIP: packing is refused before anything
    // is written, reading gets its own sentence instead of "wrong password".
    void zipPasswordsOutsideAsciiAreRefused_data() {
        // Each row holds the arguments and the expected message. All use --password-env, and the
        // test puts a password with Chinese characters into VONDLE_PASSWORD.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");

        const QString locked = path(QStringLiteral("locked.zip"));
        const QString reading =
            QStringLiteral("ZIP 密码只能使用英文字母、数字和符号，无法用这个密码打开 ZIP 压缩包。");
        // Packing refuses with the advice to choose 7z, before new.zip exists.
        QTest::newRow("compress")
            << QStringList{QStringLiteral("compress"),
                           QStringLiteral("--format"),
                           QStringLiteral("zip"),
                           QStringLiteral("--password-env"),
                           QStringLiteral("--output"),
                           path(QStringLiteral("new.zip")),
                           path(QStringLiteral("secret.txt"))}
            << QStringLiteral("ZIP 密码只能使用英文字母、数字和符号；中文密码请选择 7z 格式。");
        // extract and test prefix the message with the archive's path and a full-width colon.
        // list, which reads one archive, prints it without the prefix.
        QTest::newRow("extract") << QStringList{QStringLiteral("extract"),
                                                QStringLiteral("--password-env"), locked}
                                 << locked + QStringLiteral("：") + reading;
        QTest::newRow("test") << QStringList{QStringLiteral("test"),
                                             QStringLiteral("--password-env"), locked}
                              << locked + QStringLiteral("：") + reading;
        QTest::newRow("list") << QStringList{QStringLiteral("list"),
                                             QStringLiteral("--password-env"), locked}
                              << reading;
    }

    // The variable is set only around the run and removed at once, so no later test inherits it.
    // An unchanged folder listing proves that nothing was written. The absence of the
    // wrong-password message shows the refusal came from the password itself.
    void zipPasswordsOutsideAsciiAreRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QStringList before = folderNames(m_dir.path());
        qputenv("VONDLE_PASSWORD", "密码123");
        const SplitProcessResult result = run(arguments);
        qunsetenv("VONDLE_PASSWORD");
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(QString::fromUtf8(result.standardError).contains(message),
                 result.standardError.constData());
        QVERIFY(!result.standardError.contains("密码不正确"));
        QCOMPARE(folderNames(m_dir.path()), before);
    }

    // In the plain listing a folder shows "-" for its size and keeps its trailing slash. --json
    // prints an array of objects with id, path, size and isDirectory, one per member in listing
    // order.
    void listPrintsMembers() {
        const SplitProcessResult plain =
            run({QStringLiteral("list"), path(QStringLiteral("good.zip"))});
        QCOMPARE(plain.exitCode, 0);
        QCOMPARE(plain.standardOutput, QByteArray("             1  a.txt\n"
                                                  "             -  dir/\n"
                                                  "             2  dir/b.txt\n"));
        const SplitProcessResult json = run(
            {QStringLiteral("list"), QStringLiteral("--json"), path(QStringLiteral("good.zip"))});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray entries = QJsonDocument::fromJson(json.standardOutput).array();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(2).toObject(),
                 (QJsonObject{{QStringLiteral("id"), QStringLiteral("dir/b.txt")},
                              {QStringLiteral("path"), QStringLiteral("dir/b.txt")},
                              {QStringLiteral("size"), 2},
                              {QStringLiteral("isDirectory"), false}}));
    }

    // Exit 0 means success, 1 an archive or operation that failed, and 2 a command line that could
    // not be used. An empty message is contained in any output, so those rows check only the exit
    // code and the usage rule.
    void exitCodes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QString good = path(QStringLiteral("good.zip"));
        const QString slip = path(QStringLiteral("slip.zip"));
        const QString damaged = path(QStringLiteral("damaged.zip"));
        const QString locked = path(QStringLiteral("locked.rar"));
        QTest::newRow("list-refused") << QStringList{QStringLiteral("list"), slip} << 1
                                      << QStringLiteral("压缩包包含不安全路径");
        QTest::newRow("list-missing-archive")
            << QStringList{QStringLiteral("list"), path(QStringLiteral("none.zip"))} << 1
            << QStringLiteral("压缩文件不存在");
        QTest::newRow("list-without-archive")
            << QStringList{QStringLiteral("list")} << 2 << QStringLiteral("请指定压缩包");
        QTest::newRow("list-two-archives") << QStringList{QStringLiteral("list"), good, good} << 2
                                           << QStringLiteral("list 一次只读取一个压缩包");
        QTest::newRow("list-unknown-option")
            << QStringList{QStringLiteral("list"), QStringLiteral("--to"), good} << 2
            << QStringLiteral("无法识别的选项：--to");
        QTest::newRow("list-locked-without-password") << QStringList{QStringLiteral("list"), locked}
                                                      << 1 << QStringLiteral("此压缩包需要密码。");
        // With --password-env the RAR's members can be listed using the VONDLE_PASSWORD value set
        // in exitCodes.
        QTest::newRow("list-locked-password-from-environment")
            << QStringList{QStringLiteral("list"), QStringLiteral("--password-env"), locked} << 0
            << QString();
        QTest::newRow("test-good")
            << QStringList{QStringLiteral("test"), good, good} << 0 << QString();
        // A batch with one damaged archive exits 1, and the message is prefixed with that
        // archive's path.
        QTest::newRow("test-damaged")
            << QStringList{QStringLiteral("test"), good, damaged} << 1
            << damaged + QStringLiteral("：压缩包已损坏，或不是支持的格式。");
        QTest::newRow("extract-damaged")
            << QStringList{QStringLiteral("extract"), damaged} << 1
            << damaged + QStringLiteral("：压缩包已损坏，或不是支持的格式。");
        QTest::newRow("extract-without-archive")
            << QStringList{QStringLiteral("extract")} << 2 << QStringLiteral("请指定压缩包");
        // After "--" every argument is an archive's name, one that looks like an option too.
        const QString dashed = QDir::current().absoluteFilePath(QStringLiteral("--help"));
        QTest::newRow("list-help-after-separator")
            << QStringList{QStringLiteral("list"), QStringLiteral("--"), QStringLiteral("--help")}
            << 1 << QStringLiteral("压缩文件不存在");
        QTest::newRow("extract-help-after-separator")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--"),
                           QStringLiteral("--help")}
            << 1 << dashed + QStringLiteral("：压缩文件不存在");
        QTest::newRow("test-help-after-separator")
            << QStringList{QStringLiteral("test"), QStringLiteral("--"), QStringLiteral("--help")}
            << 1 << dashed + QStringLiteral("：压缩文件不存在");
        // Before it, --help asks for the command's help wherever it stands; as an option's value
        // it is that value.
        QTest::newRow("extract-help-among-options")
            << QStringList{QStringLiteral("extract"), good, QStringLiteral("--help")} << 0
            << QString();
        QTest::newRow("extract-only-two-archives")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--only"),
                           QStringLiteral("a.txt"), good, good}
            << 2 << QStringLiteral("使用 --only 时只能指定一个压缩包");
        // --only at the end has no value to take, which is a usage error.
        QTest::newRow("extract-only-without-member")
            << QStringList{QStringLiteral("extract"), good, QStringLiteral("--only")} << 2
            << QStringLiteral("--only 需要压缩包内的一个路径");
        QTest::newRow("extract-only-missing-member")
            << QStringList{QStringLiteral("extract"),
                           QStringLiteral("--only"),
                           QStringLiteral("none.txt"),
                           QStringLiteral("--to"),
                           m_dir.path(),
                           good}
            << 1 << good + QStringLiteral("：压缩包里没有“none.txt”");
        // As the value of --to, "--help" is a folder name, and a folder of that name does not
        // exist.
        QTest::newRow("extract-help-as-folder")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--to"),
                           QStringLiteral("--help"), good}
            << 1 << good + QStringLiteral("：文件或文件夹不存在：") + dashed;
    }

    void exitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Set for every row, though only the --password-env row reads it, and removed right after
        // the run.
        qputenv("VONDLE_PASSWORD", "12345678");
        const SplitProcessResult result = run(arguments);
        qunsetenv("VONDLE_PASSWORD");
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(result.standardError).contains(message),
                 result.standardError.constData());
        // The usage goes to standard output only for the rows that succeed by asking for help.
        const bool help = exitCode == 0 && arguments.contains(QStringLiteral("--help"));
        QCOMPARE(result.standardOutput.startsWith("用法: vondle-cli"), help);
    }

    // A pipe named like an archive, or a device, is refused before any compressor starts: the
    // stand-in fails every run, so its failure would show had one been started, and a real one
    // would wait on the pipe for ever.
    void specialFilesAreRefusedBeforeAnyCompressor_data() {
        // Covers a named pipe with all three commands and /dev/zero, a character device, with
        // test.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("archive");
        const QString pipe = path(QStringLiteral("pipe.zip"));
        QTest::newRow("list a pipe") << QStringLiteral("list") << pipe;
        QTest::newRow("extract a pipe") << QStringLiteral("extract") << pipe;
        QTest::newRow("test a pipe") << QStringLiteral("test") << pipe;
        QTest::newRow("test a device") << QStringLiteral("test") << QStringLiteral("/dev/zero");
    }

    void specialFilesAreRefusedBeforeAnyCompressor() {
        QFETCH(QString, command);
        QFETCH(QString, archive);
        // The compressor given with --compressor is a script that only exits 97. Had the CLI
        // started it, the errors would mention the compressor.
        const QString failing =
            writeScript(path(QStringLiteral("failing/7zz")), QStringLiteral("exit 97"));
        const QStringList before = folderNames(m_dir.path());
        // The 30-second limit bounds the wait if the CLI opened the pipe, since opening it for
        // reading blocks without a writer.
        const SplitProcessResult result = runProcessSplit(
            cliProgram(), {QStringLiteral("--compressor"), failing, command, archive}, {}, 30000);
        QCOMPARE(result.exitCode, 1);
        const QString errors = QString::fromUtf8(result.standardError);
        QVERIFY2(errors.contains(QStringLiteral("这不是普通文件：") + archive), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("压缩器")), qPrintable(errors));
        // The unchanged listing shows no extraction folder was created for the refused input.
        QCOMPARE(folderNames(m_dir.path()), before);
    }

    // Two extractions of one archive into one folder at once: both publish, the second to reach
    // the name under the next number, and neither names a staging folder.
    void racingExtractionsBothPublish() {
        // The archive's bytes are kept to prove at the end that extracting never changes the
        // source.
        const QString good = path(QStringLiteral("good.zip"));
        const QByteArray archive = readFile(good);
        for (int round = 0; round < 6; ++round) {
            const QString folder = path(QStringLiteral("race%1").arg(round));
            QVERIFY(QDir().mkdir(folder));
            std::array<QProcess, 2> runs;
            // Both processes are started before either is waited on, so they compete for the same
            // folder name.
            for (QProcess& run : runs)
                run.start(cliProgram(),
                          {QStringLiteral("extract"), QStringLiteral("--to"), folder, good});
            QStringList printed;
            for (QProcess& run : runs) {
                QVERIFY(run.waitForFinished(60000));
                const QByteArray errors = run.readAllStandardError();
                QVERIFY2(run.exitCode() == 0, errors.constData());
                QVERIFY2(!errors.contains(".varnholt"), errors.constData());
                printed << QString::fromUtf8(run.readAllStandardOutput()).trimmed();
            }
            // Sorting puts "good 已解压" before "good 已解压 (2)", because a prefix sorts first,
            // whichever run finished first.
            printed.sort();
            const QString first = folder + QStringLiteral("/good 已解压");
            const QString second = first + QStringLiteral(" (2)");
            QCOMPARE(printed, (QStringList{first, second}));
            QCOMPARE(folderNames(folder), (QStringList{QStringLiteral("good 已解压"),
                                                       QStringLiteral("good 已解压 (2)")}));
            QCOMPARE(folderNames(first + QStringLiteral("/dir")),
                     QStringList{QStringLiteral("b.txt")});
            // The numbered copy holds the same tree, so neither run's files ended up in the
            // other's folder.
            QCOMPARE(treeFingerprint(first), treeFingerprint(second));
        }
        QCOMPARE(readFile(good), archive);
    }

    // One fresh, numbered folder per archive; a refused archive is reported and skipped.
    void extractBatchGoesOnAfterAFailure() {
        const QString out = path(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(out));
        const QString good = path(QStringLiteral("good.zip"));
        const QString slip = path(QStringLiteral("slip.zip"));
        // The order good, slip, good puts the refused archive in the middle. The second good.zip
        // still gets "(2)" because the first name is taken, and the batch exits 1 because one item
        // failed.
        const SplitProcessResult result =
            run({QStringLiteral("extract"), QStringLiteral("--to"), out, good, slip, good});
        QCOMPARE(result.exitCode, 1);
        const QString first = out + QStringLiteral("/good 已解压");
        const QString second = out + QStringLiteral("/good 已解压 (2)");
        // Standard output lists only the published folders, one per line, and nothing for
        // slip.zip.
        QCOMPARE(QString::fromUtf8(result.standardOutput), first + u'\n' + second + u'\n');
        const QString errors = QString::fromUtf8(result.standardError);
        QVERIFY(errors.contains(slip + QStringLiteral("：压缩包包含不安全路径")));
        QVERIFY(errors.contains(QStringLiteral("已完成 2 项，1 项未完成")));
        QCOMPARE(folderNames(out),
                 (QStringList{QStringLiteral("good 已解压"), QStringLiteral("good 已解压 (2)")}));
        QCOMPARE(treeFingerprint(first), treeFingerprint(second));
        QCOMPARE(folderNames(first), (QStringList{QStringLiteral("a.txt"), QStringLiteral("dir")}));

        // Without --to, the folder goes beside the archive.
        const QString copy = path(QStringLiteral("copy.zip"));
        // Without --to the folder goes beside copy.zip in m_dir, and the summary for one archive
        // is printed on standard error.
        const SplitProcessResult beside = run({QStringLiteral("extract"), copy});
        QCOMPARE(beside.exitCode, 0);
        QCOMPARE(QString::fromUtf8(beside.standardOutput).trimmed(),
                 path(QStringLiteral("copy 已解压")));
        QVERIFY(QString::fromUtf8(beside.standardError)
                    .contains(QStringLiteral("解压完成 · 1 个压缩包，原文件已保留")));
    }

    // --only takes the next argument as a member's name whatever it looks like, a folder as list
    // shows it (with its slash) included; the members not named stay in the archive.
    void extractOnlyTheChosen() {
        const QString out = path(QStringLiteral("only"));
        QVERIFY(QDir().mkdir(out));
        // Each --only takes the next argument as a member, so "--help" is a name, not a help
        // request. "dir/" selects the folder with its contents, while a.txt is not named and stays
        // out.
        const SplitProcessResult result =
            run({QStringLiteral("extract"), QStringLiteral("--only"), QStringLiteral("-dash"),
                 QStringLiteral("--only"), QStringLiteral("--help"), QStringLiteral("--only"),
                 QStringLiteral("dir/"), QStringLiteral("--to"), out,
                 path(QStringLiteral("dashes.zip"))});
        QCOMPARE(result.exitCode, 0);
        const QString published = out + QStringLiteral("/dashes 已解压");
        QCOMPARE(QString::fromUtf8(result.standardOutput), published + u'\n');
        // treeFingerprint's keys are sorted relative paths: "--help" precedes "-dash" because '-'
        // comes before 'd'.
        QCOMPARE(treeFingerprint(published).keys(),
                 (QStringList{QStringLiteral("--help"), QStringLiteral("-dash"),
                              QStringLiteral("dir"), QStringLiteral("dir/b.txt")}));
        QCOMPARE(readFile(published + QStringLiteral("/-dash")), QByteArray("d"));
        QCOMPARE(readFile(published + QStringLiteral("/--help")), QByteArray("h"));
        QCOMPARE(readFile(published + QStringLiteral("/dir/b.txt")), QByteArray("bb"));
    }

    // A reader that leaves early (`| head -n 1`, also with `2>&1`) ends only the printing: every
    // archive is still unpacked and published, nothing is staged any more, and the run succeeds.
    void closedOutputEndsOnlyThePrinting_data() {
        // The CliRun output mode is stored as int and cast back in the test.
        QTest::addColumn<int>("output");
        QTest::newRow("standard output") << int(CliRun::OutputToClosedPipe);
        QTest::newRow("standard output and error") << int(CliRun::BothToClosedPipe);
    }

    // Two extractions write their paths to a pipe nobody reads. The run must still exit 0 with
    // both folders published and identical.
    void closedOutputEndsOnlyThePrinting() {
        QFETCH(int, output);
        const QString folder = path(QStringLiteral("closed-%1").arg(output));
        QVERIFY(QDir().mkdir(folder));
        const QString good = path(QStringLiteral("good.zip"));
        CliRun run({QStringLiteral("extract"), QStringLiteral("--to"), folder, good, good},
                   CliRun::Output(output));
        QVERIFY(run.started());
        QCOMPARE(run.finish(), 0);
        QCOMPARE(folderNames(folder),
                 (QStringList{QStringLiteral("good 已解压"), QStringLiteral("good 已解压 (2)")}));
        QCOMPARE(treeFingerprint(folder + QStringLiteral("/good 已解压 (2)")),
                 treeFingerprint(folder + QStringLiteral("/good 已解压")));
        // Only when standard error is still read can its summary be checked. In the both-closed
        // case it goes to the readerless pipe too.
        if (output == CliRun::OutputToClosedPipe)
            QVERIFY(QString::fromUtf8(run.standardError())
                        .contains(QStringLiteral("解压完成 · 2 个压缩包，原文件已保留")));
    }

    // On a terminal the progress is one redrawn line; once the job is done it says so and no
    // longer promises a speed or a time left.
    void progressLineEndsWithTheCompletion() {
        // Standard error is a pseudo-terminal, so the CLI draws its progress as a redrawn line
        // there.
        const QString folder = path(QStringLiteral("terminal"));
        QVERIFY(QDir().mkdir(folder));
        CliRun run({QStringLiteral("extract"), QStringLiteral("--to"), folder,
                    path(QStringLiteral("good.zip"))},
                   CliRun::ErrorsOnTerminal);
        QVERIFY(run.started());
        QCOMPARE(run.finish(), 0);
        // Each redraw starts with a carriage return and the escape that erases to the end of the
        // line. Output beginning with it gives an empty first piece, and the second piece is the
        // first state drawn.
        const QStringList redrawn =
            QString::fromUtf8(run.standardError()).split(QStringLiteral("\r\033[K"));
        QVERIFY2(redrawn.size() >= 3, run.standardError().constData());
        QCOMPARE(redrawn.first(), QString());
        QCOMPARE(redrawn.at(1), QStringLiteral("正在解压"));
        // The last piece is the 100% line and the summary. The pseudo-terminal turns each newline
        // into "\r\n", so splitting leaves an empty string after the final one.
        QCOMPARE(redrawn.last().split(QStringLiteral("\r\n")),
                 (QStringList{QStringLiteral("解压完成 100%"),
                              QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"), QString()}));
    }

    // A closed terminal ends a run as Ctrl-C and kill do: cancelled, exit 130, nothing left.
    void interruptsCancel_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // Each signal gets its own folder with the script as compressor and an a.bz2 whose bytes the
    // script never reads. Both streams are read through pipes.
    void interruptsCancel() {
        QFETCH(int, signal);
        const QString folder = path(QStringLiteral("signal-%1").arg(signal));
        const QString fake = writeScript(folder + QStringLiteral("/fake/7zz"), slowCompressor);
        const QString archive = folder + QStringLiteral("/a.bz2");
        writeFile(archive, "not read by the fake");
        CliRun run({QStringLiteral("--compressor"), fake, QStringLiteral("extract"), archive},
                   CliRun::ReadOutput);
        QVERIFY(run.started());
        // Interrupts once the compressor has unpacked into the staging folder.
        const auto unpacking = [&] {
            for (const QString& stage : stagingFoldersIn(folder)) {
                if (QFileInfo::exists(folder + u'/' + stage + QStringLiteral("/extracted/a")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(unpacking(), 30000);
        run.signal(signal);
        // finish() would give 143 for a SIGTERM kill or 129 for SIGHUP. Expecting 130 for all
        // three means the program catches each signal and exits on its own.
        QCOMPARE(run.finish(), 130);
        QVERIFY2(QString::fromUtf8(run.standardError()).contains(QStringLiteral("操作已取消")),
                 run.standardError().constData());
        QCOMPARE(run.standardOutput(), QByteArray());
        // Only the archive and the script's folder remain: the staging folder is removed and
        // nothing is published.
        QCOMPARE(folderNames(folder),
                 (QStringList{QStringLiteral("a.bz2"), QStringLiteral("fake")}));
    }
};

// Supplies main with a QCoreApplication, which is enough for QProcess, the timers behind
// QTRY_VERIFY and the test runner.
QTEST_GUILESS_MAIN(TestUnpackCli)
#include "tst_unpackcli.moc"
