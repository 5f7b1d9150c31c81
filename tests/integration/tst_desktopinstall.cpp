/*
 * Integration tests for the installer that puts the program's desktop entry, icons and
 * file-manager actions into one user's data and config folders. Each test installs into a
 * throwaway root through the fixture's install helper, or calls DesktopIntegration::install
 * directly, and then checks the files on disk and the Chinese report lines. The report uses fixed
 * words the tests search for: 已安装 (installed), 已更新 (updated), 已跳过 (skipped), 已移除 (removed), 无需改动
 * (no change needed) and 无需安装 (no install needed). The fixture supplies the shipped folder
 * m_shipped, the scratch root m_root and the file helpers.
 */
#include "common/DesktopFilesFixture.h"
#include "common/TestSupport.h"
#include "integration/desktop/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

using namespace vondle;
using namespace vondle::test;

// Installing the desktop files for one user: every file in place, nothing rewritten the second
// time, the user's own files left alone, older copies of ours replaced, and the program named
// so that the menus find it.
class TestDesktopInstall final : public QObject, private DesktopFilesFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, which all share the fixture's folders and results.
    void initTestCase() { prepareProgram(); }

    void installPutsEveryFileInPlace();
    void secondInstallRewritesNothing();
    void usersOwnFilesAreLeftAlone_data();
    void usersOwnFilesAreLeftAlone();
    void olderCopiesOfOursAreRewritten();
    void whatTheSystemPackageProvidesIsNotInstalledTwice();
    void programPathsThatCannotBeWrittenAreRefused();
    void aFailedWriteIsReportedInChinese();
    void programReference_data();
    void programReference();
};

// Checks the result already held in m_installed rather than installing again, so it needs no root
// of its own.
void TestDesktopInstall::installPutsEveryFileInPlace() {
    const QString data = m_installed.setup.dataHome;
    struct Expected {
        QString target;
        QString source;
        bool executable;
    };
    // Targets start with a slash because they are appended straight to the data home. Only the
    // Dolphin service menus and the Nautilus scripts must come out executable.
    const QList<Expected> expected = {
        {QStringLiteral("/applications/vondle.desktop"), QStringLiteral("vondle.desktop"), false},
        {QStringLiteral("/icons/hicolor/scalable/apps/vondle.svg"), QStringLiteral("vondle.svg"),
         false},
        {QStringLiteral("/icons/hicolor/48x48/apps/vondle.png"), QStringLiteral("vondle-48.png"),
         false},
        {QStringLiteral("/icons/hicolor/128x128/apps/vondle.png"), QStringLiteral("vondle-128.png"),
         false},
        {QStringLiteral("/kio/servicemenus/vondle-compress.desktop"),
         QStringLiteral("dolphin/vondle-compress.desktop"), true},
        {QStringLiteral("/kio/servicemenus/vondle-extract.desktop"),
         QStringLiteral("dolphin/vondle-extract.desktop"), true},
        {QStringLiteral("/nemo/actions/vondle-compress.nemo_action"),
         QStringLiteral("nemo/vondle-compress.nemo_action"), false},
        {QStringLiteral("/nemo/actions/vondle-extract.nemo_action"),
         QStringLiteral("nemo/vondle-extract.nemo_action"), false},
        {QStringLiteral("/nautilus/scripts/用 vondle 压缩"),
         QStringLiteral("nautilus/用 vondle 压缩"), true},
        {QStringLiteral("/nautilus/scripts/用 vondle 解压到此处"),
         QStringLiteral("nautilus/用 vondle 解压到此处"), true},
    };
    for (const Expected& file : expected) {
        const QString target = data + file.target;
        const QFileInfo info(target);
        QVERIFY2(info.isFile(), qPrintable(target));
        // Compares the flag exactly, so a file made executable when it should not be fails as
        // well.
        QCOMPARE(info.permissions().testFlag(QFileDevice::ExeOwner), file.executable);
        QVERIFY2(m_installed.report.contains(QStringLiteral("已安装 ") + target),
                 qPrintable(m_installed.report));
        const QByteArray shipped = readFile(m_shipped + QLatin1Char('/') + file.source);
        const QByteArray installed = readFile(target);
        // Icons must be byte-for-byte copies. Every text file must gain the
        // X-Vondle-Installed=true marker, so it must never be a plain copy.
        if (file.target.contains(QStringLiteral("/icons/")))
            QCOMPARE(installed, shipped);
        else
            QVERIFY2(installed.contains("X-Vondle-Installed=true"), qPrintable(target));
    }
    // Thunar's actions are merged into one file under the config home, not the data home, so they
    // are counted rather than compared.
    const QString thunar = m_installed.setup.configHome + QStringLiteral("/Thunar/uca.xml");
    QCOMPARE(readThunarActions(thunar).size(), 2);
    QVERIFY(m_installed.report.contains(m_installed.setup.program));
}

