/*
 * Each setter stores its flag and emits the matching signal only when the value actually changes,
 * so listeners never refresh for a repeated value.
 */
#include "ui/cards/ViewFlags.h"

namespace vondle {

void ViewFlags::setDropTargeted(bool value) {
    if (m_dropTargeted == value)
        return;
    m_dropTargeted = value;
    Q_EMIT dropTargetedChanged();
}

void ViewFlags::setPasswordEnabled(bool value) {
    if (m_passwordEnabled == value)
        return;
    m_passwordEnabled = value;
    Q_EMIT passwordEnabledChanged();
}

} // namespace vondle
