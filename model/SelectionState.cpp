/*
 * Holds the window's mode, selected inputs, their measured byte total and the pending file-manager
 * flag. Each setter returns early on an unchanged value, and otherwise stores the new value and
 * then emits its signal with it. The derived texts are rebuilt from these fields on every read, so
 * a view refreshes them on the signals listed in the header.
 */
#include "SelectionState.h"

#include "records/ByteCount.h"

namespace vondle {

SelectionState::SelectionState(QObject* parent)
    : QObject(parent) {}

void SelectionState::setMode(WorkMode mode) {
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(m_mode);
}

void SelectionState::setInputs(const QStringList& inputs) {
    if (m_inputs == inputs)
        return;
    m_inputs = inputs;
    Q_EMIT inputsChanged(m_inputs);
}

void SelectionState::setInputBytes(qint64 bytes) {
    if (m_inputBytes == bytes)
        return;
    m_inputBytes = bytes;
    Q_EMIT inputBytesChanged(m_inputBytes);
}

void SelectionState::setFinderSelectionPending(bool pending) {
    if (m_finderSelectionPending == pending)
        return;
    m_finderSelectionPending = pending;
    Q_EMIT finderSelectionPendingChanged(m_finderSelectionPending);
}

QString SelectionState::totalInputSize() const {
    return formatByteCount(m_inputBytes);
}

// With no inputs this returns the fixed hint whatever inputBytes holds; otherwise three inputs
// totalling 1,500,000 bytes give the count 3 and "1.5 MB".
QString SelectionState::summary() const {
    if (m_inputs.isEmpty())
        return QStringLiteral("支持文件与文件夹");
    return QStringLiteral("%1 个项目 · %2").arg(m_inputs.size()).arg(totalInputSize());
}

QString SelectionState::primaryTitle() const {
    return m_mode == WorkMode::Extract ? QStringLiteral("开始解压") : QStringLiteral("开始压缩");
}

} // namespace vondle
