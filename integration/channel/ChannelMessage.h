#pragma once

#include "integration/channel/ChannelAnswer.h"
#include "records/FinderRequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vondle {

// The channel's wire format. A request and its answer are one frame each: a 4-byte big-endian
// payload length, then the payload, UTF-8 JSON. A request is
// {"kind":"open"|"compress"|"extract","items":[…]}, an answer {"taken":true|false,"message":"…"}.
// Decoding is strict: a payload that is not exactly one of these shapes is refused as a whole.
// After an answer "taken" the caller sends the confirmation bytes, unframed, and only then is the
// request carried out.
class ChannelMessage {
public:
    ChannelMessage() = delete;

    static constexpr qsizetype kHeaderBytes = 4;
    static constexpr qsizetype kMaxPayloadBytes = 1024 * 1024;
    static constexpr qsizetype kMaxItems = 10000;

    // "The caller heard the answer 'taken' and has told its user so."
    static QByteArrayView confirmation() { return QByteArrayView("go"); }

    // The framed request, or nothing when it is over the bounds the running instance accepts.
    static std::optional<QByteArray> encodeRequest(const FinderRequest& request);
    static std::optional<FinderRequest> decodeRequest(QByteArrayView payload);
    static std::optional<QByteArray> encodeAnswer(const ChannelAnswer& answer);
    static std::optional<ChannelAnswer> decodeAnswer(QByteArrayView payload);

    // The header followed by `payload`, whatever it holds.
    static QByteArray frame(QByteArrayView payload);
    // The payload length that a complete header declares: nothing when it is zero or larger
    // than kMaxPayloadBytes, so an oversized message is refused before any of it is read.
    static std::optional<qsizetype> payloadLength(QByteArrayView header);
};

} // namespace vondle
