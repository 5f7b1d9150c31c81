#include "integration/channel/ChannelElection.h"
#include "integration/channel/ChannelLocation.h"
#include "integration/desktop/DesktopIntegration.h"
#include "integration/shell/AppDelegate.h"
#include "integration/shell/DesktopNotice.h"
#include "integration/shell/LaunchRequest.h"
#include "integration/shell/StartupProbe.h"
#include "integration/shell/TerminationWatcher.h"
#include "integration/shell/VarnholtApp.h"
#include "ui/theme/InterfaceLanguage.h"
#include "ui/window/MainWindow.h"

#include "VondleVersion.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace vondle;

namespace {

// How long a launch tries to hand its request to a running instance.
constexpr int electionTimeoutMs = 5000;

void printLine(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A window can be shown only where there is a screen to show it on.
bool hasScreen() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A refusal is printed and shown to the user: as a desktop notification, or as a small dialog
// where no notification service answers.
int refuse(int argc, char** argv, const QString& sentence) {
    printLine(sentence);
    bool notified = false;
    {
        QCoreApplication core(argc, argv);
        notified = DesktopNotice::notify(sentence);
    }
    if (!notified && hasScreen()) {
        QApplication application(argc, argv);
        InterfaceLanguage::install(application);
        DesktopNotice::showDialog(sentence);
    }
    return 1;
}

QString noDisplayText() {
    return QStringLiteral("没有可用的图形界面，无法显示 vondle 窗口：请在桌面会话中运行。");
}

// Qt ends the program with an abort when no platform plugin can start (no display to connect
// to, say); the user gets the sentence and a plain failure instead.
void platformFailure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
        return;
    }
    printLine(noDisplayText());
    std::_Exit(1);
}

// The window's application object, or nothing (the sentence printed) where no window can be
// shown. A platform named in QT_QPA_PLATFORM (offscreen for tests) is tried as named.
std::unique_ptr<QApplication> windowApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        printLine(noDisplayText());
        return nullptr;
    }
    const QtMessageHandler previous = qInstallMessageHandler(platformFailure);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return application;
}

int installDesktopIntegration(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QTextStream report(stdout);
    return DesktopIntegration::installForCurrentUser(report);
}

// The first instance: the window, the channel later launches talk to, and this launch's own
// request. Without a claim the program still runs, only without a channel, and `notice` says
// why in the window.
int serve(int argc, char** argv, const FinderRequest& request, std::optional<ChannelClaim> claim,
          const QString& notice = {}) {
    // Before any thread starts, so that every thread leaves these signals to the watcher.
    TerminationWatcher::blockSignals();
    const std::unique_ptr<QApplication> application = windowApplication(argc, argv);
    if (!application)
        return 1;
    QApplication::setApplicationName(QStringLiteral("vondle"));
    QApplication::setApplicationDisplayName(QStringLiteral("vondle"));
    QApplication::setDesktopFileName(QStringLiteral("vondle"));
    StartupProbe::mark("application");
    VarnholtApp app(*application);
    StartupProbe::mark("window-built");
    if (claim)
        app.serveChannel(std::move(*claim));
    TerminationWatcher watcher([&app](int signalNumber) { app.terminate(signalNumber); });

    if (const auto refusal = app.serve(request)) {
        printLine(*refusal);
        if (!DesktopNotice::notify(*refusal) && hasScreen())
            DesktopNotice::showDialog(*refusal);
        return 1;
    }
    if (!notice.isEmpty())
        app.showNotice(notice);
    StartupProbe probe;
    probe.watchFirstFrame(&app.window());
    app.showWindow();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    StartupProbe::mark("main");
    // A launch that only hands its request on, and the refusal it may show, end at once on
    // Ctrl+C or a termination signal: a request whose launch has gone is never carried out.
    // Only the window blocks them, to clean up first.
    TerminationWatcher::unblockSignals();
    const LaunchRequest launch = LaunchRequest::parse(argumentsOf(argc, argv), QDir::currentPath());
    switch (launch.kind) {
    case LaunchRequest::Kind::Invalid:
        printLine(launch.problem);
        std::fputs(qPrintable(LaunchRequest::usage()), stderr);
        return 2;
    case LaunchRequest::Kind::Help:
        std::fputs(qPrintable(LaunchRequest::usage()), stdout);
        return 0;
    case LaunchRequest::Kind::Version:
        std::fputs("vondle " VONDLE_VERSION "\n", stdout);
        return 0;
    case LaunchRequest::Kind::InstallDesktopIntegration:
        return installDesktopIntegration(argc, argv);
    default:
        break;
    }

    QString note;
    const auto location = ChannelLocation::locate(&note);
    if (!note.isEmpty())
        printLine(note);
    if (!location)
        return serve(argc, argv, launch.request, std::nullopt, note);

    ChannelElection election = ChannelElection::run(*location, launch.request, electionTimeoutMs);
    switch (election.outcome) {
    case ChannelElection::Outcome::Serve:
        return serve(argc, argv, launch.request, std::move(election.claim));
    case ChannelElection::Outcome::Answered:
        return election.answer.taken ? 0 : refuse(argc, argv, election.answer.message);
    case ChannelElection::Outcome::TooLarge:
        return refuse(argc, argv, QStringLiteral("一次选择的项目太多，请分几次处理。"));
    case ChannelElection::Outcome::NoAnswer:
        return refuse(argc, argv, QStringLiteral("vondle 正在运行，但没有回应，请稍后再试。"));
    case ChannelElection::Outcome::Failed:
        printLine(election.error);
        return serve(argc, argv, launch.request, std::nullopt,
                     election.error + QStringLiteral("，单实例通道不可用"));
    }
    return 1;
}
