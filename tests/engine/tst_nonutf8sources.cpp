#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/pack/FileCopier.h"
#include "records/ArchiveOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;

namespace {

// "报告.txt" in GBK, as an old ZIP unpacked by a tool that kept the bytes leaves it.
const QByteArray gbkName = "\xb1\xa8\xb8\xe6.txt";

} // namespace

// Sources whose names are not UTF-8 are copied and packed by the bytes the walk found.
class TestNonUtf8Sources final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A folder "docs" below `parent` holding the GBK-named file and a UTF-8 one.
    QString makeDocs(const QString& parent) {
        const QString docs = parent + QStringLiteral("/docs");
        QDir().mkpath(docs);
        vondle::test::writeFileNamed(QFile::encodeName(docs) + '/' + gbkName, "gbk\n");
        vondle::test::writeFile(docs + QStringLiteral("/说明.txt"), "utf8\n");
        return docs;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanupTestCase() { vondle::test::removeTree(m_dir.path()); }

    void copyKeepsTheNameBytes() {
        const QString base = m_dir.filePath(QStringLiteral("copy"));
        const QString docs = makeDocs(base);
        const QString into = base + QStringLiteral("/into");
        QVERIFY(QDir().mkpath(into));

        QCOMPARE(vondle::test::outcomeOf([&] { FileCopier::copyInput(docs, into, {}); }),
                 QStringLiteral("ok"));
        const QByteArray copied = QFile::encodeName(into) + "/docs/";
        QCOMPARE(vondle::test::readFileNamed(copied + gbkName), QByteArray("gbk\n"));
        QCOMPARE(vondle::test::readFileNamed(copied + QByteArray("说明.txt")),
                 QByteArray("utf8\n"));
    }

    // Inputs from two folders are copied into one before packing.
    void crossFolderCompression() {
        const QString base = m_dir.filePath(QStringLiteral("pack"));
        const QString docs = makeDocs(base + QStringLiteral("/a"));
        const QString other = base + QStringLiteral("/b/other.txt");
        vondle::test::writeFile(other, "other\n");
        const QString archive = base + QStringLiteral("/out.zip");

        ArchiveEngine engine(vondle::test::bundled7zz());
        QCOMPARE(vondle::test::outcomeOf([&] {
                     engine.compress({docs, other}, archive,
                                     ArchiveOptions(ArchiveFormat::Zip, 1, QString(), 0, true), {});
                 }),
                 QStringLiteral("ok"));
        const std::optional<vondle::test::ArchiveMembers> members =
            vondle::test::listWith7zz(archive);
        QVERIFY(members);
        // The GBK name keeps its bytes; the listing reads them as UTF-8.
        QStringList expected = {QStringLiteral("docs"), QString::fromUtf8("docs/" + gbkName),
                                QStringLiteral("docs/说明.txt"), QStringLiteral("other.txt")};
        expected.sort();
        QCOMPARE(members->keys(), expected);
    }
};

QTEST_GUILESS_MAIN(TestNonUtf8Sources)
#include "tst_nonutf8sources.moc"
