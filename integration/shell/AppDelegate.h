#pragma once

#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class QWidget;

namespace vondle {

// The application's link to the desktop: it answers whether the program may quit (never in the
// middle of a job).
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    enum class QuitAnswer { KeepWorking, CancelJob };
    // Asks the user what to do about a running job; the default shows the alert.
    using QuitPrompt = std::function<QuitAnswer()>;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set by the window each time its content shows.
    void setModel(AppModel* model) { m_model = model; }
    AppModel* model() const { return m_model; }

    // Whether the program may quit now: yes when no job runs; otherwise the user is asked, a
    // chosen "取消任务" cancels the job, and the answer is no either way.
    bool shouldTerminate();
    void setQuitPrompt(QuitPrompt prompt) { m_quitPrompt = std::move(prompt); }
    static QuitAnswer askWithAlert(QWidget* parent);

private:
    QPointer<AppModel> m_model;
    QuitPrompt m_quitPrompt;
};

} // namespace vondle
