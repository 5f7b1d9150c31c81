#pragma once

#include "integration/desktop/DesktopInstallRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace vondle {

// Installs vondle's desktop entry, its icon and the file managers' menus (Dolphin, Nemo,
// Nautilus, Thunar) for the current user, from share/vondle/desktop into the XDG folders.
// A file at a target that vondle did not install is never replaced: it is left alone and
// reported. vondle's own earlier copies are rewritten; every write is atomic. Where the system
// package already provides a file (the entry, the icons, the Dolphin and Nemo menus in
// /usr/share), the user gets no second copy, which would list every menu twice: the installer
// says so and removes a copy of its own from an earlier run.
class DesktopIntegration final {
public:
    struct Setup {
        // share/vondle/desktop: the files as shipped.
        QString sourceFolder;
        // $XDG_DATA_HOME and $XDG_CONFIG_HOME.
        QString dataHome;
        QString configHome;
        // What the entries start: "vondle" or the absolute path of the program.
        QString program;
        // The system's data folders ($XDG_DATA_DIRS), where a package installs its copies.
        QStringList systemDataDirs = {};
    };

    // `vondle --install-desktop-integration`: installs for the current user and reports in
    // Chinese what was installed and what was skipped. Returns the exit status: 0 when every
    // file is in place or was left to the user, 1 when something could not be read or written.
    static int installForCurrentUser(QTextStream& report);

    static int install(const Setup& setup, QTextStream& report);

    // The setup for the current user, with the program named as programReference says.
    static Setup currentUserSetup();

    // "vondle" when `vondle` on PATH (`onPath`, empty when there is none) is this very program;
    // otherwise the program's absolute path, so that a build that was never installed still
    // starts from the menus.
    static QString programReference(const QString& runningProgram, const QString& onPath);

private:
    struct Item;

    DesktopIntegration(const Setup& setup, QTextStream& report);

    int run();
    QList<Item> items() const;
    void installItem(const Item& item);
    QString systemCopy(const Item& item) const;
    void leaveToSystem(const Item& item, const QString& systemFile);
    bool isOurs(const Item& item, const QByteArray& present) const;
    void write(const Item& item, const QByteArray& contents, const QString& done);
    void skipUsersFile(const QString& target);
    void fail(const QString& target, const QString& problem);
    void mergeThunarActions();
    void saveRecord();
    void refreshApplicationDatabase();
    void describeProgram();
    void say(const QString& line);

    const Setup& m_setup;
    QTextStream& m_report;
    DesktopInstallRecord m_record;
    int m_failures = 0;
    int m_leftToSystem = 0;
};

} // namespace vondle
