#pragma once

#include "engine/files/UniqueFd.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vondle {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a closed terminal) into a call on the
// user-interface thread, so that the program can cancel its job and clean up before it exits.
// blockSignals() must run before any other thread starts; the compressor's child resets the
// mask, so it still hears its own signals.
class TerminationWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationWatcher)

public:
    static void blockSignals();
    // Lets the signals end the process again, as they do by default, whatever mask it inherited.
    static void unblockSignals();

    explicit TerminationWatcher(std::function<void(int signalNumber)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationWatcher() override;

private:
    void readSignal();

    std::function<void(int)> m_onSignal;
    UniqueFd m_signals;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vondle
