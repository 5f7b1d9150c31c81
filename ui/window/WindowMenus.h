#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;

namespace vondle {

class AppModel;

// The window's menus. 文件: adding files, the output folder and the three modes, all resting
// while a job runs, and quitting. 帮助: the user guide and the licence notices, opened with the
// desktop's default application (a missing file does nothing).
class WindowMenus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowMenus)

public:
    // Opens a document of the resource folder with the desktop's default application.
    using DocumentOpener = std::function<void(const QString& path)>;

    WindowMenus(AppModel& model, QMainWindow& window, DocumentOpener opener);

    void setOpener(DocumentOpener opener) { m_opener = std::move(opener); }
    // Where the help documents are looked for; the program's resource folder by default.
    void setResourceFolder(const QString& folder) { m_resourceFolder = folder; }

    // The resource documents the help items open, in the program's resource folder.
    static QString userGuidePath();
    static QString noticesPath();

private:
    void buildFileMenu();
    void buildHelpMenu();
    QAction* addCommand(const QString& title, const QKeySequence& shortcut,
                        std::function<void()> action);
    void openDocument(const QString& path) const;
    void refresh();

    AppModel& m_model;
    QMainWindow& m_window;
    DocumentOpener m_opener;
    QString m_resourceFolder;
    QList<QAction*> m_restingWhileBusy;
};

} // namespace vondle
