/*
 * Builds an engine error from a kind and payload, and stores the UTF-8 bytes of its user-facing
 * sentence so what() can return a pointer.
 */
#include "engine/EngineError.h"

namespace vondle {

EngineError::EngineError(Kind kind, QString payload, bool recognised)
    : m_kind(kind)
    , m_payload(std::move(payload))
    , m_recognised(recognised)
    , m_what(errorDescription().toUtf8()) {}

QString EngineError::errorDescription() const {
    switch (m_kind) {
    case Kind::InvalidInput:
    case Kind::Failed:
        return m_payload;
    case Kind::CommandFailed:
        // An unrecognised failure gets the generic prefix before the compressor's own text; a
        // recognised one is already a whole sentence.
        return m_recognised ? m_payload : QStringLiteral("压缩器失败：") + m_payload;
    case Kind::Cancelled:
        return QStringLiteral("操作已取消");
    }
    return m_payload;
}

} // namespace vondle
