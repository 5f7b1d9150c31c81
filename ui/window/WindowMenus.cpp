/*
 * Builds the file and help menus on the window's menu bar. The five file commands kept in
 * m_restingWhileBusy are disabled while the model's job is busy, and rechecked on each
 * busyChanged. Each command is a QAction owned by the window, whose trigger runs a stored lambda.
 * Help items join the resource folder with a document name and pass the path to the opener.
 */
#include "ui/window/WindowMenus.h"

#include "engine/ResourceFolder.h"
#include "model/AppModel.h"
#include "model/JobState.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>

namespace vondle {

WindowMenus::WindowMenus(AppModel& model, QMainWindow& window, DocumentOpener opener)
    : QObject(&window)
    , m_model(model)
    , m_window(window)
    , m_opener(std::move(opener))
    , m_resourceFolder(ResourceFolder::path()) {
    buildFileMenu();
    buildHelpMenu();
    connect(&m_model.job(), &JobState::busyChanged, this, &WindowMenus::refresh);
    // Sets the starting state, which matters when the window is made while a job already runs,
    // since the signal fires only on a change.
    refresh();
}

namespace {

const QString userGuideName = QStringLiteral("使用说明.md");
const QString noticesName = QStringLiteral("ThirdPartyNotices.txt");

} // namespace

// Built from ResourceFolder::path() on each call, so these ignore any folder set with
// setResourceFolder, unlike the help items.
QString WindowMenus::userGuidePath() {
    return ResourceFolder::path() + QLatin1Char('/') + userGuideName;
}

QString WindowMenus::noticesPath() {
    return ResourceFolder::path() + QLatin1Char('/') + noticesName;
}

QAction* WindowMenus::addCommand(const QString& title, const QKeySequence& shortcut,
                                 std::function<void()> action) {
    auto* command = new QAction(title, &m_window);
    command->setShortcut(shortcut);
    // Window context lets the shortcut fire wherever the focus sits inside this window.
    command->setShortcutContext(Qt::WindowShortcut);
    connect(command, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return command;
}

void WindowMenus::buildFileMenu() {
    QMenu* file = m_window.menuBar()->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // Makes one lambda per target, capturing the mode by value, so each command switches to its
    // own mode.
    const auto mode = [this](WorkMode target) {
        return [this, target] {
            m_model.setMode(target);
        };
    };
    m_restingWhileBusy = {
        addCommand(QStringLiteral("添加文件…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { m_model.chooseFiles(); }),
        addCommand(QStringLiteral("选择保存位置…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                   [this] { m_model.chooseOutputDirectory(); }),
        addCommand(QStringLiteral("压缩文件"), QKeySequence(Qt::CTRL | Qt::Key_1),
                   mode(WorkMode::Compress)),
        addCommand(QStringLiteral("解压文件"), QKeySequence(Qt::CTRL | Qt::Key_2),
                   mode(WorkMode::Extract)),
        addCommand(QStringLiteral("最近任务"), QKeySequence(Qt::CTRL | Qt::Key_3),
                   mode(WorkMode::History)),
    };
    // The menu follows the list's order: indexes 0 and 1 are the two choosers, and 2 to 4 are the
    // modes.
    file->addAction(m_restingWhileBusy[0]);
    file->addAction(m_restingWhileBusy[1]);
    file->addSeparator();
    file->addAction(m_restingWhileBusy[2]);
    file->addAction(m_restingWhileBusy[3]);
    file->addAction(m_restingWhileBusy[4]);
    file->addSeparator();
    // Closing the window is the one way to quit, so that a running job is always asked about.
    file->addAction(addCommand(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                               [this] { m_window.close(); }));
}

void WindowMenus::buildHelpMenu() {
    QMenu* help = m_window.menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(addCommand(QStringLiteral("vondle使用说明"), {}, [this] {
        // The path is joined when the item is triggered, so a later setResourceFolder takes
        // effect.
        openDocument(m_resourceFolder + QLatin1Char('/') + userGuideName);
    }));
    help->addAction(addCommand(QStringLiteral("第三方许可"), {}, [this] {
        openDocument(m_resourceFolder + QLatin1Char('/') + noticesName);
    }));
}

void WindowMenus::openDocument(const QString& path) const {
    // A path naming a folder instead of a file, or an opener cleared with setOpener, also makes
    // the call do nothing.
    if (!QFileInfo(path).isFile() || !m_opener)
        return;
    m_opener(path);
}

void WindowMenus::refresh() {
    for (QAction* command : std::as_const(m_restingWhileBusy))
        command->setEnabled(!m_model.job().isBusy());
}

} // namespace vondle
