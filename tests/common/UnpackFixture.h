#pragma once

#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vondle::test {

inline QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// "path=contents" for files, "path/" for folders, as treeFingerprint shows them.
inline QMap<QString, QString> expectedTree(const QStringList& items) {
    QMap<QString, QString> tree;
    for (const QString& item : items) {
        if (item.endsWith(QLatin1Char('/'))) {
            tree.insert(item.chopped(1), QStringLiteral("dir"));
            continue;
        }
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        tree.insert(item.left(equals), QString::fromLatin1(sha256(item.mid(equals + 1).toUtf8())));
    }
    return tree;
}

// The ground of the unpacking tests: a folder per test row, archives that Python scripts make
// (hostile ones included), and an engine on the bundled 7zz whose temporary folder is the
// program's own. A test class derives from it, calls prepareProgram() from initTestCase and
// verifyTest() from cleanup.
class UnpackFixture {
protected:
    // No run may stage in the system's temporary folder: the program gets a temporary folder of
    // its own, and every test checks that no staging folder appeared in it (other programs'
    // staging folders there are not this test's concern).
    void prepareProgram() {
        QVERIFY(QFileInfo(bundled7zz()).isExecutable());
        QVERIFY(m_root.isValid());
        m_tmp = m_root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(m_tmp));
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        QCOMPARE(QDir::tempPath(), m_tmp);
        m_engine = std::make_unique<ArchiveEngine>(bundled7zz());
    }

    void verifyTest() { QCOMPARE(stagingFoldersBelow(m_tmp), QStringList()); }

    // A fresh, empty folder for one test row.
    QString freshFolder() {
        const QString folder = m_root.filePath(QStringLiteral("row%1").arg(++m_rows));
        QDir().mkpath(folder);
        return folder;
    }

    // Notes an archive that `script` will make in a fresh folder of its own and returns its
    // future path; makePendingArchives() makes every noted archive in one Python run, because
    // Python's start-up costs more than most of these tests. In the script, $7ZZ stands for the
    // bundled 7zz and $FIXTURES for the shared RAR fixtures.
    QString pendingArchive(const QString& script, const QString& name) {
        const QString folder = freshFolder();
        QString full = pythonPrelude() + script;
        full.replace(QStringLiteral("$7ZZ"), bundled7zz());
        full.replace(QStringLiteral("$FIXTURES"), fixturesDir() + QStringLiteral("/rar"));
        m_pending.append(
            QJsonObject{{QStringLiteral("folder"), folder}, {QStringLiteral("script"), full}});
        return folder + QLatin1Char('/') + name;
    }

    // A data row whose first column, "archive", is the path of an archive `script` makes.
    QTestData& archiveRow(const char* tag, const QString& script, const QString& name) {
        return QTest::newRow(tag) << pendingArchive(script, name);
    }

    // A failure leaves the archives missing, which the tests using them notice.
    void makePendingArchives() {
        const QString driver = QStringLiteral("import json, os, sys\n"
                                              "for job in json.load(sys.stdin):\n"
                                              "    os.chdir(job['folder'])\n"
                                              "    exec(job['script'], {'__name__': 'archive'})\n");
        runPython(driver, m_root.path(), QJsonDocument(m_pending).toJson());
        m_pending = QJsonArray();
    }

    // After a refusal or failure: only the archive, unchanged, is left in its folder, and no
    // staging folder anywhere.
    void verifyNothingLeft(const QString& archive, const QByteArray& archiveHash) {
        const QFileInfo info(archive);
        QCOMPARE(folderNames(info.absolutePath()), QStringList{info.fileName()});
        QCOMPARE(sha256(readFile(archive)), archiveHash);
        QCOMPARE(stagingFoldersBelow(m_tmp), QStringList());
    }

    QTemporaryDir m_root;
    QString m_tmp;
    std::unique_ptr<ArchiveEngine> m_engine;

private:
    // Shared by every archive-making script: small writers for hostile ZIP and TAR members.
    static QString pythonPrelude() {
        return QStringLiteral(R"(
import bz2, gzip, io, os, shutil, subprocess, tarfile, zipfile
def zipped(name, members):
    with zipfile.ZipFile(name, 'w') as z:
        for member, data in members:
            z.writestr(member, data)
def zip_symlink(name):
    info = zipfile.ZipInfo(name)
    info.external_attr = 0o120777 << 16
    return info
def member(name, kind=tarfile.REGTYPE, link='', data=b''):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.size, info.mtime = kind, link, len(data), 1700000000
    return info, data
def tarred(name, members, mode='w', **options):
    with tarfile.open(name, mode, **options) as t:
        for info, data in members:
            t.addfile(info, io.BytesIO(data) if info.isreg() else None)
)");
    }

    int m_rows = 0;
    QJsonArray m_pending;
};

} // namespace vondle::test
