#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/runner/HeldPrograms.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;
using namespace vondle::test;

// A package removed or upgraded under the running program: the compressor it held at its start
// keeps running, whatever lies under its name since.
class TestHeldPrograms final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heldCompressorOutlivesItsName() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString compressor = folder.filePath(QStringLiteral("7zz"));
        QVERIFY(QFile::copy(bundled7zz(), compressor));
        HeldPrograms::hold(compressor);
        ArchiveEngine engine(compressor);
        const QString version = engine.compressorVersion();
        QVERIFY2(version.startsWith(QStringLiteral("7-Zip")), qPrintable(version));

        // Removed, as a package's purge does.
        QVERIFY(QFile::remove(compressor));
        QCOMPARE(engine.compressorVersion(), version);

        // Another file under the name, as an upgrade puts it: the held one still runs.
        writeScript(compressor, QStringLiteral("echo '7-Zip impostor'"));
        QCOMPARE(engine.compressorVersion(), version);
    }

    // A script runs by name, as its interpreter needs: holding it changes nothing.
    void scriptsAreNotHeld() {
        QTemporaryDir folder;
        const QString script = writeScript(folder.filePath(QStringLiteral("7zz")),
                                           QStringLiteral("echo '7-Zip stand-in'"));
        HeldPrograms::hold(script);
        QVERIFY(!HeldPrograms::executableFor(script));
        QCOMPARE(ArchiveEngine(script).compressorVersion(), QStringLiteral("7-Zip stand-in"));
    }
};

QTEST_GUILESS_MAIN(TestHeldPrograms)
#include "tst_heldprograms.moc"
