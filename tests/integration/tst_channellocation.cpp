/*
 * Tests ChannelLocation::locate, which chooses the folder for the channel's socket and explains
 * any fallback in a note string. Each slot first saves XDG_RUNTIME_DIR and TMPDIR with an
 * EnvironmentGuard. It then points them at QTemporaryDir folders it has shaped, calls locate, and
 * checks the folder returned, its 0700 mode and the note's text. The three cases are a usable
 * runtime folder, an unusable one that sends the channel to $TMPDIR/vondle-<uid>, and an unsafe
 * fallback for which locate returns nothing at all.
 */
#include "common/ChannelTestSupport.h"
#include "common/TestSupport.h"
#include "integration/channel/ChannelLocation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace vondle;
using namespace vondle::test;

namespace {

// Saves and restores the variables that decide where the channel goes.
class EnvironmentGuard {
public:
    // Records both the value and whether the variable was set at all, because an unset variable
    // and one set to an empty value must be restored differently.
    EnvironmentGuard() {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
    }
    // Runs on every exit from a slot, including the early return of a failed QVERIFY, so each
    // later slot starts from the original environment.
    ~EnvironmentGuard() {
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // A copy would restore the same saved values a second time when it is destroyed, so copying is
    // refused.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // One (name, value, wasSet) entry per guarded variable, in the order the constructor saved
    // them.
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

// The fallback path locate is expected to pick. For example, a temporary folder "/tmp/q" and uid
// 1000 give "/tmp/q/vondle-1000".
QString fallbackIn(const QString& temporary) {
    return temporary + QStringLiteral("/vondle-") + QString::number(::getuid());
}

} // namespace

// Where the channel's socket goes: the runtime folder, else a private folder in the temporary
// folder, and never a folder someone else could have made or swapped.
class TestChannelLocation final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The loop calls locate twice on the same runtime folder. The second call finds the vondle
    // folder the first one made and must accept it rather than refuse it as pre-existing. The note
    // starts as "stale" to show that a successful locate clears it.
    void locatesTheRuntimeFolder() {
        EnvironmentGuard guard;
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", encoded(runtime.path()));
        for (int i = 0; i < 2; ++i) {
            QString note = QStringLiteral("stale");
            const std::optional<ChannelLocation> location = ChannelLocation::locate(&note);
            QVERIFY(location);
            QCOMPARE(location->folder(), runtime.path() + QStringLiteral("/vondle"));
            QCOMPARE(modeOf(location->folder()), mode_t(0700));
            QCOMPARE(note, QString());
        }
    }

    // An unusable $XDG_RUNTIME_DIR sends the channel to a private folder in the temporary
    // folder, and the note says where.
    void fallsBackToPrivateTemporaryFolder_data() {
        // In "runtime", an '@' is replaced by a fresh scratch folder, and an empty value means the
        // variable is unset; "setUp" names what to build at that path before calling locate.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("setUp");
        QTest::newRow("unset") << QString() << QString();
        // Not absolute, so unusable even though it is set.
        QTest::newRow("relative") << QStringLiteral("run/user/1000") << QString();
        QTest::newRow("missing") << QStringLiteral("@/missing") << QString();
        QTest::newRow("a file") << QStringLiteral("@/file") << QStringLiteral("file");
        QTest::newRow("writable by others") << QStringLiteral("@/open") << QStringLiteral("open");
        QTest::newRow("another user's") << QStringLiteral("@/theirs") << QStringLiteral("theirs");
        // The runtime folder itself is fine, but its vondle entry is a symbolic link.
        QTest::newRow("its vondle folder a link")
            << QStringLiteral("@/linked") << QStringLiteral("linked");
    }

