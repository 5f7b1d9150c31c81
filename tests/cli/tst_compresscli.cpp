/*
 * Runs vondle-cli compress as a separate process against folders prepared by PackingFixture. It
 * checks what the program prints on standard output and error, the exit status it ends with, and
 * what it leaves in the output folder. initTestCase prepares the program once, and each test
 * function is bracketed by the fixture's prepareTest and verifyAndClearTest. The data-driven tests
 * pair a table of rows with a runner that puts the fixture's folders into the arguments. Archives
 * the program produces are read back with 7zz and compared by member names only.
 */
#include "common/PackingFixture.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <csignal>

using namespace vondle::test;

// `vondle-cli compress`: what it prints, which exit status it ends with, and that it publishes
// nothing when it refuses or is interrupted.
class TestCompressCli final : public QObject, private PackingFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test: each later test starts cliProgram(), so a program that cannot
    // be executed fails here instead of failing every test separately.
    void initTestCase() {
        prepareProgram();
        QVERIFY(QFileInfo(cliProgram()).isExecutable());
    }
    void init() { prepareTest(); }
    void cleanup() { verifyAndClearTest(); }

    // Packs the same folder twice with --to into one output folder. The first run prints the path
    // of 素材.zip, and the second finds that name taken and prints 素材 (2).zip. Each run's standard
    // output is exactly the published path and one newline.
    void cliNumbersTakenNames() {
        const QStringList arguments = {QStringLiteral("compress"), QStringLiteral("--to"), m_out,
                                       src(QStringLiteral("素材"))};
        const SplitProcessResult first = runProcessSplit(cliProgram(), arguments);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(QString::fromUtf8(first.standardOutput), out(QStringLiteral("素材.zip\n")));
        const SplitProcessResult second = runProcessSplit(cliProgram(), arguments);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(QString::fromUtf8(second.standardOutput), out(QStringLiteral("素材 (2).zip\n")));
        // Exactly two entries: the second run published under the numbered name instead of
        // replacing the first archive.
        QCOMPARE(folderNames(m_out).size(), 2);
        // Only the member names are compared, so both archives must hold the same entries that
        // packing the source folder would produce, not necessarily the same bytes.
        const QMap<QString, QString> expected = packedTree({src(QStringLiteral("素材"))});
        for (const QString& name : {QStringLiteral("素材.zip"), QStringLiteral("素材 (2).zip")}) {
            const std::optional<ArchiveMembers> members = listWith7zz(out(name));
            QVERIFY(members);
            QCOMPARE(members->keys(), expected.keys());
        }
    }

    // Two runs packing same-named folders into one folder at once both publish: the one that
    // comes second to the name takes the next number. With --output the user named the exact
    // file: one run publishes, the other refuses in plain words.
    void cliRunsRacingForOneName_data() {
        QTest::addColumn<bool>("exact");
        QTest::newRow("--to: the second numbers its archive") << false;
        QTest::newRow("--output: the second refuses") << true;
    }
    // Each round starts two runs at once. With --to, both must exit 0 and the two archives get
    // pkg.zip and pkg (2).zip. With --output, exactly one publishes and the other exits 1 with
    // empty standard output.
    void cliRunsRacingForOneName() {
        QFETCH(bool, exact);
        // Both inputs end in a folder named pkg, so they compete for one archive name. Their
        // 300,000 random bytes from different seeds, and their different file names, let each
        // archive be matched to its input.
        addSource(QStringLiteral("left/pkg/left.txt"), randomBytes(300'000, 1));
        addSource(QStringLiteral("right/pkg/right.txt"), randomBytes(300'000, 2));
        const QStringList inputs = {src(QStringLiteral("left/pkg")),
                                    src(QStringLiteral("right/pkg"))};
        const QStringList members = {QStringLiteral("left.txt"), QStringLiteral("right.txt")};
        // Five rounds, each in a fresh folder, make it likelier that the two runs really overlap
        // when they reach the name at least once.
        for (int round = 0; round < 5; ++round) {
            const QString folder = out(QStringLiteral("round%1").arg(round));
            QVERIFY(QDir().mkpath(folder));
            const QString exactFile = folder + QStringLiteral("/pkg.zip");
            std::array<QProcess, 2> runs;
            // Both processes are started before either is waited on, so they run at the same time.
            for (int i = 0; i < 2; ++i) {
                const QStringList where = exact ? QStringList{QStringLiteral("--output"), exactFile}
                                                : QStringList{QStringLiteral("--to"), folder};
                runs[i].start(cliProgram(), QStringList{QStringLiteral("compress")} + where +
                                                QStringList{inputs[i]});
            }
            QStringList printed;
            int refused = 0;
            for (int i = 0; i < 2; ++i) {
                // Each run gets up to 60 seconds. Runs are read in start order, but which one got
                // which name is settled only after sorting below.
                QVERIFY(runs[i].waitForFinished(60000));
                const QString output = QString::fromUtf8(runs[i].readAllStandardOutput());
                const QString errors = QString::fromUtf8(runs[i].readAllStandardError());
                // Neither a publishing nor a refusing run may mention the .varnholt text in its
                // errors.
                QVERIFY2(!errors.contains(QStringLiteral(".varnholt")), qPrintable(errors));
                // A non-zero exit is accepted only in the --output case, and only as exit 1 with
                // the already-exists message and nothing on standard output.
                if (runs[i].exitCode() != 0) {
                    QVERIFY(exact);
                    QCOMPARE(runs[i].exitCode(), 1);
                    QVERIFY2(errors.contains(QStringLiteral("目标已存在，不会覆盖")),
                             qPrintable(errors));
                    QCOMPARE(output, QString());
                    ++refused;
                    continue;
                }
                // On success, standard output is the archive path plus a newline, so trimming
                // leaves the path.
                const QString archive = output.trimmed();
                printed << archive;
                // Each run's archive holds its own input.
                const std::optional<ArchiveMembers> listed = listWith7zz(archive);
                QVERIFY(listed);
                // runs[i] packed inputs[i], so its archive must list the folder pkg and that
                // input's one file under it.
                QCOMPARE(listed->keys(),
                         (QStringList{QStringLiteral("pkg"), QStringLiteral("pkg/") + members[i]}));
            }
            // Sorting removes any dependence on finishing order. For example, ".../pkg (2).zip"
            // sorts before ".../pkg.zip" because a space comes before '.'.
            printed.sort();
            if (exact) {
                // One refusal, one printed path equal to the exact file, and a folder holding
                // nothing else: the refusing run leaves no file behind.
                QCOMPARE(refused, 1);
                QCOMPARE(printed, QStringList{exactFile});
                QCOMPARE(folderNames(folder), QStringList{QStringLiteral("pkg.zip")});
            } else {
                QCOMPARE(printed, (QStringList{folder + QStringLiteral("/pkg (2).zip"),
                                               folder + QStringLiteral("/pkg.zip")}));
                QCOMPARE(folderNames(folder),
                         (QStringList{QStringLiteral("pkg (2).zip"), QStringLiteral("pkg.zip")}));
            }
        }
    }

    // Each row holds the arguments, the expected exit code and a piece of the expected standard
    // error. Exit 1 rows are parsed commands refused for their values or paths. Exit 2 rows fail
    // parsing and expect the usage text.
    void cliRefusals_data() {
        QTest::addColumn<QStringList>("arguments"); // %SRC and %OUT stand for the folders
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString input = QStringLiteral("%SRC/素材");
        const QString output = QStringLiteral("%OUT/a.zip");
        const QString command = QStringLiteral("compress");
        const QString usage = QStringLiteral("用法: vondle-cli");
        // "10" parses as a number but lies outside 0–9, so this is a refusal with exit 1. The
        // non-numeric "high" below is a parse error with exit 2.
        QTest::newRow("level out of range") << QStringList{command,
                                                           QStringLiteral("--level"),
                                                           QStringLiteral("10"),
                                                           QStringLiteral("--output"),
                                                           output,
                                                           input}
                                            << 1 << QStringLiteral("压缩等级应为 0–9");
        // The output file would be written inside the folder being packed.
        QTest::newRow("output inside the input")
            << QStringList{command, QStringLiteral("--output"), QStringLiteral("%SRC/素材/a.zip"),
                           input}
            << 1 << QStringLiteral("输出不能位于待压缩目录内");
        // A --name containing "../" would put the archive outside the --to folder.
        QTest::newRow("name that climbs out of the folder")
            << QStringList{command,
                           QStringLiteral("--to"),
                           QStringLiteral("%OUT"),
                           QStringLiteral("--name"),
                           QStringLiteral("../escape"),
                           input}
            << 1 << QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。");
        // --output names the file itself, under the rule that --name and the window follow.
        const std::pair<const char*, QString> outputNames[] = {
            {"--output name with a line break", QStringLiteral("line\nbreak.zip")},
            {"--output name with a colon", QStringLiteral("a:b.zip")},
            {"--output name of a blank and the extension", QStringLiteral(" .zip")}};
        // Adds one row per entry, named by its tag. Each row expects the same message that a bad
        // --name gets.
        for (const auto& [tag, name] : outputNames)
            QTest::newRow(tag) << QStringList{command, QStringLiteral("--output"),
                                              QStringLiteral("%OUT/") + name, input}
                               << 1
                               << QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。");
        QTest::newRow("level is not a number") << QStringList{command,
                                                              QStringLiteral("--level"),
                                                              QStringLiteral("high"),
                                                              QStringLiteral("--output"),
                                                              output,
                                                              input}
                                               << 2 << usage;
        // Neither --output nor --to is given.
        QTest::newRow("no output location") << QStringList{command, input} << 2 << usage;
        // --output and --to together are rejected as a usage error, not resolved by picking one.
        QTest::newRow("two output locations") << QStringList{command,
                                                             QStringLiteral("--output"),
                                                             output,
                                                             QStringLiteral("--to"),
                                                             QStringLiteral("%OUT"),
                                                             input}
                                              << 2 << usage;
        // rar is not accepted as a packing format.
        QTest::newRow("unknown format") << QStringList{command,
                                                       QStringLiteral("--format"),
                                                       QStringLiteral("rar"),
                                                       QStringLiteral("--output"),
                                                       output,
                                                       input}
                                        << 2 << usage;
        // After "--" a name is a name: packing an input called --help, which is not there.
        QTest::newRow("help after the separator is an input")
            << QStringList{command, QStringLiteral("--output"), output, QStringLiteral("--"),
                           QStringLiteral("--help")}
            << 1
            << QStringLiteral("文件或文件夹不存在：") +
                   QDir::current().absoluteFilePath(QStringLiteral("--help"));
        // --fast is not one of the command's options.
        QTest::newRow("unknown option") << QStringList{command, QStringLiteral("--fast"),
                                                       QStringLiteral("--output"), output, input}
                                        << 2 << usage;
    }
    // Every refusal, whatever its exit code, must print nothing on standard output and create
    // nothing in m_out. It must also leave the fixture root holding only out, src and work, so no
    // partial archive or temporary file survives anywhere under it.
    void cliRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // replaceInStrings replaces inside every argument, so "%SRC/素材/a.zip" also becomes a path
        // under m_src.
        arguments.replaceInStrings(QStringLiteral("%SRC"), m_src);
        arguments.replaceInStrings(QStringLiteral("%OUT"), m_out);
        const SplitProcessResult result = runProcessSplit(cliProgram(), arguments);
        QCOMPARE(result.exitCode, exitCode);
        // On failure the raw standard error is shown as the message.
        QVERIFY2(QString::fromUtf8(result.standardError).contains(message),
                 result.standardError.constData());
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(folderNames(m_out), QStringList());
        QCOMPARE(
            folderNames(m_root->path()),
            (QStringList{QStringLiteral("out"), QStringLiteral("src"), QStringLiteral("work")}));
    }

    // Packs bigInput as 7z at level 9 so that compression is still under way when SIGINT arrives.
    // The run must then report cancellation, exit 130, print no path, publish nothing and leave
    // the source tree unchanged.
    void cliInterruptCancels() {
        QProcess process;
        process.start(cliProgram(),
                      {QStringLiteral("compress"), QStringLiteral("--format"), QStringLiteral("7z"),
                       QStringLiteral("--level"), QStringLiteral("9"), QStringLiteral("--output"),
                       out(QStringLiteral("big.7z")), bigInput()});
        QVERIFY(process.waitForStarted());
        // Interrupt once the compressor child runs.
        bool running = false;
        // Polls for up to 30 seconds until the program has a child process or has stopped running.
        // running records which of the two ended the wait.
        QTRY_VERIFY_WITH_TIMEOUT((running = !childProcessesOf(process.processId()).isEmpty()) ||
                                     process.state() != QProcess::Running,
                                 30000);
        // Requiring a child means a run that finished before it could be interrupted fails the
        // test instead of passing without testing cancellation.
        QVERIFY(running);
        // Only the CLI process receives SIGINT, not its compressor child. ::kill returns 0 when
        // the signal was sent.
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
        QVERIFY(process.waitForFinished(30000));
        // NormalExit with code 130 means the program handled the signal and exited by itself
        // rather than being ended by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardError())
                    .contains(QStringLiteral("操作已取消")));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(folderNames(m_out), QStringList());
        // The source tree's fingerprint must match the one recorded before, so cancelling did not
        // touch the inputs.
        QCOMPARE(treeFingerprint(m_big), m_bigPrint);
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, which is enough for QProcess and the
// test runner.
QTEST_GUILESS_MAIN(TestCompressCli)
#include "tst_compresscli.moc"
