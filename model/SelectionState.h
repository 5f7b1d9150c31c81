#pragma once

#include "records/WorkMode.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace vondle {

// What the window works on: the mode, the selected items and their measured size, and whether
// they came from a file-manager compress request that waits for the user. The model is the only
// writer and keeps the rules; everyone else gets it read-only. Each field announces a change
// only, right after it and with the new value. Lives on the user-interface thread.
class SelectionState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionState)

    Q_PROPERTY(vondle::WorkMode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QStringList inputs READ inputs NOTIFY inputsChanged)
    Q_PROPERTY(qint64 inputBytes READ inputBytes NOTIFY inputBytesChanged)
    Q_PROPERTY(bool finderSelectionPending READ finderSelectionPending NOTIFY
                   finderSelectionPendingChanged)

public:
    explicit SelectionState(QObject* parent = nullptr);

    WorkMode mode() const { return m_mode; }
    const QStringList& inputs() const { return m_inputs; }
    qint64 inputBytes() const { return m_inputBytes; }
    bool finderSelectionPending() const { return m_finderSelectionPending; }

    void setMode(WorkMode mode);
    void setInputs(const QStringList& inputs);
    void setInputBytes(qint64 bytes);
    void setFinderSelectionPending(bool pending);

    // Derived texts, computed on each read; each names the signals that announce its change.
    // inputBytesChanged.
    QString totalInputSize() const;
    // inputsChanged, inputBytesChanged.
    QString summary() const;
    // modeChanged.
    QString primaryTitle() const;

Q_SIGNALS:
    void modeChanged(vondle::WorkMode mode);
    void inputsChanged(const QStringList& inputs);
    void inputBytesChanged(qint64 bytes);
    void finderSelectionPendingChanged(bool pending);

private:
    WorkMode m_mode = WorkMode::Compress;
    QStringList m_inputs;
    qint64 m_inputBytes = 0;
    bool m_finderSelectionPending = false;
};

} // namespace vondle
