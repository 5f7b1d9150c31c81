#pragma once

#include "common/TestSupport.h"
#include "integration/desktop/DesktopIntegration.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

// Helpers shared by the tests of the desktop files and their installation.
namespace vondle::test {

// One action of Thunar's uca.xml, as Thunar reads it.
struct ThunarAction {
    QString uniqueId;
    QString command;
    QString patterns;
    QStringList fileTypes;
};

inline QList<ThunarAction> readThunarActions(const QString& path) {
    QList<ThunarAction> actions;
    QXmlStreamReader reader(readFile(path));
    ThunarAction current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (name == QStringLiteral("action"))
                current = ThunarAction{};
            else if (name == QStringLiteral("unique-id"))
                current.uniqueId = reader.readElementText();
            else if (name == QStringLiteral("command"))
                current.command = reader.readElementText();
            else if (name == QStringLiteral("patterns"))
                current.patterns = reader.readElementText();
            else if (name.endsWith(QStringLiteral("-files")) ||
                     name == QStringLiteral("directories"))
                current.fileTypes << name;
        } else if (reader.isEndElement() && reader.name() == QStringLiteral("action")) {
            actions << current;
        }
    }
    if (reader.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(reader.errorString()));
    return actions;
}

inline ThunarAction thunarAction(const QString& path, const QString& uniqueId) {
    for (const ThunarAction& action : readThunarActions(path)) {
        if (action.uniqueId == uniqueId)
            return action;
    }
    return {};
}

// The ground of the desktop-integration tests: the shipped files laid out in the build tree, a
// stand-in `vondle` that records the arguments it got, and one installation for one user whose
// copies start the program by a path that needs every kind of quoting. A test class derives
// from it and calls, from initTestCase, findShipped() when it installs only into folders of its
// own, or prepareProgram() for the stand-in and the one installation as well.
class DesktopFilesFixture {
protected:
    struct Installed {
        DesktopIntegration::Setup setup;
        int status = -1;
        QString report;
    };

    void findShipped() {
        m_shipped = resourceDir() + QStringLiteral("/desktop");
        QVERIFY2(QFileInfo(m_shipped + QStringLiteral("/vondle.desktop")).isFile(),
                 qPrintable(m_shipped));
    }

    void prepareProgram() {
        findShipped();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_root.isValid());
        m_record = m_root.filePath(QStringLiteral("argv"));
        m_stubFolder = m_root.filePath(QStringLiteral("bin"));
        stubIn(m_stubFolder);
        qputenv("PATH", QFile::encodeName(m_stubFolder) + ':' + qgetenv("PATH"));

        // The user copies start the program by a path that needs every kind of quoting.
        const QString odd = m_root.filePath(QStringLiteral("程序 \"引号\" it's $HOME \\ 反斜杠"));
        m_installed = install(m_root.filePath(QStringLiteral("user")), stubIn(odd));
        QVERIFY2(m_installed.status == 0, qPrintable(m_installed.report));
    }

    Installed install(const QString& root, const QString& program,
                      const QString& sourceFolder = {});
    // A stand-in `vondle` in `folder` that writes its arguments, NUL-terminated, to m_record.
    QString stubIn(const QString& folder);

    QTemporaryDir m_root;
    QString m_shipped;
    QString m_stubFolder;
    QString m_record;
    Installed m_installed;
};

inline QString DesktopFilesFixture::stubIn(const QString& folder) {
    return writeScript(folder + QStringLiteral("/vondle"),
                       QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"") +
                           m_record + QStringLiteral("\""));
}

inline DesktopFilesFixture::Installed DesktopFilesFixture::install(const QString& root,
                                                                   const QString& program,
                                                                   const QString& sourceFolder) {
    Installed installed;
    installed.setup = {sourceFolder.isEmpty() ? m_shipped : sourceFolder,
                       root + QStringLiteral("/data"), root + QStringLiteral("/config"), program};
    QTextStream report(&installed.report);
    installed.status = DesktopIntegration::install(installed.setup, report);
    return installed;
}

} // namespace vondle::test