// Uses its own root so that the first install here starts from nothing.
void TestDesktopInstall::secondInstallRewritesNothing() {
    const QString root = m_root.filePath(QStringLiteral("twice"));
    const Installed first = install(root, QStringLiteral("vondle"));
    QCOMPARE(first.status, 0);
    const auto before = treeFingerprint(root);
    // Records inode numbers because a file replaced by a new one with identical bytes passes the
    // fingerprint but gets a new inode.
    QMap<QString, ino_t> inodes;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        inodes.insert(it.key(), statusOf(root + QLatin1Char('/') + it.key()).st_ino);

    const Installed second = install(root, QStringLiteral("vondle"));
    QCOMPARE(second.status, 0);
    QCOMPARE(treeFingerprint(root), before);
    QVERIFY2(!second.report.contains(QStringLiteral("已安装")) &&
                 !second.report.contains(QStringLiteral("已更新")) &&
                 !second.report.contains(QStringLiteral("已合并")),
             qPrintable(second.report));
    // An exact count, so an item reported twice or left out fails even when no file changed.
    QCOMPARE(second.report.count(QStringLiteral("无需改动 ")), 11);
    for (auto it = inodes.cbegin(); it != inodes.cend(); ++it) {
        // The install record and the desktop database are rewritten with the same contents.
        if (it.key().contains(QStringLiteral("Varnholt/")) ||
            it.key().endsWith(QStringLiteral(".cache")))
            continue;
        QVERIFY2(statusOf(root + QLatin1Char('/') + it.key()).st_ino == it.value(),
                 qPrintable(it.key()));
    }
}

// Paths are relative to the temporary root, whose data subfolder serves as the data home.
void TestDesktopInstall::usersOwnFilesAreLeftAlone_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("link");
    QTest::newRow("application entry")
        << QStringLiteral("data/applications/vondle.desktop") << false;
    QTest::newRow("icon") << QStringLiteral("data/icons/hicolor/48x48/apps/vondle.png") << false;
    QTest::newRow("Dolphin menu") << QStringLiteral("data/kio/servicemenus/vondle-extract.desktop")
                                  << false;
    QTest::newRow("Nautilus script")
        << QStringLiteral("data/nautilus/scripts/用 vondle 压缩") << false;
    QTest::newRow("link to the user's file")
        << QStringLiteral("data/nemo/actions/vondle-compress.nemo_action") << true;
}

// Puts a file without our marker where the installer would write. The installer must skip that
// file, report it, and still install everything else.
void TestDesktopInstall::usersOwnFilesAreLeftAlone() {
    QFETCH(QString, target);
    QFETCH(bool, link);
    // A fresh folder for each row, so no row sees another row's files.
    QTemporaryDir root;
    const QString path = root.filePath(target);
    const QByteArray own = "[Desktop Entry]\nName=mine\n";
    // The link row puts the user's file elsewhere and a symlink at the target. The test then
    // requires the link to stay a link and not be replaced by a regular file.
    if (link) {
        writeFile(root.filePath(QStringLiteral("elsewhere")), own);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), path));
    } else {
        writeFile(path, own);
    }

    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    QCOMPARE(readFile(path), own);
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    QVERIFY2(installed.report.contains(QStringLiteral("已跳过 ") + path),
             qPrintable(installed.report));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("data/applications/vondle.desktop"))).exists());

    // Still the user's on the next run.
    const Installed again = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(readFile(path), own);
    QVERIFY(again.report.contains(QStringLiteral("已跳过 ") + path));
}

