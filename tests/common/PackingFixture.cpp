/*
 * Builds the folders that packing tests work in and the tree that unpacking should give back.
 * prepareProgram runs once and writes a 32 MiB random input into a shared folder, keeping its
 * fingerprint. prepareTest gives each test a fresh temporary root with src/, out/ and work/, fills
 * src/ with awkward names and records its fingerprint. verifyAndClearTest compares src/ with that
 * fingerprint and looks for leftover staging folders before deleting the root. addSource keeps the
 * recorded fingerprint in step when a test adds sources.
 */
#include "common/PackingFixture.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace vondle::test {

// Each input's whole parent folder is fingerprinted, so the keys are relative to that parent. For
// example, /x/src/素材 yields "素材", "素材/readme.txt" and so on.
QMap<QString, QString> packedTree(const QStringList& inputs) {
    QMap<QString, QString> result;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        const QString name = info.fileName();
        const QMap<QString, QString> parent = treeFingerprint(info.absolutePath());
        for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
            // Matching on name plus '/' keeps a sibling such as "素材2" out when the input is "素材".
            if (it.key() == name || it.key().startsWith(name + QLatin1Char('/')))
                result.insert(it.key(), it.value());
        }
    }
    return result;
}

void PackingFixture::prepareProgram() {
    QVERIFY(QFileInfo(bundled7zz()).isExecutable());
    QVERIFY(m_shared.isValid());
    m_big = m_shared.filePath(QStringLiteral("big"));
    // The fixed seed makes big.bin the same bytes on every run; random bytes do not compress.
    writeFile(m_big + QStringLiteral("/payload/big.bin"), randomBytes(bigFileBytes, 42));
    m_bigPrint = treeFingerprint(m_big);
}

// A new QTemporaryDir per test means the reset in verifyAndClearTest, or the replacement here,
// deletes everything the previous test left. src/ needs no mkpath because writeFile creates
// parents.
void PackingFixture::prepareTest() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_src = m_root->filePath(QStringLiteral("src"));
    m_out = m_root->filePath(QStringLiteral("out"));
    m_work = m_root->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_out));
    QVERIFY(QDir().mkpath(m_work));
    QByteArray text;
    // 1200 lines that cycle through only seven variants give text that compresses well.
    for (int i = 0; i < 1200; ++i)
        text += "一行可以压缩的文字 line " + QByteArray::number(i % 7) + '\n';
    writeFile(src(QStringLiteral("素材/readme.txt")), text);
    writeFile(src(QStringLiteral("素材/空文件.txt")), {});
    writeFile(src(QStringLiteral("素材/.hidden")), "h");
    writeFile(src(QStringLiteral("素材/with space.txt")), "space");
    writeFile(src(QStringLiteral("素材/sub/deeper/data.bin")), randomBytes(64 * 1024, 1));
    QVERIFY(QDir().mkpath(src(QStringLiteral("素材/empty-folder"))));
    writeFile(src(QStringLiteral("-notes.txt")), "a name that looks like a switch");
    writeFile(src(QStringLiteral("star*.txt")), "a name that looks like a wildcard");
    // If "star*.txt" were taken as a pattern, this file would be picked up too and show in the
    // output.
    writeFile(src(QStringLiteral("star-other.txt")), "matched only if the star were a wildcard");
    m_sourcePrint = treeFingerprint(m_src);
}

void PackingFixture::verifyAndClearTest() {
    // A failing QCOMPARE returns before the reset, so that root survives until the next
    // prepareTest replaces it.
    QCOMPARE(treeFingerprint(m_src), m_sourcePrint);
    QCOMPARE(stagingFoldersBelow(m_root->path()), QStringList());
    m_root.reset();
}

void PackingFixture::addSource(const QString& relative, const QByteArray& contents) {
    writeFile(src(relative), contents);
    // The fingerprint is taken again so the added file counts as a source that must stay
    // unchanged.
    m_sourcePrint = treeFingerprint(m_src);
}

} // namespace vondle::test
