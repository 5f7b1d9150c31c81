#include "integration/shell/VarnholtApp.h"

#include "integration/channel/InstanceChannel.h"
#include "integration/shell/AppDelegate.h"
#include "integration/shell/FinderServices.h"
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
    m_model->holdFinderRequests();
    StartupProbe::mark("model");
    m_window = std::make_unique<MainWindow>(*m_model);
    m_desktop->setWindow(m_window.get());
    MainWindow* window = m_window.get();
    m_delegate->setQuitPrompt([window] { return AppDelegate::askWithAlert(window); });
    m_window->setCloseGuard([this] { return m_delegate->shouldTerminate(); });
    connect(m_window.get(), &MainWindow::contentShown, this, [this] {
        m_delegate->setModel(m_model.get());
        m_model->releaseFinderRequests();
    });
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

std::optional<QString> VarnholtApp::serve(const FinderRequest& request) {
    const FinderServices::Admission admission = FinderServices::admit(request);
    if (admission.refusal)
        return admission.refusal;
    carryOut(admission.request);
    return std::nullopt;
}

void VarnholtApp::carryOut(const FinderRequest& admitted) {
    const std::optional<WorkMode> mode = workModeOf(admitted.kind);
    // The desktop entry's own "压缩"/"解压" actions, picked from a launcher, name no files: they
    // open the window in that mode.
    if (mode && admitted.items.isEmpty()) {
        m_model->setMode(*mode);
        if (m_window->isVisible())
            m_desktop->bringToFront();
        return;
    }
    // The model brings the window up itself for a compress or extract request, once it has shown.
    if (!mode && m_window->isVisible())
        m_desktop->bringToFront();
    // One call for the whole request: each call copies the selection and starts measuring it.
    m_model->handleFinderRequest(admitted);
}

void VarnholtApp::serveChannel(ChannelClaim claim) {
    ChannelHandler handler;
    // Admitted here, where the request enters this program, and carried out as admitted once
    // its launch has confirmed: a file removed in between fails the job, as it would a job the
    // user started.
    handler.decide = [](FinderRequest& request) {
        FinderServices::Admission admission = FinderServices::admit(request);
        if (admission.refusal)
            return ChannelAnswer{false, *admission.refusal};
        request = std::move(admission.request);
        return ChannelAnswer{true, {}};
    };
    handler.carryOut = [this](const FinderRequest& admitted) {
        carryOut(admitted);
    };
    m_channel = std::make_unique<InstanceChannel>(std::move(claim), std::move(handler));
}

void VarnholtApp::closeChannel() {
    m_channel.reset();
}

void VarnholtApp::showNotice(const QString& notice) {
    m_model->showNotice(notice);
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