// Installs from a changed copy of the shipped folder and then from the real one. Files we wrote
// earlier are replaced, but once the user edits one, it is skipped from then on.
void TestDesktopInstall::olderCopiesOfOursAreRewritten() {
    // An older release shipped another icon and another wording.
    const QString older = m_root.filePath(QStringLiteral("older-release"));
    // cp -a keeps the modes of the shipped files, so only the two edits below differ from the
    // current release.
    QVERIFY(runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), m_shipped, older}).exitCode ==
            0);
    writeFile(older + QStringLiteral("/vondle-48.png"), "an older picture");
    QByteArray entry = readFile(older + QStringLiteral("/vondle.desktop"));
    entry.replace("GenericName=压缩与解压", "GenericName=旧的说法");
    writeFile(older + QStringLiteral("/vondle.desktop"), entry);

    const QString root = m_root.filePath(QStringLiteral("upgrade"));
    // The third argument makes this install read from the older copy instead of m_shipped.
    QCOMPARE(install(root, QStringLiteral("vondle"), older).status, 0);
    const Installed current = install(root, QStringLiteral("vondle"));
    QCOMPARE(current.status, 0);
    const QString icon = root + QStringLiteral("/data/icons/hicolor/48x48/apps/vondle.png");
    const QString application = root + QStringLiteral("/data/applications/vondle.desktop");
    QCOMPARE(readFile(icon), readFile(m_shipped + QStringLiteral("/vondle-48.png")));
    QVERIFY(readFile(application).contains("GenericName=压缩与解压"));
    QVERIFY2(current.report.contains(QStringLiteral("已更新 ") + icon) &&
                 current.report.contains(QStringLiteral("已更新 ") + application),
             qPrintable(current.report));

    // Once the user changed our icon, it is theirs.
    writeFile(icon, "the user's own picture");
    const Installed later = install(root, QStringLiteral("vondle"));
    QCOMPARE(readFile(icon), QByteArray("the user's own picture"));
    QVERIFY(later.report.contains(QStringLiteral("已跳过 ") + icon));
}

// Simulates the system package arriving after a per-user install. Our copies of the packaged files
// are removed, and the one the user edited stays.
void TestDesktopInstall::whatTheSystemPackageProvidesIsNotInstalledTwice() {
    // The files the system package installs, by their place in a data folder.
    const QStringList packaged = {
        QStringLiteral("applications/vondle.desktop"),
        QStringLiteral("icons/hicolor/scalable/apps/vondle.svg"),
        QStringLiteral("icons/hicolor/48x48/apps/vondle.png"),
        QStringLiteral("icons/hicolor/128x128/apps/vondle.png"),
        QStringLiteral("kio/servicemenus/vondle-compress.desktop"),
        QStringLiteral("kio/servicemenus/vondle-extract.desktop"),
        QStringLiteral("nemo/actions/vondle-compress.nemo_action"),
        QStringLiteral("nemo/actions/vondle-extract.nemo_action"),
    };
    const QString root = m_root.filePath(QStringLiteral("system-package"));
    // The system data folder lives inside the test root, so the package's files never touch the
    // real system.
    const QString system = root + QStringLiteral("/usr/share");
    for (const QString& file : packaged)
        writeFile(system + QLatin1Char('/') + file, "as the package installed it");

    // Installed for the user before the package came; then the user edited one menu.
    QCOMPARE(install(root, QStringLiteral("vondle")).status, 0);
    const QString data = root + QStringLiteral("/data/");
    const QString edited = data + QStringLiteral("nemo/actions/vondle-extract.nemo_action");
    writeFile(edited, "the user's own action");

    // The fields go in order: shipped folder, data home, config home, program reference and system
    // data folders. The first system folder does not exist, so the lookup must carry on to the
    // next one.
    DesktopIntegration::Setup setup = {m_shipped,
                                       root + QStringLiteral("/data"),
                                       root + QStringLiteral("/config"),
                                       QStringLiteral("vondle"),
                                       {root + QStringLiteral("/nowhere"), system}};
    // Two runs. The first removes our copies (已移除) and the second finds nothing to install (无需安装).
    // Both name the system file that provides each one.
    for (int run = 1; run <= 2; ++run) {
        QString report;
        QTextStream stream(&report);
        QCOMPARE(DesktopIntegration::install(setup, stream), 0);
        for (const QString& file : packaged) {
            const QString target = data + file;
            if (target == edited) {
                QCOMPARE(readFile(target), QByteArray("the user's own action"));
                QVERIFY2(report.contains(QStringLiteral("已跳过 ") + target), qPrintable(report));
                continue;
            }
            QVERIFY2(!QFileInfo::exists(target), qPrintable(target));
            const QString said =
                (run == 1 ? QStringLiteral("已移除 ") : QStringLiteral("无需安装 ")) + target +
                QStringLiteral("：系统已提供 ") + system + QLatin1Char('/') + file;
            QVERIFY2(report.contains(said), qPrintable(report));
        }
        QVERIFY2(report.contains(QStringLiteral("vondle 已作为系统软件包安装")),
                 qPrintable(report));
        // Nautilus's scripts and Thunar's actions have no system place: they stay the user's.
        QVERIFY(QFileInfo(data + QStringLiteral("nautilus/scripts/用 vondle 压缩")).isFile());
        QCOMPARE(readThunarActions(root + QStringLiteral("/config/Thunar/uca.xml")).size(), 2);
    }
    // The installer must never write to the system copies.
    for (const QString& file : packaged)
        QCOMPARE(readFile(system + QLatin1Char('/') + file),
                 QByteArray("as the package installed it"));
}

