#include "common/DesktopFilesFixture.h"
#include "common/TestSupport.h"
#include "integration/ThunarActionMerge.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;
using namespace vondle::test;

// Thunar keeps all its custom actions in one file of the user's: ours are merged into it, the
// user's own kept, and a file that does not parse left as it is.
class TestThunarActions final : public QObject, private DesktopFilesFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { findShipped(); }

    void thunarKeepsTheUsersActions();
    void thunarFileThatDoesNotParseIsLeftAlone();
    void thunarMergeIsStable_data();
    void thunarMergeIsStable();
};

void TestThunarActions::thunarKeepsTheUsersActions() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    const QByteArray users =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<actions>\n"
        "<action>\n"
        "\t<icon>utilities-terminal</icon>\n"
        "\t<name>在这里打开终端</name>\n"
        "\t<unique-id>1600000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description>终端 &amp; 其他</description>\n"
        "\t<patterns>*</patterns>\n"
        "\t<startup-notify/>\n"
        "\t<directories/>\n"
        "</action>\n"
        "<!-- kept by hand -->\n"
        "<action>\n"
        "\t<icon></icon>\n"
        "\t<name>Checksum</name>\n"
        "\t<unique-id>1600000000000000-2</unique-id>\n"
        "\t<command>sha256sum %F</command>\n"
        "\t<description></description>\n"
        "\t<patterns>*</patterns>\n"
        "\t<other-files/>\n"
        "</action>\n"
        // An action of ours from an older release: replaced, not kept beside the new one.
        "<action>\n"
        "\t<icon>vondle</icon>\n"
        "\t<name>旧的压缩</name>\n"
        "\t<unique-id>vondle-compress</unique-id>\n"
        "\t<command>vondle --compress %F</command>\n"
        "\t<patterns>*</patterns>\n"
        "\t<other-files/>\n"
        "</action>\n"
        "</actions>\n";
    writeFile(path, users);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    const QByteArray merged = readFile(path);
    const qsizetype firstEnd = users.indexOf("</action>\n<action>\n\t<icon>vondle") + 10;
    QVERIFY2(merged.startsWith(users.left(firstEnd)), merged.constData());
    QVERIFY(!merged.contains("旧的压缩"));
    QStringList ids;
    for (const ThunarAction& action : readThunarActions(path))
        ids << action.uniqueId;
    QCOMPARE(ids, QStringList(
                      {QStringLiteral("1600000000000000-1"), QStringLiteral("1600000000000000-2"),
                       QStringLiteral("vondle-compress"), QStringLiteral("vondle-extract")}));
    QCOMPARE(thunarAction(path, QStringLiteral("vondle-compress")).command,
             QStringLiteral("vondle --compress -- %F"));
    QVERIFY2(installed.report.contains(QStringLiteral("保留你自己的 2 个动作")),
             qPrintable(installed.report));
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

    const Installed again = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(readFile(path), merged);
    QVERIFY(again.report.contains(QStringLiteral("无需改动 ") + path));
}

void TestThunarActions::thunarFileThatDoesNotParseIsLeftAlone() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    const QByteArray broken = "<actions>\n<action>\n<name>half\n</actions>\n";
    writeFile(path, broken);
    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    QCOMPARE(readFile(path), broken);
    QVERIFY2(installed.report.contains(QStringLiteral("已跳过 ") + path),
             qPrintable(installed.report));
}

void TestThunarActions::thunarMergeIsStable_data() {
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("kept");
    QTest::newRow("self-closing") << QStringLiteral("<actions/>") << QString();
    QTest::newRow("one line") << QStringLiteral(
                                     "<actions><action><unique-id>a</unique-id></action></actions>")
                              << QStringLiteral("<action><unique-id>a</unique-id></action>");
    QTest::newRow("indented") << QStringLiteral(
                                     "<?xml version=\"1.0\"?>\n<actions>\n  <action>\n    "
                                     "<unique-id>b</unique-id>\n  </action>\n  </actions>\n")
                              << QStringLiteral(
                                     "  <action>\n    <unique-id>b</unique-id>\n  </action>\n");
}

void TestThunarActions::thunarMergeIsStable() {
    QFETCH(QString, users);
    QFETCH(QString, kept);
    const QString fragment =
        QString::fromUtf8(readFile(m_shipped + QStringLiteral("/thunar/uca.xml")));
    const auto once = ThunarActionMerge::merge(users, fragment);
    QVERIFY(once);
    QVERIFY(once->text.contains(kept));
    QCOMPARE(once->text.count(QStringLiteral("<unique-id>vondle-")), 2);
    const auto twice = ThunarActionMerge::merge(once->text, fragment);
    QVERIFY(twice);
    QCOMPARE(twice->text, once->text);
    QCOMPARE(twice->keptActions, kept.isEmpty() ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestThunarActions)
#include "tst_thunaractions.moc"
