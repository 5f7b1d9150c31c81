/*
 * Tests how the installer merges the shipped Thunar custom actions into a user's uca.xml: first
 * end to end, through install() on a temporary root, and then directly through
 * ThunarActionMerge::merge on strings. The fixture's helpers write, read and parse the file, and
 * initTestCase must run first because the merge tests read the shipped fragment under m_shipped.
 * The checks cover byte-for-byte keeping of the user's text, replacing our older actions, renaming
 * ours when a user's action holds our id, and that merging a merged result changes nothing.
 */
#include "common/DesktopFilesFixture.h"
#include "common/TestSupport.h"
#include "integration/desktop/ThunarActionMerge.h"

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
    // Runs once before every test; thunarMergeIsStable and thunarActionHoldingOurIdIsTheUsers read
    // the shipped fragment under m_shipped.
    void initTestCase() { findShipped(); }

    void thunarKeepsTheUsersActions();
    void thunarFileThatDoesNotParseIsLeftAlone();
    void thunarMergeIsStable_data();
    void thunarMergeIsStable();
    void thunarActionHoldingOurIdIsTheUsers_data();
    void thunarActionHoldingOurIdIsTheUsers();
    void thunarReportNamesTheIdGivenUp();
};

void TestThunarActions::thunarKeepsTheUsersActions() {
    QTemporaryDir root;
    // The file sits under the temporary root as install() is given root.path(), so the real user
    // configuration is never touched.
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
    // Owner-only permissions, checked again after the merge, so the merged file must keep the mode
    // of the file it replaces.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    const QByteArray merged = readFile(path);
    // indexOf finds the closing tag of the Checksum action, just before our old action; adding 10
    // covers "</action>\n" (9 characters plus the newline). Everything up to there, including the
    // XML declaration and the hand-kept comment, must survive unchanged.
    const qsizetype firstEnd = users.indexOf("</action>\n<action>\n\t<icon>vondle") + 10;
    QVERIFY2(merged.startsWith(users.left(firstEnd)), merged.constData());
    QVERIFY(!merged.contains("旧的压缩"));
    QStringList ids;
    for (const ThunarAction& action : readThunarActions(path))
        ids << action.uniqueId;
    // The user's actions stay first in their own order; ours follow in the fragment's order, with
    // vondle-extract added although the old file lacked it.
    QCOMPARE(ids, QStringList(
                      {QStringLiteral("1600000000000000-1"), QStringLiteral("1600000000000000-2"),
                       QStringLiteral("vondle-compress"), QStringLiteral("vondle-extract")}));
    // The shipped command has "--" before %F, which shows that the old action's command was
    // replaced and not kept.
    QCOMPARE(thunarAction(path, QStringLiteral("vondle-compress")).command,
             QStringLiteral("vondle --compress -- %F"));
    // Only the two user actions are counted as kept; our older action is not one of them.
    QVERIFY2(installed.report.contains(QStringLiteral("保留你自己的 2 个动作")),
             qPrintable(installed.report));
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

    // A second install must be a fixed point: same bytes, and the report says nothing needed
    // changing for this path.
    const Installed again = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(readFile(path), merged);
    QVERIFY(again.report.contains(QStringLiteral("无需改动 ") + path));
}

void TestThunarActions::thunarFileThatDoesNotParseIsLeftAlone() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    // The <name> element is never closed, so the file does not parse.
    const QByteArray broken = "<actions>\n<action>\n<name>half\n</actions>\n";
    writeFile(path, broken);
    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    // A file that cannot be parsed is skipped, not treated as a failure, so the status is still 0.
    QCOMPARE(installed.status, 0);
    QCOMPARE(readFile(path), broken);
    QVERIFY2(installed.report.contains(QStringLiteral("已跳过 ") + path),
             qPrintable(installed.report));
}

void TestThunarActions::thunarMergeIsStable_data() {
    // "kept" is the text of the user's action that must appear verbatim in the merged result; an
    // empty value means the user has no actions.
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("kept");
    QTest::newRow("self-closing") << QStringLiteral("<actions/>") << QString();
    QTest::newRow("one line") << QStringLiteral(
                                     "<actions><action><unique-id>a</unique-id></action></actions>")
                              << QStringLiteral("<action><unique-id>a</unique-id></action>");
    // Indentation, including the indentation before the closing </actions>, must not disturb what
    // is kept.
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
    // Merging works on strings here, with no file system involved; a failed merge yields an empty
    // result, which the QVERIFY catches.
    const auto once = ThunarActionMerge::merge(users, fragment);
    QVERIFY(once);
    QVERIFY(once->text.contains(kept));
    // Each of our two shipped actions appears exactly once, whatever the user's file looked like.
    QCOMPARE(once->text.count(QStringLiteral("<unique-id>vondle-")), 2);
    // Merging the merged text again must change nothing, and the second pass must still count the
    // user's action as kept while recognising ours as ours.
    const auto twice = ThunarActionMerge::merge(once->text, fragment);
    QVERIFY(twice);
    QCOMPARE(twice->text, once->text);
    QCOMPARE(twice->keptActions, kept.isEmpty() ? 0 : 1);
}

