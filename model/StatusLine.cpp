#include "StatusLine.h"

namespace vondle {

namespace {

const QString idleText = QStringLiteral("准备就绪");

} // namespace

StatusLine::StatusLine(QObject* parent)
    : QObject(parent)
    , m_text(idleText) {}

void StatusLine::say(const QString& text) {
    assign(text, false);
}

void StatusLine::showIdle() {
    assign(idleText, true);
}

// The idle flag counts as part of the line: a view that hides the resting line must hear when
// the same words stop (or start) being it.
void StatusLine::assign(const QString& text, bool idle) {
    if (m_text == text && m_idle == idle)
        return;
    m_text = text;
    m_idle = idle;
    Q_EMIT textChanged(m_text);
}

void StatusLine::setErrorMessage(const std::optional<QString>& message) {
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged(m_errorMessage);
}

} // namespace vondle
