#include "integration/shell/VarnholtApp.h"

#include "integration/channel/InstanceChannel.h"
#include "integration/shell/AppDelegate.h"
#include "integration/shell/StartupProbe.h"
#include "model/AppModel.h"
#include "ui/theme/InterfaceLanguage.h"
#include "ui/theme/LightAppearance.h"
#include "ui/window/MainWindow.h"
#include "ui/window/SystemDesktopServices.h"

#include <QApplication>

#include <chrono>

namespace vondle {

namespace {

// How long a signalled exit waits for a cancelled job to clean up.
constexpr auto terminationLimit = std::chrono::seconds(5);

LaunchRequest::Kind launchKind(ChannelRequest::Kind kind) {
    switch (kind) {
    case ChannelRequest::Kind::Compress:
        return LaunchRequest::Kind::Compress;
    case ChannelRequest::Kind::Extract:
        return LaunchRequest::Kind::Extract;
    case ChannelRequest::Kind::Open:
        break;
    }
    return LaunchRequest::Kind::Open;
}

} // namespace

VarnholtApp::VarnholtApp(QApplication& application)
    : QObject(&application)
    , m_desktop(std::make_shared<SystemDesktopServices>())
    , m_delegate(std::make_unique<AppDelegate>()) {
    InterfaceLanguage::install(application);
    StartupProbe::mark("language");
    LightAppearance::apply(application);
    StartupProbe::mark("appearance");
    m_model = std::make_unique<AppModel>(std::nullopt, std::nullopt, m_desktop);
    StartupProbe::mark("model");
    m_window = std::make_unique<MainWindow>(*m_model);
    m_desktop->setWindow(m_window.get());
    MainWindow* window = m_window.get();
    m_delegate->setQuitPrompt([window] { return AppDelegate::askWithAlert(window); });
    m_window->setCloseGuard([this] { return m_delegate->shouldTerminate(); });
    connect(m_window.get(), &MainWindow::contentShown, this,
            [this] { m_delegate->setModel(m_model.get()); });
    // Whatever ends the event loop, a running job is cancelled and cleaned up first.
    connect(&application, &QCoreApplication::aboutToQuit, this, [this] {
        closeChannel();
        m_model->shutdown();
    });
}

VarnholtApp::~VarnholtApp() {
    m_channel.reset();
    m_window.reset();
    m_delegate.reset();
    m_model.reset();
}

std::optional<QString> VarnholtApp::serve(LaunchRequest::Kind kind, const QStringList& items) {
    // The desktop entry's own "压缩"/"解压" actions, picked from a launcher, name no files: they
    // open the window in that mode.
    const bool service =
        kind == LaunchRequest::Kind::Compress || kind == LaunchRequest::Kind::Extract;
    if (service && items.isEmpty()) {
        m_model->setMode(kind == LaunchRequest::Kind::Compress ? WorkMode::Compress
                                                               : WorkMode::Extract);
        if (m_window->isVisible())
            m_desktop->bringToFront();
        return std::nullopt;
    }
    switch (kind) {
    case LaunchRequest::Kind::Compress:
        return m_delegate->finderServices().compressFiles(items);
    case LaunchRequest::Kind::Extract:
        return m_delegate->finderServices().extractFiles(items);
    case LaunchRequest::Kind::Open:
        return open(items);
    default:
        return std::nullopt;
    }
}

std::optional<QString> VarnholtApp::decide(LaunchRequest::Kind kind, const QStringList& items) {
    if (items.isEmpty())
        return std::nullopt;
    switch (kind) {
    case LaunchRequest::Kind::Compress:
        return FinderServices::refusalFor(items, FinderAction::Compress);
    case LaunchRequest::Kind::Extract:
        return FinderServices::refusalFor(items, FinderAction::Extract);
    case LaunchRequest::Kind::Open:
        // A mistyped name is refused as the services refuse one, not opened as nothing.
        if (FinderServices::fileURLs(items).isEmpty())
            return FinderServices::noLocalFilesText();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void VarnholtApp::serveChannel(ChannelClaim claim) {
    ChannelHandler handler;
    handler.decide = [](const ChannelRequest& request) {
        const auto refusal = decide(launchKind(request.kind), request.items);
        return ChannelAnswer{!refusal, refusal.value_or(QString())};
    };
    // What was decided may have changed since (a file removed meanwhile); the launch has exited
    // by now, so a refusal now shows in the window, as it would for a request made there.
    handler.carryOut = [this](const ChannelRequest& request) {
        if (const auto refusal = serve(launchKind(request.kind), request.items))
            m_model->showNotice(*refusal);
    };
    m_channel = std::make_unique<InstanceChannel>(std::move(claim), std::move(handler));
}

void VarnholtApp::closeChannel() {
    m_channel.reset();
}

void VarnholtApp::showNotice(const QString& notice) {
    m_model->showNotice(notice);
}

std::optional<QString> VarnholtApp::open(const QStringList& items) {
    const QStringList files = FinderServices::fileURLs(items);
    if (files.isEmpty() && !items.isEmpty())
        return FinderServices::noLocalFilesText();
    if (m_window->isVisible())
        m_desktop->bringToFront();
    // One call for the whole request: each call copies the selection and starts measuring it.
    if (!files.isEmpty())
        m_model->addFiles(files, true);
    return std::nullopt;
}

void VarnholtApp::showWindow() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void VarnholtApp::terminate(int signalNumber) {
    // Requests that come while the job winds down wait unanswered; their launches take over
    // once this program has gone.
    closeChannel();
    m_model->shutdown(terminationLimit);
    QCoreApplication::exit(128 + signalNumber);
}

} // namespace vondle
