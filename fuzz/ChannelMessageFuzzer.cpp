// The channel's message decoder on what another process sent: a run of frames, each a 4-byte
// big-endian length and a JSON payload, read as the running instance and a caller read them. A
// header beyond the bounds stops the reading; a payload is a request, an answer or nothing. What
// decodes must hold only what the decoder promises and survive encoding and decoding unchanged.

#include "FuzzCheck.h"

#include "integration/channel/ChannelMessage.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using namespace vondle;
using fuzz::require;

namespace {

QByteArrayView payloadOf(const QByteArray& framed) {
    const std::optional<qsizetype> length =
        ChannelMessage::payloadLength(QByteArrayView(framed).first(ChannelMessage::kHeaderBytes));
    require(length.has_value(), "an encoded frame has a valid header");
    require(*length == framed.size() - ChannelMessage::kHeaderBytes,
            "the header states the payload's length");
    return QByteArrayView(framed).sliced(ChannelMessage::kHeaderBytes);
}

void checkRequest(const FinderRequest& request) {
    require(request.items.size() <= ChannelMessage::kMaxItems, "no more items than the bound");
    for (const QString& item : request.items)
        require(!item.isEmpty() && !item.contains(QChar(0)), "an item is a plausible path");
    const std::optional<QByteArray> framed = ChannelMessage::encodeRequest(request);
    // A request the sender squeezed under the bound may not fit in the encoder's own spelling;
    // the encoder then refuses it, which is all it promises.
    if (!framed)
        return;
    const std::optional<FinderRequest> again = ChannelMessage::decodeRequest(payloadOf(*framed));
    require(again == request, "a request survives encoding and decoding");
}

void checkAnswer(const ChannelAnswer& answer) {
    const std::optional<QByteArray> framed = ChannelMessage::encodeAnswer(answer);
    if (!framed)
        return;
    const std::optional<ChannelAnswer> again = ChannelMessage::decodeAnswer(payloadOf(*framed));
    require(again == answer, "an answer survives encoding and decoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArrayView rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    while (rest.size() >= ChannelMessage::kHeaderBytes) {
        const QByteArrayView header = rest.first(ChannelMessage::kHeaderBytes);
        rest = rest.sliced(ChannelMessage::kHeaderBytes);
        const std::optional<qsizetype> length = ChannelMessage::payloadLength(header);
        const quint32 stated = qFromBigEndian<quint32>(header.data());
        require(
            length.has_value() ==
                (stated > 0 && stated <= static_cast<quint32>(ChannelMessage::kMaxPayloadBytes)),
            "a header is accepted exactly within the bounds");
        if (!length || *length > rest.size())
            return 0;
        const QByteArrayView payload = rest.first(*length);
        rest = rest.sliced(*length);
        const std::optional<FinderRequest> request = ChannelMessage::decodeRequest(payload);
        const std::optional<ChannelAnswer> answer = ChannelMessage::decodeAnswer(payload);
        require(!(request && answer), "a payload is a request or an answer, not both");
        if (request)
            checkRequest(*request);
        if (answer)
            checkAnswer(*answer);
    }
    return 0;
}
