#include "UiPoster.h"

#include <QMetaObject>

namespace vondle {

UiPoster::UiPoster(QObject* target)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->target = target;
}

void UiPoster::detach() {
    std::lock_guard guard(m_shared->mutex);
    m_shared->target = nullptr;
}

bool UiPoster::post(std::function<void()> work) const {
    std::lock_guard guard(m_shared->mutex);
    if (!m_shared->target)
        return false;
    QMetaObject::invokeMethod(m_shared->target, std::move(work), Qt::QueuedConnection);
    return true;
}

} // namespace vondle