// An action holding one of our ids is ours only when it runs vondle (an older release's, however
// its program was quoted): that one is replaced. Any other is the user's and is kept, and ours
// takes the first free numbered id, which a later merge recognises as ours again.
void TestThunarActions::thunarActionHoldingOurIdIsTheUsers_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("ourId"); // what our compress action ends up with
    const QString compress = QStringLiteral("vondle-compress");
    // vondle-compress is taken by a user's action, so ours moves to the first free numbered id.
    QTest::newRow("the user's own program") << compress << QStringLiteral("my-archiver %F") << true
                                            << QStringLiteral("vondle-compress-2");
    // Recognition must match the program's whole name; a prefix match on "vondle" would wrongly
    // replace this action.
    QTest::newRow("a program whose name only starts like ours")
        << compress << QStringLiteral("/usr/bin/vondle-helper %F") << true
        << QStringLiteral("vondle-compress-2");
    // Only the numbered id is taken, so ours keeps the plain id.
    QTest::newRow("the user's, holding the numbered id too")
        << QStringLiteral("vondle-compress-2") << QStringLiteral("my-archiver %F") << true
        << compress;
    QTest::newRow("ours from an older release")
        << compress << QStringLiteral("vondle --compress %F") << false << compress;
    // A single-quoted path whose folder holds a quote, written in the shell's '\'' form, must be
    // unquoted before the program name is compared.
    QTest::newRow("ours, the program quoted with a quote in its folder")
        << compress << QStringLiteral("'/opt/it'\\''s/vondle' --compress -- %F") << false
        << compress;
    // Ours found under a numbered id is replaced, and ours goes back to the plain id.
    QTest::newRow("ours under a numbered id")
        << QStringLiteral("vondle-compress-2") << QStringLiteral("\"/opt/v/vondle\" --compress %F")
        << false << compress;
}

void TestThunarActions::thunarActionHoldingOurIdIsTheUsers() {
    QFETCH(QString, id);
    QFETCH(QString, command);
    QFETCH(bool, kept);
    QFETCH(QString, ourId);
    const QString fragment =
        QString::fromUtf8(readFile(m_shipped + QStringLiteral("/thunar/uca.xml")));
    // toHtmlEscaped keeps quotes and ampersands in the command valid XML; because a kept action is
    // found with contains(), the merge must copy it verbatim, escapes included.
    const QString action = QStringLiteral("<action>\n\t<name>mine</name>\n\t<unique-id>") +
                           id.toHtmlEscaped() + QStringLiteral("</unique-id>\n\t<command>") +
                           command.toHtmlEscaped() + QStringLiteral("</command>\n</action>\n");
    const QString users = QStringLiteral("<actions>\n") + action + QStringLiteral("</actions>\n");
    const auto once = ThunarActionMerge::merge(users, fragment);
    QVERIFY(once);
    QCOMPARE(once->text.contains(action), kept);
    QCOMPARE(once->keptActions, kept ? 1 : 0);
    // Our compress action appears exactly once, under the expected id.
    QCOMPARE(
        once->text.count(QStringLiteral("<unique-id>") + ourId + QStringLiteral("</unique-id>")),
        1);
    QCOMPARE(once->text.count(QStringLiteral("<unique-id>vondle-extract</unique-id>")), 1);
    // renamed holds one entry exactly when ours had to give up the plain id.
    QCOMPARE(once->renamed.size(), ourId == QStringLiteral("vondle-compress") ? 0 : 1);
    // The numbered id must be recognised as ours on the next merge, so the text stays the same.
    const auto twice = ThunarActionMerge::merge(once->text, fragment);
    QVERIFY(twice);
    QCOMPARE(twice->text, once->text);
}

// The installer's report says which of the user's actions made ours change its id.
void TestThunarActions::thunarReportNamesTheIdGivenUp() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    // The user's action takes vondle-extract but runs unzip, so it is kept and ours must be
    // renamed.
    writeFile(path, "<actions>\n<action>\n\t<name>mine</name>\n"
                    "\t<unique-id>vondle-extract</unique-id>\n"
                    "\t<command>unzip %f</command>\n</action>\n</actions>\n");
    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    QStringList commands;
    for (const ThunarAction& action : readThunarActions(path))
        commands << action.uniqueId + QLatin1Char(' ') + action.command;
    // Ours take the fragment's order after the user's action, and only extract moves, to
    // vondle-extract-2.
    QCOMPARE(commands, (QStringList{QStringLiteral("vondle-extract unzip %f"),
                                    QStringLiteral("vondle-compress vondle --compress -- %F"),
                                    QStringLiteral("vondle-extract-2 vondle --extract -- %F")}));
    // The report names both the id the user's action holds and the id ours moved to.
    QVERIFY2(installed.report.contains(QStringLiteral(
                 "保留你自己的 1 个动作；你的动作已使用标识 vondle-extract，vondle 的动作改用 "
                 "vondle-extract-2")),
             qPrintable(installed.report));
}

// Runs without a GUI application, since only files and strings are involved.
QTEST_GUILESS_MAIN(TestThunarActions)
#include "tst_thunaractions.moc"