    void fallsBackToPrivateTemporaryFolder() {
        QFETCH(QString, runtime);
        QFETCH(QString, setUp);
        // Only root may chown a folder to another owner, so this row cannot be built otherwise.
        if (setUp == QStringLiteral("theirs") && !isRoot())
            QSKIP("needs root to make a folder of another user");
        EnvironmentGuard guard;
        QTemporaryDir scratch;
        QTemporaryDir temporary;
        runtime.replace(QLatin1Char('@'), scratch.path());
        const QByteArray path = encoded(runtime);
        if (setUp == QStringLiteral("file")) {
            test::writeFile(runtime, "x");
        } else if (setUp == QStringLiteral("open")) {
            // mkdir's mode is reduced by the umask, so chmod sets the exact 0777 that makes the
            // folder writable by others.
            QVERIFY(::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), 0777) == 0);
        } else if (setUp == QStringLiteral("theirs")) {
            // The folder is handed to uid and gid 65534, which differs from the root user the test
            // runs as here, so it belongs to someone else.
            QVERIFY(::mkdir(path.constData(), 0700) == 0 &&
                    ::chown(path.constData(), 65534, 65534) == 0);
        } else if (setUp == QStringLiteral("linked")) {
            QVERIFY(::mkdir(path.constData(), 0700) == 0);
            // Makes runtime/vondle a link to the scratch folder, so the folder locate would use is
            // not a real directory of its own.
            QVERIFY(QFile::link(scratch.path(), runtime + QStringLiteral("/vondle")));
        }
        // The "unset" row has an empty runtime and must remove the variable rather than set it to
        // "".
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", path);
        // A fresh TMPDIR makes the fallback path predictable and keeps runs apart.
        qputenv("TMPDIR", encoded(temporary.path()));
        QString note;
        const std::optional<ChannelLocation> location = ChannelLocation::locate(&note);
        QVERIFY(location);
        const QString fallback = fallbackIn(temporary.path());
        QCOMPARE(location->folder(), fallback);
        QCOMPARE(modeOf(fallback), mode_t(0700));
        // The note must name the folder chosen, and also either the variable or the vondle folder,
        // depending on which part of the runtime folder was unusable.
        QVERIFY2(note.contains(fallback), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("XDG_RUNTIME_DIR")) ||
                     note.contains(QStringLiteral("/vondle")),
                 qPrintable(note));
    }

    // A fallback folder that someone may have made first is refused, never adopted; so is a
    // temporary folder in which others could swap it.
    void refusesUnsafeFallback_data() {
        // Each row spoils the fallback folder or its parent before locate runs; every one of them
        // must make locate fail.
        QTest::addColumn<QString>("setUp");
        QTest::newRow("a link to a private folder") << QStringLiteral("link");
        QTest::newRow("another user's folder") << QStringLiteral("theirs");
        QTest::newRow("open to others") << QStringLiteral("open");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("in a shared folder that is not sticky") << QStringLiteral("shared");
    }

    void refusesUnsafeFallback() {
        QFETCH(QString, setUp);
        if (setUp == QStringLiteral("theirs") && !isRoot())
            QSKIP("needs root to make a folder of another user");
        EnvironmentGuard guard;
        QTemporaryDir temporary;
        QTemporaryDir elsewhere;
        const QString fallback = fallbackIn(temporary.path());
        const QByteArray path = encoded(fallback);
        if (setUp == QStringLiteral("link")) {
            // The fallback name is a link to a private folder of the test's own, which still must
            // not be followed.
            QVERIFY(QFile::link(elsewhere.path(), fallback));
        } else if (setUp == QStringLiteral("theirs")) {
            QVERIFY(::mkdir(path.constData(), 0700) == 0 &&
                    ::chown(path.constData(), 65534, 65534) == 0);
        } else if (setUp == QStringLiteral("open")) {
            // 0755 lets others read and search the folder; that is already enough for it to be
            // refused.
            QVERIFY(::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), 0755) == 0);
        } else if (setUp == QStringLiteral("file")) {
            test::writeFile(fallback, "x");
        } else if (setUp == QStringLiteral("shared")) {
            // The temporary folder becomes writable by all without the sticky bit, so others could
            // rename or replace the fallback inside it.
            QVERIFY(::chmod(encoded(temporary.path()).constData(), 0777) == 0);
        }
        // With no runtime folder, locate goes straight to the fallback under TMPDIR.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", encoded(temporary.path()));
        QString note;
        QVERIFY(!ChannelLocation::locate(&note));
        // A refusal must still explain itself, naming the temporary folder in the note.
        QVERIFY2(note.contains(temporary.path()), qPrintable(note));
        // Nothing was created through the link: the folder it points at stays empty.
        QVERIFY(test::folderNames(elsewhere.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestChannelLocation)
#include "tst_channellocation.moc"