// A percent sign in the program path is refused, because desktop entries treat % as the start of a
// field code. The refusal happens before any folder is created.
void TestDesktopInstall::programPathsThatCannotBeWrittenAreRefused() {
    QTemporaryDir root;
    const Installed installed = install(root.path(), root.filePath(QStringLiteral("50%/vondle")));
    QCOMPARE(installed.status, 1);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("data"))));
    QVERIFY(installed.report.contains(QStringLiteral("无法写进菜单")));
}

// Makes the applications folder unwritable so that writing one file fails. The install then
// reports status 1 but still writes the other files.
void TestDesktopInstall::aFailedWriteIsReportedInChinese() {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data/applications"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    Installed installed;
    QVERIFY(runWithFilePermissionsEnforced(
        [&] { installed = install(root.path(), QStringLiteral("vondle")); }));
    // Restores write permission before any check, because a failed QVERIFY returns early and
    // QTemporaryDir cannot delete entries from an unwritable folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString target = folder + QStringLiteral("/vondle.desktop");
    QCOMPARE(installed.status, 1);
    // The report line carries the word 失败 (failed), the target and the access-denied reason, which
    // names the target again.
    QVERIFY2(installed.report.contains(QStringLiteral("失败 ") + target +
                                       QStringLiteral("：没有访问权限：") + target),
             qPrintable(installed.report));
    QVERIFY(!QFileInfo::exists(target));
    // The other files are installed all the same.
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("data/icons/hicolor/scalable/apps/vondle.svg")))
                .isFile());
}

// The plain name vondle is expected only when the program found on PATH is this program itself or
// a link to it. With nothing on PATH, or another vondle there, the absolute path is expected.
void TestDesktopInstall::programReference_data() {
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<bool>("plain");
    const QString running = m_root.filePath(QStringLiteral("build/bin/vondle"));
    writeScript(running, QStringLiteral("exit 0"));
    const QString link = m_root.filePath(QStringLiteral("path-link/vondle"));
    QDir().mkpath(QFileInfo(link).absolutePath());
    // A symlink, so the row below needs the reference to resolve links before comparing.
    QFile::link(running, link);
    QTest::newRow("not on PATH") << QString() << false;
    QTest::newRow("this program on PATH") << running << true;
    QTest::newRow("a link to this program on PATH") << link << true;
    QTest::newRow("another vondle on PATH") << m_stubFolder + QStringLiteral("/vondle") << false;
}

void TestDesktopInstall::programReference() {
    QFETCH(QString, onPath);
    QFETCH(bool, plain);
    // The path goes through ../bin, so the absolute result expected below also shows that the
    // reference is normalized, with build/bin/../bin/vondle becoming build/bin/vondle.
    const QString running = m_root.filePath(QStringLiteral("build/bin/../bin/vondle"));
    const QString reference = DesktopIntegration::programReference(running, onPath);
    QCOMPARE(reference, plain ? QStringLiteral("vondle")
                              : m_root.filePath(QStringLiteral("build/bin/vondle")));
}

QTEST_GUILESS_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
