#pragma once

#include "integration/channel/ChannelClaim.h"
#include "records/FinderRequest.h"

#include <QObject>

#include <memory>
#include <optional>

class QApplication;

namespace vondle {

class AppDelegate;
class AppModel;
class InstanceChannel;
class MainWindow;
class SystemDesktopServices;

// The application: one model for the life of the process, its main window and the delegate
// that links them to the desktop. Requests (from this process's command line or from a later
// launch) are served here.
class VarnholtApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VarnholtApp)

public:
    explicit VarnholtApp(QApplication& application);
    ~VarnholtApp() override;

    AppModel& model() const { return *m_model; }
    MainWindow& window() const { return *m_window; }
    AppDelegate& delegate() const { return *m_delegate; }

    // Serves this process's own request: admits it, then carries it out. Answers the refusal
    // sentence, or nothing when it was taken.
    std::optional<QString> serve(const FinderRequest& request);
    // Carries out an admitted request. Open adds the files in one go, as files opened with the
    // program; a compress or extract request without items only switches to that mode; the
    // others go to the model, which holds them until the window has shown.
    void carryOut(const FinderRequest& admitted);
    // Serves later launches' requests over the channel until the program ends; the channel
    // closes before any clean-up at the end, so that no request is taken that could not be
    // served any more.
    void serveChannel(ChannelClaim claim);
    // A sentence about the program as a whole (single instance turned off, say), shown in the
    // window's status line.
    void showNotice(const QString& notice);
    void showWindow();
    // A termination signal: a running job is cancelled and cleaned up (bounded), then the
    // program exits with 128 + the signal's number.
    void terminate(int signalNumber);

private:
    void closeChannel();

    std::shared_ptr<SystemDesktopServices> m_desktop;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<InstanceChannel> m_channel;
};

} // namespace vondle
