#pragma once

#include "integration/shell/FinderServices.h"
#include "model/AppModel.h"
#include "records/FinderAction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace vondle {

// The application's link to the desktop: it takes the file managers' requests, parks the ones
// that arrive before the window has shown and hands them on in arrival order once it has, and
// answers whether the program may quit (never in the middle of a job).
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    enum class QuitAnswer { KeepWorking, CancelJob };
    // Asks the user what to do about a running job; the default shows the alert.
    using QuitPrompt = std::function<QuitAnswer()>;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set by the window each time its content shows; parked requests are handed on then.
    void setModel(AppModel* model);
    AppModel* model() const { return m_model; }

    FinderServices& finderServices();
    const QList<std::pair<QStringList, FinderAction>>& pendingServices() const {
        return m_pendingServices;
    }

    // Whether the program may quit now: yes when no job runs; otherwise the user is asked, a
    // chosen "取消任务" cancels the job, and the answer is no either way.
    bool shouldTerminate();
    void setQuitPrompt(QuitPrompt prompt) { m_quitPrompt = std::move(prompt); }
    static QuitAnswer askWithAlert(QWidget* parent);

private:
    void receiveService(const QStringList& paths, FinderAction action);

    QPointer<AppModel> m_model;
    QList<std::pair<QStringList, FinderAction>> m_pendingServices;
    std::unique_ptr<FinderServices> m_finderServices;
    QuitPrompt m_quitPrompt;
};

} // namespace vondle
