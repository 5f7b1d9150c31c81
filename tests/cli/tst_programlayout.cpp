#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle::test;

// Where a copy of vondle-cli finds the programs it starts: lib/vondle beside its bin folder, as
// installed under /usr, or the data folder share/vondle of a tree laid out without it.
class TestProgramLayout final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpersAreFoundBesideTheProgram_data() {
        QTest::addColumn<QStringList>("compressors");
        QTest::addColumn<QString>("found");
        QTest::newRow("installed: lib/vondle")
            << QStringList{QStringLiteral("lib/vondle")} << QStringLiteral("lib/vondle");
        QTest::newRow("lib/vondle before share/vondle")
            << QStringList{QStringLiteral("share/vondle"), QStringLiteral("lib/vondle")}
            << QStringLiteral("lib/vondle");
        QTest::newRow("a tree without lib/vondle: share/vondle")
            << QStringList{QStringLiteral("share/vondle")} << QStringLiteral("share/vondle");
    }
    void helpersAreFoundBesideTheProgram() {
        QFETCH(QStringList, compressors);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath(QStringLiteral("usr/bin/vondle-cli"));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/bin"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/vondle"))));
        QVERIFY(QFile::copy(cliProgram(), program));
        // Each stand-in says where it lies, in the line a compressor's version starts with.
        for (const QString& folder : compressors)
            writeScript(root.filePath(QStringLiteral("usr/") + folder + QStringLiteral("/7zz")),
                        QStringLiteral("echo '7-Zip stand-in in ") + folder + QLatin1Char('\''));

        const SplitProcessResult result = runProcessSplit(program, {QStringLiteral("--version")});
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        const QList<QByteArray> lines = result.standardOutput.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("vondle-cli "));
        QCOMPARE(QString::fromUtf8(lines[1]), QStringLiteral("7-Zip stand-in in ") + found);
    }
};

QTEST_GUILESS_MAIN(TestProgramLayout)
#include "tst_programlayout.moc"
