/*
 * Turns arguments into a LaunchRequest. Options are read until "--", and the first mode option
 * fixes the mode. An unknown option ends the parse as Invalid. Every other argument becomes an
 * item, made absolute against the working folder unless it is already absolute or a URI. After the
 * loop, items given with the install option, and a preview without exactly one item, are rejected.
 */
#include "integration/shell/LaunchRequest.h"

#include <QDir>

namespace vondle {

namespace {

// An example: "a.zip" with working folder /home/u becomes /home/u/a.zip, while "file:a.zip" is
// kept as given.
QString absoluteItem(const QString& item, const QString& workingFolder) {
    if (item.startsWith(QLatin1Char('/')) || item.contains(QStringLiteral("://")) ||
        item.startsWith(QStringLiteral("file:")))
        return item;
    return QDir(workingFolder).absoluteFilePath(item);
}

LaunchRequest invalid(const QString& problem) {
    LaunchRequest request;
    request.kind = LaunchRequest::Kind::Invalid;
    request.problem = problem;
    return request;
}

} // namespace

LaunchRequest LaunchRequest::parse(const QStringList& arguments, const QString& workingFolder) {
    LaunchRequest launch;
    bool options = true;
    // Only the first of --compress, --extract, --preview and --install-desktop-integration is an
    // option.
    const auto plain = [&launch] {
        // True only while no mode option has been taken; in "--compress --extract" the second
        // fails this test and, starting with "-", is rejected as unknown.
        return launch.kind == Kind::Serve && launch.request.kind == FinderRequest::Kind::Open;
    };
    for (const QString& argument : arguments) {
        if (options && argument == QStringLiteral("--")) {
            options = false;
        } else if (options && argument == QStringLiteral("--compress") && plain()) {
            launch.request.kind = FinderRequest::Kind::Compress;
        } else if (options && argument == QStringLiteral("--extract") && plain()) {
            launch.request.kind = FinderRequest::Kind::Extract;
        } else if (options && argument == QStringLiteral("--preview") && plain()) {
            launch.request.kind = FinderRequest::Kind::Preview;
        } else if (options && argument == QStringLiteral("--install-desktop-integration") &&
                   plain()) {
            launch.kind = Kind::InstallDesktopIntegration;
        } else if (options &&
                   (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))) {
            // Help and version are taken anywhere among the options and overwrite the kind, so the
            // last wins; a mode option after them is rejected as unknown.
            launch.kind = Kind::Help;
        } else if (options && argument == QStringLiteral("--version")) {
            launch.kind = Kind::Version;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return invalid(QStringLiteral("未知的选项：") + argument);
        } else {
            launch.request.items << absoluteItem(argument, workingFolder);
        }
    }
    if (launch.kind == Kind::InstallDesktopIntegration && !launch.request.items.isEmpty())
        return invalid(QStringLiteral("--install-desktop-integration 不接受文件"));
    // Checked only for Serve, so "--preview --help" prints the usage rather than failing.
    if (launch.kind == Kind::Serve && launch.request.kind == FinderRequest::Kind::Preview &&
        launch.request.items.size() != 1)
        return invalid(QStringLiteral("--preview 需要一个压缩包"));
    return launch;
}

QString LaunchRequest::usage() {
    return QStringLiteral("用法：vondle [文件…]\n"
                          "      vondle --compress [--] 文件…\n"
                          "      vondle --extract [--] 压缩包…\n"
                          "      vondle --preview [--] 压缩包\n"
                          "      vondle --install-desktop-integration\n"
                          "      vondle --version\n"
                          "      vondle --help\n");
}

} // namespace vondle
